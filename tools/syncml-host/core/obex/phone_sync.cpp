// Sessions the PC opens with a phone over OBEX.
#include "core/obex/phone_sync.h"

#include <system_error>

#include "core/session/agent_runner.h"
#include "core/folders/content.h"
#include "core/folders/folder_lock.h"
#include "core/obex/obex_transport.h"
#include "core/session/session_driver.h"
#include "core/http/sync_peek.h"
#include "syncml/agent_server.h"

namespace syncml::host {
namespace {

namespace fs = std::filesystem;

// Device information is kept as DATA/.syncml-host/devinf/NAME.xml, one file per datastore (e.g.
// contacts.xml).
fs::path DeviceInfoFolder(const fs::path& data) {
    return data / ".syncml-host" / "devinf";
}

// The runner of one session: the profile's agent on the OBEX transport; a
// failure names what the link saw when the agent only knows that a transfer failed.
class ObexSessionRunner : public SessionRunner {
public:
    // The agent runner gets this transport's callback record, so every message of the session
    // travels as PUT or GET on the transport's OBEX client.
    ObexSessionRunner(const Profile& profile, ObexTransport& transport, bool xml)
        : transport_(transport), runner_(profile, transport.CallBack(), xml) {}
    AgentRunner& Runner() { return runner_; }
    SessionOutcome Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) override {
        SessionOutcome outcome = runner_.Run(datastore, store);
        // Only a failed outcome is touched, and only when the transport recorded an error; the
        // link's reason then replaces the agent's.
        if (!outcome.ok && !transport_.LastError().empty()) outcome.error = transport_.LastError();
        return outcome;
    }

private:
    ObexTransport& transport_;
    AgentRunner runner_;
};

// The device information of the phone's first messages, kept as received.
void TakeDeviceInfo(const ObexTransport& transport, bool xml, const fs::path& data, const std::string& datastore,
                    PhoneSyncResult& result) {
    // Messages are decoded with the session's codec; one that fails to decode or carries no device
    // information is skipped, and the first that does is the only one taken.
    for (const std::string& message : transport.FirstMessages()) {
        std::string text, ignored;
        DeviceInfo info;
        if (!MessageText(xml ? WireCodec::Xml : WireCodec::Wbxml, message, text, ignored) ||
            !ReadDeviceInfo(text, info))
            continue;
        MergeDeviceInfo(result.device, info);
        result.deviceKnown = true;
        std::error_code ec;
        // A failure to create the folder or write the file is ignored, so keeping device
        // information never fails the session.
        fs::create_directories(DeviceInfoFolder(data), ec);
        // The document is written as received, replacing any file an earlier session left for this
        // datastore.
        WriteFileAtomically(DeviceInfoFolder(data) / (datastore + ".xml"), info.document, ignored);
        return;
    }
}

// One session of one datastore over a new OBEX connection.
bool OneSession(const PhoneSyncOptions& o, const DatastoreInfo& datastore, const PhoneDatastore& names,
                const std::string& phoneId, const DemoObserver& observer, DemoDatastoreResult& r,
                PhoneSyncResult& result) {
    // Each session opens its own connection; a failed connect marks the datastore failed without
    // counting a session or any traffic.
    ObexClient client(ObexLimits{o.timeout});
    std::string error;
    if (!client.Connect(o.address, error)) {
        r.error = error;
        r.ok = false;
        return false;
    }
    ObexTransport transport(client, o.xml);
    // Progress reports go to the observer tagged with this datastore's name; the lambda captures r
    // by reference, which lives past the session.
    transport.SetProgressSink([&](const SSyncMLProgress& p) {
        if (observer.progress) observer.progress(r.name, p);
    });
    // The profile keeps the chosen profile's name and phones, and its factory builds that
    // profile's agent for this datastore's kind.
    const Profile profile{o.profile->name, o.profile->phones, [&] { return o.profile->make(datastore.kind); }};
    ObexSessionRunner runner(profile, transport, o.xml);
    const bool push = o.san || PushesNotification(*o.profile, datastore.kind);
    // Runs on the agent before the session: the phone is named the client and the PC the server,
    // each with its datastore address. A notification item is only set up when a push is wanted
    // and the agent is a DS server agent.
    runner.Runner().SetPrepare([&](CSyncMLAgent_Recipient& agent, const DatastoreInfo&) {
        agent.SetClientDevice(phoneId.c_str(), "");
        agent.SetServerDevice(o.pcId.c_str(), "");
        agent.SetClientDB(names.phoneUri.c_str(), "");
        agent.SetServerDB(names.name.c_str(), "");
        auto* server = dynamic_cast<CDS_Server_Agent*>(&agent);
        if (push && server != nullptr) {
            CSAN_Encoder* san = server->GetSAN();
            san->SetServerURI(o.pcId.c_str());
            san->CreateSyncItem(206, NotificationContentType(datastore.kind), names.phoneUri.c_str());
        }
    });
    DatastoreSyncReport report;
    const bool ok = SyncDatastore(runner, o.data, datastore, report, error);
    // The connection is closed whether or not the session succeeded, before the traffic is added
    // up.
    client.Disconnect();
    const auto& t = transport.Traffic();
    // Sessions and traffic are summed over the first and the follow-up session, and counted even
    // when the session failed.
    r.sessions++;
    r.messagesToPhone += t.messagesToPhone;
    r.messagesFromPhone += t.messagesFromPhone;
    r.bytesToPhone += t.bytesToPhone;
    r.bytesFromPhone += t.bytesFromPhone;
    TakeDeviceInfo(transport, o.xml, o.data, names.name, result);
    // The slow-sync flag comes only from the first session, so a follow-up cannot overwrite it.
    if (r.sessions == 1) r.slowSync = report.outcome.slowSync;
    if (!ok) {
        r.error = error;
        r.ok = false;
        return false;
    }
    // A failed session adds no item report; the error is all that is recorded for it.
    AddSessionReport(report, r);
    return true;
}

}  // namespace

