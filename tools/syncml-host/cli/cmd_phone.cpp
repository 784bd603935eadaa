// `syncml-host sync` (the PC opens sessions with a phone over OBEX) and
// `syncml-host phone` (the simulated phone offered over OBEX, for tests and
// for trying the tool without a phone).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/session_view.h"
#include "core/folders/folder_sync.h"
#include "core/obex/obex_phone.h"
#include "core/obex/phone_sync.h"
#include "core/obex/tty_modem.h"

namespace syncml::host::cli {
namespace {

// Options of `sync`, filled by CLI11 in AddPhoneCommands and read once by RunSync; timeout is in
// seconds, and the option check keeps it within 1..3600.
struct SyncOptions {
    std::string phone, profile, data, phoneId;
    std::vector<std::string> datastores;
    bool san = false, xml = false, info = false, json = false, allowMassDelete = false;
    int timeout = 30;
};

// Options of `phone`; syncml holds the version as text, and the option check lets only "1.1" or
// "1.2" through.
struct PhoneOptions {
    std::string obex, data;
    std::string syncml = "1.1";
    bool xml = false, once = false;
    int maxMsgSize = 16384, dropAt = 0, silentFrom = 0;
};

// Set by the SIGINT and SIGTERM handlers of RunPhone, then read by the pty wait loop, by
// ServeObexConnection, by TcpListener::Accept and after each connection; being atomic, the
// handler's write is seen by those loops.
std::atomic<bool> g_stop{false};

// One line per PC profile: the name padded to 12 columns, version 12 shown as "1.2" and any other
// value as "1.1", then the profile's phones text.
void PrintProfiles() {
    for (const PcProfile& p : PcProfiles())
        std::cout << std::left << std::setw(12) << p.name << "SyncML " << (p.version == 12 ? "1.2" : "1.1") << "  "
                  << p.phones << "\n";
}

// Device information as text: an empty make or model prints a placeholder, and any other empty
// field is left out.
void PrintDevice(const DeviceInfo& d) {
    std::cout << "\nphone: " << (d.manufacturer.empty() ? "(make unknown)" : d.manufacturer) << " "
              << (d.model.empty() ? "(model unknown)" : d.model) << "\n";
    if (!d.deviceId.empty()) std::cout << "  device id:     " << d.deviceId << "\n";
    if (!d.softwareVersion.empty()) std::cout << "  software:      " << d.softwareVersion << "\n";
    if (!d.verDtd.empty()) std::cout << "  SyncML:        " << d.verDtd << "\n";
    for (const DeviceDatastore& ds : d.datastores) {
        std::cout << "  datastore      " << ds.uri << (ds.displayName.empty() ? "" : " (" + ds.displayName + ")") << ":";
        std::string formats;
        // Gathers each "TYPE VERSION" text once, preferred formats first, and skips formats with
        // an empty type; e.g. rxPref text/x-vcard 2.1 plus rx holding the same and text/vcard 3.0
        // gives " text/x-vcard 2.1, text/vcard 3.0".
        auto add = [&formats](const DeviceFormat& f) {
            if (f.type.empty()) return;
            const std::string text = f.type + (f.version.empty() ? "" : " " + f.version);
            if (formats.find(text) == std::string::npos) formats += (formats.empty() ? " " : ", ") + text;
        };
        add(ds.rxPref);
        add(ds.txPref);
        for (const auto& f : ds.rx) add(f);
        for (const auto& f : ds.tx) add(f);
        std::cout << (formats.empty() ? " (no formats named)" : formats) << "\n";
    }
}

// The same device data as JSON; unlike PrintDevice, it writes every field even when empty and
// keeps rx and tx entries as they come, duplicates included.
nlohmann::json DeviceJson(const DeviceInfo& d) {
    nlohmann::json stores = nlohmann::json::array();
    for (const DeviceDatastore& ds : d.datastores) {
        nlohmann::json rx = nlohmann::json::array(), tx = nlohmann::json::array();
        for (const auto& f : ds.rx) rx.push_back({{"type", f.type}, {"version", f.version}});
        for (const auto& f : ds.tx) tx.push_back({{"type", f.type}, {"version", f.version}});
        stores.push_back({{"uri", ds.uri},
                          {"displayName", ds.displayName},
                          {"rxPref", {{"type", ds.rxPref.type}, {"version", ds.rxPref.version}}},
                          {"txPref", {{"type", ds.txPref.type}, {"version", ds.txPref.version}}},
                          {"rx", rx},
                          {"tx", tx}});
    }
    return {{"manufacturer", d.manufacturer}, {"model", d.model},       {"deviceId", d.deviceId},
            {"software", d.softwareVersion},  {"syncml", d.verDtd},      {"datastores", stores}};
}

// Checks the options, fills PhoneSyncOptions, runs one session under a progress bar and prints the
// summary as text or JSON; even after the summary is printed, a failed datastore still makes the
// command fail.
int RunSync(const SyncOptions& s) {
    // "--profile list" only prints the profiles, so --phone and --data are not needed then.
    if (s.profile == "list") {
        PrintProfiles();
        return 0;
    }
    if (s.phone.empty() || s.data.empty()) return Fail("sync", "--phone and --data are needed");
    PhoneSyncOptions o;
    std::string error;
    if (!ParseObexAddress(s.phone, o.address, error)) return Fail("sync", error);
    // --san without --profile picks ds-server; a profile given explicitly is kept and checked on
    // the next line.
    o.profile = FindPcProfile(s.san && s.profile.empty() ? "ds-server" : s.profile, error);
    if (o.profile == nullptr) return Fail("sync", error);
    // An explicit profile whose san flag is off cannot be combined with --san.
    if (s.san && !o.profile->san) return Fail("sync", "--san uses the ds-server profile; leave --profile out");
    // No --datastore means contacts alone; the first text that does not parse stops the command
    // before any link is opened.
    for (const std::string& text : s.datastores.empty() ? std::vector<std::string>{"contacts"} : s.datastores) {
        PhoneDatastore d;
        if (!ParsePhoneDatastore(text, d, error)) return Fail("sync", error);
        o.datastores.push_back(d);
    }
    o.data = s.data;
    o.san = s.san;
    o.xml = s.xml;
    o.timeout = std::chrono::seconds(s.timeout);
    o.phoneId = s.phoneId;
    AllowMassDelete(s.allowMassDelete);
    ProgressView view;
    PhoneSyncResult result;
    const bool ran = RunPhoneSync(o, view.Observer(), result, error);
    // The bar is ended before anything else is printed, on success and on failure alike.
    view.EndBar();
    // This is a failure of the run as a whole; per-datastore failures are reported below, after
    // the summary.
    if (!ran) return Fail("sync", error);
    if (s.json) {
        nlohmann::json j{{"data", result.data.string()}, {"phone", result.phone}, {"profile", result.profile},
                         {"ok", result.Ok()}, {"datastores", nlohmann::json::array()}};
        for (const auto& d : result.datastores) j["datastores"].push_back(DatastoreJson(d));
        // The device object is added only when the phone's information arrived.
        if (result.deviceKnown) j["device"] = DeviceJson(result.device);
        PrintJson(j);
    } else {
        std::cout << "\nSummary for " << result.data.string() << " (phone " << result.phone << ", profile "
                  << result.profile << ")\n";
        for (const auto& d : result.datastores) PrintDatastoreText(d);
        // --info without received device information prints a note instead.
        if (s.info && result.deviceKnown) PrintDevice(result.device);
        else if (s.info) std::cout << "\nphone: no device information received\n";
    }
    // The first failed datastore decides the exit; its error gets a "NAME: " prefix unless it
    // already starts with one, e.g. name contacts and error "timeout" give "contacts: timeout",
    // while "contacts: refused" stays unchanged.
    for (const auto& d : result.datastores) {
        if (!d.ok) return Fail("sync", d.error.rfind(d.name + ":", 0) == 0 ? d.error : d.name + ": " + d.error);
    }
    return 0;
}

// Serves connections on `next()` until stopped (or after one with --once).
template <class NextConnection>
int ServeConnections(ObexPhone& phone, const PhoneOptions& p, NextConnection next) {
    // Each pass serves one connection to its end; a negative descriptor from next() ends serving
    // with exit code 0.
    for (;;) {
        const int fd = next();
        if (fd < 0) return 0;
        // The descriptor is closed right after serving, so next() must hand over one that this
        // loop owns.
        const ObexConnectionReport r = ServeObexConnection(fd, phone, g_stop);
        close(fd);
        // The report goes to standard error, leaving standard output with only the listening line.
        std::cerr << "phone: connection ended (" << r.end << "): " << r.puts << " PUT, " << r.gets << " GET, session "
                  << (phone.Phone().SessionComplete() ? "complete" : "incomplete") << "\n";
        // The stop flag is checked only between connections, after the report line.
        if (p.once || g_stop) return 0;
    }
}

// Builds the simulated phone, loads its items and installs the stop handlers, then serves on
// either a pseudo-terminal or a TCP listener.
int RunPhone(const PhoneOptions& p) {
    sim::PhoneConfig config;
    // Anything but "1.2" gives version 11.
    config.version = p.syncml == "1.2" ? 12 : 11;
    config.codec = p.xml ? sim::Codec::Xml : sim::Codec::Wbxml;
    config.maxMsgSize = p.maxMsgSize;
    ObexPhone phone(config);
    // The fault settings are put on the phone before any connection, so every session it serves
    // gets them.
    phone.Phone().Faults().dropAtTransfer = p.dropAt;
    phone.Phone().Faults().silentFromReceive = p.silentFrom;
    std::string error;
    if (!phone.LoadItems(p.data, error)) return Fail("phone", error);
    // Captureless lambdas convert to the plain function pointers std::signal takes; they only set
    // the flag.
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    // With SIGPIPE ignored, a write to a peer that has gone makes the write fail instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (p.obex == "pty") {
        // O_NOCTTY keeps the master from becoming the controlling terminal; O_CLOEXEC keeps it out
        // of child processes.
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("phone", "cannot make a pseudo-terminal");
        // The slave path is printed so the PC side can open it as tty:PATH.
        const std::string slave = ptsname(master);
        std::cout << "phone: listening on tty:" << slave << std::endl;
        const int code = ServeConnections(phone, p, [&] {
            while (!g_stop) {
                std::string why;
                // A dup is handed over because ServeConnections closes what it gets; master itself
                // stays open for the next connection and is closed once after serving.
                if (AnswerObexSwitch(master, std::chrono::seconds(1), why)) return dup(master);
                usleep(50000);  // no PC on the other end yet
            }
            // A stop while waiting returns -1, which ends ServeConnections.
            return -1;
        });
        close(master);
        return code;
    }
    ObexAddress address;
    if (!ParseObexAddress(p.obex, address, error, true)) return Fail("phone", error);
    // The pty case is handled above, so only a TCP address is left to accept here.
    if (address.kind != LinkKind::Tcp) return Fail("phone", "the simulated phone listens on tcp:HOST:PORT or pty");
    TcpListener listener;
    if (!listener.Listen(address.host, address.port, error)) return Fail("phone", error);
    // With port 0 the system picks a free port; it is read back so that the printed address can be
    // used.
    address.port = listener.Port();
    std::cout << "phone: listening on " << FormatObexAddress(address) << std::endl;
    // Accept gets g_stop so that a stop can end the wait; its negative result ends serving.
    return ServeConnections(phone, p, [&] { return listener.Accept(g_stop); });
}

}  // namespace

