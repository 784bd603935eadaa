// `syncml-host san encode` and `san decode`: Server Alerted Notification packages.
#include <iostream>
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/diagnosis/san_listing.h"

namespace syncml::host::cli {
namespace {

// An input of "-" reads standard input.
struct DecodeOptions {
    std::string input = "-";
    bool hex = false;
    bool json = false;
};

// Defaults: version 12, UI mode 0, server initiator, session 0; an output of "-" writes to
// standard output.
struct EncodeOptions {
    int version = 12;
    int uiMode = 0;
    std::string initiator = "server";
    int sessionId = 0;
    std::string serverId;
    std::vector<std::string> syncs;
    std::string vendor;
    std::string digest;
    std::string output = "-";
    bool hex = false;
    bool json = false;
};

// Reads the input, turns hex text into bytes when --hex is given, decodes the package and prints
// its fields with the byte count.
int RunDecode(const DecodeOptions& o) {
    const char* name = "san decode";
    std::string input, error, bytes;
    if (!ReadInput(o.input, input, error)) return Fail(name, error);
    if (!o.hex) {
        // Without --hex the input is taken as the raw bytes; it is moved because it is not used
        // again.
        bytes = std::move(input);
    } else if (!FromHex(input, bytes)) {
        return Fail(name, "the input is not hex text");
    }
    SanFields fields;
    if (!DecodeSan(bytes, fields, error)) return Fail(name, error);
    if (o.json) {
        nlohmann::json j = SanJson(fields);
        j["size"] = bytes.size();
        PrintJson(j);
    } else {
        std::cout << "size              " << bytes.size() << " bytes\n" << SanText(fields);
    }
    return 0;
}

// "TYPE:CONTENT:URI", TYPE 200..210 or a name, CONTENT 7/6/3/0 or a name.
bool ParseSync(const std::string& text, SanSync& sync, std::string& error) {
    static const std::map<std::string, int> kTypes = {{"two-way", 206}, {"one-way-from-phone", 207},
                                                      {"refresh-from-phone", 208}, {"one-way-from-server", 209},
                                                      {"refresh-from-server", 210}};
    static const std::map<std::string, int> kContents = {{"vcard", 7}, {"vcalendar", 6}, {"plain", 3}, {"none", 0}};
    auto a = text.find(':');
    // When there is no first colon b stays npos too, so one check covers both missing separators.
    auto b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) {
        error = "--sync " + text + ": expected TYPE:CONTENT:URI";
        return false;
    }
    // A name from the table wins; otherwise only 1 to 4 decimal digits are taken, which refuses
    // "-1" or "12345" and keeps stoi from overflowing. The number is not compared with 200..210
    // here.
    auto number = [](const std::string& s, const std::map<std::string, int>& names, int& value) {
        // The comma expression stores the value and then yields true.
        if (auto it = names.find(s); it != names.end()) return value = it->second, true;
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoi(s);
        return true;
    };
    if (!number(text.substr(0, a), kTypes, sync.syncType) ||
        !number(text.substr(a + 1, b - a - 1), kContents, sync.contentType)) {
        error = "--sync " + text + ": TYPE is 200..210 or two-way, one-way-from-phone, refresh-from-phone, "
                "one-way-from-server, refresh-from-server; CONTENT is 7, 6, 3, 0 or vcard, vcalendar, plain, none";
        return false;
    }
    // Everything after the second colon is the URI, even when empty.
    sync.uri = text.substr(b + 1);
    return true;
}

// Fills SanFields from the options, parses each --sync, reads the vendor hex and encodes; the
// result goes out as JSON, as hex text or as bytes to the output, checked in that order.
int RunEncode(const EncodeOptions& o) {
    const char* name = "san encode";
    SanFields fields;
    fields.version = o.version;
    fields.uiMode = o.uiMode;
    fields.serverInitiated = o.initiator == "server";
    fields.sessionId = o.sessionId;
    fields.serverId = o.serverId;
    fields.digest = o.digest;
    std::string error;
    for (const auto& text : o.syncs) {
        SanSync sync;
        if (!ParseSync(text, sync, error)) return Fail(name, error);
        fields.syncs.push_back(sync);
    }
    // An empty --vendor leaves vendorData untouched.
    if (!o.vendor.empty() && !FromHex(o.vendor, fields.vendorData)) return Fail(name, "--vendor must be hex text");
    std::string bytes;
    if (!EncodeSan(fields, bytes, error)) return Fail(name, error);
    if (o.json) {
        SanFields built;
        // For JSON the built bytes are decoded again, so the printed fields are the ones the
        // package carries, and a package that does not decode is an error.
        if (!DecodeSan(bytes, built, error)) return Fail(name, "the built package does not decode: " + error);
        nlohmann::json j = SanJson(built);
        j["size"] = bytes.size();
        j["hex"] = ToHex(bytes);
        PrintJson(j);
        return 0;
    }
    if (o.hex) {
        std::cout << ToHex(bytes) << "\n";
        return 0;
    }
    if (!WriteOutput(o.output, bytes, true, error)) return Fail(name, error);
    return 0;
}

}  // namespace

void AddSanCommand(CLI::App& app, Action& action) {
    CLI::App* san = app.add_subcommand("san", "Build or read Server Alerted Notification packages");
    // Exactly one of decode or encode must follow, so `san` alone is a parse error.
    san->require_subcommand(1);

    auto d = std::make_shared<DecodeOptions>();
    CLI::App* dec = san->add_subcommand("decode", "List every field of a notification package");
    dec->add_option("input", d->input, "Package file, or - for standard input (default)");
    dec->add_flag("--hex", d->hex, "The input is hex text rather than bytes");
    dec->add_flag("--json", d->json, "Print the fields as JSON");
    dec->callback([d, &action] { action = [d] { return RunDecode(*d); }; });

    auto e = std::make_shared<EncodeOptions>();
    CLI::App* enc = san->add_subcommand("encode", "Build a notification package from options");
    enc->add_option("--server-id", e->serverId, "Server identifier (0 to 255 bytes)")->required();
    enc->add_option("--sync", e->syncs,
                    "One datastore to sync: TYPE:CONTENT:URI, e.g. two-way:vcard:./contacts (repeatable, 1 to 15)")
        ->required();
    enc->add_option("--version", e->version, "Protocol version: 10, 11 or 12 (default 12)");
    enc->add_option("--ui-mode", e->uiMode, "UI mode 0 to 3 (default 0, not specified)");
    enc->add_option("--initiator", e->initiator, "server (default) or user")->check(CLI::IsMember({"server", "user"}));
    enc->add_option("--session-id", e->sessionId, "Session id 0 to 65535 (default 0)");
    enc->add_option("--vendor", e->vendor, "Vendor-specific data as hex text");
    enc->add_option("--digest", e->digest, "The 16 digest bytes as 32 hex digits (default zero)");
    enc->add_option("-o,--output", e->output, "Output file, or - for standard output (default)");
    auto* hex = enc->add_flag("--hex", e->hex, "Print the package as hex text");
    // --json and --hex cannot be given together.
    enc->add_flag("--json", e->json, "Print the built package's fields and hex as JSON")->excludes(hex);
    enc->callback([e, &action] { action = [e] { return RunEncode(*e); }; });
}

}  // namespace syncml::host::cli