// False when any datastore failed, and also when no datastore was run at all.
bool PhoneSyncResult::Ok() const {
    for (const auto& d : datastores) {
        if (!d.ok) return false;
    }
    return !datastores.empty();
}

// Without '=' the whole text is the name and the phone's address is "./NAME", e.g. "notes" gives
// "./notes"; "calendar=./Calendar" gives the name "calendar" and the address "./Calendar".
bool ParsePhoneDatastore(const std::string& text, PhoneDatastore& datastore, std::string& error) {
    const std::size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    if (FindDatastore(name) == nullptr) {
        error = "unknown datastore '" + name + "' (contacts, calendar, tasks, notes, bookmarks, sms, mms)";
        return false;
    }
    datastore.name = name;
    datastore.phoneUri = eq == std::string::npos ? "./" + name : text.substr(eq + 1);
    // "contacts=" leaves an empty address and is refused, as is one longer than 256 bytes.
    if (datastore.phoneUri.empty() || datastore.phoneUri.size() > 256) {
        error = "the phone's datastore address after '=' is empty or too long";
        return false;
    }
    return true;
}

// info is cleared first, so a false return leaves it empty; a datastore whose file is missing or
// does not parse is skipped.
bool KeptDeviceInfo(const fs::path& data, DeviceInfo& info) {
    info = {};
    bool any = false;
    for (const DatastoreInfo& d : AllDatastores()) {
        std::string text, ignored;
        DeviceInfo one;
        if (!ReadWholeFile(DeviceInfoFolder(data) / (std::string(d.name) + ".xml"), text, ignored) ||
            !ParseDevInf(text, one))
            continue;
        MergeDeviceInfo(info, one);
        any = true;
    }
    return any;
}

// result is reset up front, so nothing from an earlier run survives even when the folder check
// fails.
bool RunPhoneSync(const PhoneSyncOptions& o, const DemoObserver& observer, PhoneSyncResult& result, std::string& error) {
    result = {};
    result.data = o.data;
    result.phone = FormatObexAddress(o.address);
    result.profile = o.profile->name;
    std::error_code ec;
    fs::create_directories(o.data, ec);
    if (ec || !fs::is_directory(o.data)) {
        error = "cannot use the folder " + o.data.string();
        return false;
    }
    FolderLock lock;
    // The lock object lives until the function returns, across all sessions of all datastores.
    if (!lock.Acquire(o.data, "syncml-host sync", error)) return false;
    if (!UseStoresOf(o.data, error)) return false;
    DeviceInfo kept;
    const bool haveKept = KeptDeviceInfo(o.data, kept);
    std::string phoneId = o.phoneId;
    // An explicit phone id wins; otherwise the DevID kept from an earlier session, and if none was
    // kept, "phone".
    if (phoneId.empty()) phoneId = haveKept && !kept.deviceId.empty() ? kept.deviceId : "phone";
    for (const PhoneDatastore& names : o.datastores) {
        const DatastoreInfo& datastore = *FindDatastore(names.name);
        DemoDatastoreResult& r = result.datastores.emplace_back();
        r.name = names.name;
        r.storeFile = StorePath(datastore.kind);
        r.indexFile = o.data / ".syncml-host" / (names.name + ".index");
        // A datastore without an index file yet counts as a first sync.
        r.firstSync = !fs::exists(r.indexFile);
        // After a first or slow sync the folder's own items go to the phone in a follow-up session.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (observer.note)
                observer.note(r.name + ": " + (attempt ? "follow-up session" : "session") + " with " + result.phone);
            if (!OneSession(o, datastore, names, phoneId, observer, r, result) || r.pending.empty()) break;
        }
        // The anchor is read from a fresh load of the store after the sessions; it stays unset
        // when Load does not return 1.
        auto store = MakeStore(datastore.kind);
        if (store->Load() == 1) r.anchor = store->GetLastAnchor();
    }
    // Kept information is used only when no session of this run yielded device information.
    if (!result.deviceKnown && haveKept) {
        result.device = kept;
        result.deviceKnown = true;
    }
    // True even when sessions failed; each failure is in its datastore's result.
    return true;
}

}  // namespace syncml::host