// Each options struct is held by a shared_ptr captured in its callback, so it outlives this
// function; the callback only stores an action, which runs after parsing has filled the options.
void AddPhoneCommands(CLI::App& app, Action& action) {
    auto s = std::make_shared<SyncOptions>();
    CLI::App* sync = app.add_subcommand("sync", "Sync a PC folder with a phone over USB, Bluetooth or a modem port (OBEX)");
    sync->add_option("--phone", s->phone, "bt:AA:BB:CC:DD:EE:FF[:channel], usb:N, tty:/dev/ttyACM0 or tcp:HOST:PORT");
    sync->add_option("--profile", s->profile, "The phone's profile (default originator); 'list' shows them all");
    sync->add_option("--data", s->data, "The PC folder");
    sync->add_option("--datastore", s->datastores,
                     "contacts (default), calendar, tasks, notes, bookmarks, sms, mms; NAME=URI names the phone's "
                     "datastore address (default ./NAME)");
    sync->add_flag("--san", s->san, "Alert the phone with a notification first (the SyncML 1.2 DS server)");
    sync->add_flag("--xml", s->xml, "Send XML text instead of WBXML");
    sync->add_option("--timeout", s->timeout, "Seconds the phone may take to answer (default 30)")->check(CLI::Range(1, 3600));
    sync->add_option("--phone-id", s->phoneId, "The phone's address in the messages (default: its device id from an "
                                                "earlier session)");
    sync->add_flag("--info", s->info, "Show the phone's device information: make, model, datastores, formats");
    sync->add_flag("--json", s->json, "Print the summary as JSON");
    sync->add_flag("--allow-mass-delete", s->allowMassDelete,
                   "Let a session remove more than half of a datastore's files (without it they are kept and go "
                   "back to the phone)");
    sync->callback([s, &action] { action = [s] { return RunSync(*s); }; });

    auto p = std::make_shared<PhoneOptions>();
    CLI::App* phone = app.add_subcommand("phone", "Offer the simulated phone over OBEX (tcp:HOST:PORT, or pty)");
    phone->add_option("--obex", p->obex, "tcp:HOST:PORT (port 0: any free one) or pty (a pseudo-terminal that "
                                         "answers the AT switch)")
        ->required();
    phone->add_option("--data", p->data, "A folder laid out like the PC folder whose files are the phone's items "
                                         "(default: a few sample items)");
    phone->add_option("--syncml", p->syncml, "1.1 (default) or 1.2")->check(CLI::IsMember({"1.1", "1.2"}));
    phone->add_flag("--xml", p->xml, "Speak XML text instead of WBXML");
    phone->add_option("--max-msg-size", p->maxMsgSize, "The phone's MaxMsgSize (default 16384)")
        ->check(CLI::Range(1024, 1 << 20));
    phone->add_option("--drop-at", p->dropAt, "Cut the link at the N-th message transfer of each session")
        ->check(CLI::Range(0, 100000));
    phone->add_option("--silent-from", p->silentFrom, "Stop answering from the N-th GET of each session")
        ->check(CLI::Range(0, 100000));
    phone->add_flag("--once", p->once, "Stop after one connection");
    phone->callback([p, &action] { action = [p] { return RunPhone(*p); }; });
}

}  // namespace syncml::host::cli
