// SAN listing and building over the library's SAN classes.
#include "core/diagnosis/san_listing.h"

#include <cctype>
#include <memory>

#include "syncml/san.h"

namespace syncml::host {
namespace {

// Gives the tool the reserved fields that the getters do not offer.
class SanReader : public CSAN_Decoder {
public:
    // The three future-use getters and Vendor read protected fields directly, so the listing can
    // show reserved values the public getters hide.
    int HeaderFutureUse() const { return m_header.m_nFutureUse; }
    int BodyFutureUse() const { return m_body.m_nFutureUse; }
    // Gives 0 when no sync item comes back for index i.
    int SyncFutureUse(int i) const {
        const CSAN_SyncItem* item = _GetSyncItem(i);
        return item ? item->m_nFutureUse : 0;
    }
    std::string Vendor() const { return std::string(m_body.m_venderData.begin(), m_body.m_venderData.end()); }
};

// Escapes '"' and '\' with a backslash, and writes control bytes and bytes from 0x7f up as \xHH,
// so any server id or URI fits on one line. For example, a, newline, b becomes "a\x0ab".
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Only the codes 206 to 210 are named; every other value, including 200 to 205, gives "" and is
// listed as a bare number.
const char* SyncTypeName(int syncType) {
    switch (syncType) {
        case 206: return "two-way sync";
        case 207: return "one-way sync from the phone";
        case 208: return "refresh sync from the phone";
        case 209: return "one-way sync from the server";
        case 210: return "refresh sync from the server";
    }
    return "";
}

const char* UiModeName(int mode) {
    switch (mode) {
        case 0: return "not specified";
        case 1: return "background";
        case 2: return "informative";
        case 3: return "user interaction";
    }
    return "";
}

// High nibble first, lower case: the two bytes 0x1f 0xa0 give "1fa0".
std::string ToHex(const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Whitespace is skipped anywhere, even between the two digits of one byte, so "a b" gives the
// single byte 0xab. bytes is cleared first; on false it may hold the bytes decoded before the
// failure.
bool FromHex(const std::string& text, std::string& bytes) {
    bytes.clear();
    int high = -1;
    for (unsigned char c : text) {
        if (std::isspace(c)) continue;
        int v = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    // A digit left without its partner means an odd count of hex digits, which is refused.
    return high < 0;
}

bool DecodeSan(const std::string& bytes, SanFields& fields, std::string& error) {
    SanReader reader;
    // Sizes above 2^30 are refused before the cast to int.
    if (bytes.size() > 1u << 30 ||
        !reader.DecodeData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()))) {
        error = "not a valid notification package (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // fields is reset only after a successful decode, so a failed decode leaves the caller's
    // values unchanged.
    fields = {};
    // The digest is always taken as 16 bytes, so the text is always 32 hex digits.
    fields.digest = ToHex(std::string(reinterpret_cast<const char*>(reader.GetDigestValue()), 16));
    fields.version = reader.GetVersion();
    fields.uiMode = reader.GetUIMode();
    fields.serverInitiated = reader.IsInitiator() == 1;
    fields.futureUse = reader.HeaderFutureUse();
    fields.sessionId = reader.GetSessionID();
    fields.serverId = reader.GetServerURI();
    fields.bodyFutureUse = reader.BodyFutureUse();
    for (int i = 0; i < reader.GetSyncNum(); ++i) {
        fields.syncs.push_back({reader.GetSyncType(i), reader.GetContentType(i), reader.GetServerDatabaseURI(i),
                                reader.SyncFutureUse(i)});
    }
    fields.vendorData = reader.Vendor();
    return true;
}

bool EncodeSan(const SanFields& fields, std::string& bytes, std::string& error) {
    CSAN_Encoder encoder;
    if (!encoder.SetVersion(fields.version)) {
        error = "version must be 10, 11 or 12";
        return false;
    }
    // The range is checked before the cast to unsigned char, so a value such as 258 is refused
    // rather than cut down to 2.
    if (fields.uiMode < 0 || fields.uiMode > 3 || !encoder.SetUIMode(static_cast<unsigned char>(fields.uiMode))) {
        error = "UI mode must be 0 to 3";
        return false;
    }
    if (fields.serverInitiated) encoder.SetServerInitiator();
    // Checked before the cast to unsigned short for the same reason: 65536 would otherwise wrap to
    // 0.
    if (fields.sessionId < 0 || fields.sessionId > 65535) {
        error = "session id must be 0 to 65535";
        return false;
    }
    encoder.SetSessionID(static_cast<unsigned short>(fields.sessionId));
    if (!encoder.SetServerURI(fields.serverId.c_str())) {
        error = "server id is longer than 255 bytes";
        return false;
    }
    if (fields.syncs.empty()) {
        error = "a package needs at least one sync";
        return false;
    }
    for (const auto& s : fields.syncs) {
        // An empty URI is refused here, before the encoder sees it. The first refused sync stops
        // the build, and its values appear in the message.
        if (s.uri.empty() || encoder.CreateSyncItem(s.syncType, s.contentType, s.uri.c_str()) < 0) {
            error = "sync " + std::to_string(s.syncType) + " " + std::to_string(s.contentType) + " " + Quote(s.uri) +
                    " refused (type 200..210, content 7, 6, 3 or 0, URI of 1 to 255 bytes, at most 15 syncs)";
            return false;
        }
    }
    if (!fields.vendorData.empty() &&
        !encoder.SetVenderInfo(reinterpret_cast<const unsigned char*>(fields.vendorData.data()),
                               static_cast<int>(fields.vendorData.size()))) {
        error = "vendor data refused";
        return false;
    }
    // The digest is set only when one is given. The hex must decode cleanly, and the encoder must
    // accept the resulting length.
    if (!fields.digest.empty()) {
        std::string digest;
        if (!FromHex(fields.digest, digest) ||
            !encoder.SetDigestValue(reinterpret_cast<const unsigned char*>(digest.data()), static_cast<int>(digest.size()))) {
            error = "digest must be 16 bytes (32 hex digits)";
            return false;
        }
    }
    unsigned char* out = nullptr;
    int n = 0;
    if (!encoder.EncodeData(out, n)) {
        error = "the package cannot be built";
        return false;
    }
    // The unique_ptr owns the buffer that EncodeData handed out and frees it on return, after the
    // bytes are copied.
    std::unique_ptr<unsigned char[]> owned(out);
    bytes.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    return true;
}

std::string SanText(const SanFields& f) {
    std::string out;
    auto line = [&out](const std::string& name, const std::string& value) {
        out += name;
        // Pads each name to 18 columns. "digest" gets 12 spaces, "sync 0 future use" (17
        // characters) gets 1, and a name of 18 or more characters still gets a single space.
        out.append(name.size() < 18 ? 18 - name.size() : 1, ' ');
        out += value + "\n";
    };
    // Gives "206 (two-way sync)" when a name is known, or just "201" when the name is "".
    auto named = [](int v, const char* name) { return std::to_string(v) + (*name ? std::string(" (") + name + ")" : ""); };
    line("digest", f.digest);
    line("version", named(f.version, f.version == 10 ? "SyncML/1.0" : f.version == 11 ? "SyncML/1.1" : f.version == 12 ? "SyncML/1.2" : ""));
    line("ui mode", named(f.uiMode, UiModeName(f.uiMode)));
    line("initiator", f.serverInitiated ? "1 (server)" : "0 (user)");
    line("future use", std::to_string(f.futureUse));
    line("session id", std::to_string(f.sessionId));
    line("server id", Quote(f.serverId));
    line("syncs", std::to_string(f.syncs.size()));
    line("body future use", std::to_string(f.bodyFutureUse));
    for (std::size_t i = 0; i < f.syncs.size(); ++i) {
        const auto& s = f.syncs[i];
        std::string p = "sync " + std::to_string(i) + " ";
        line(p + "type", named(s.syncType, SyncTypeName(s.syncType)));
        const char* content = s.contentType == 7 ? "text/x-vcard" : s.contentType == 6 ? "text/x-vcalendar"
                              : s.contentType == 3 ? "text/plain" : s.contentType == 0 ? "not specified" : "";
        line(p + "content", named(s.contentType, content));
        line(p + "uri", Quote(s.uri));
        line(p + "future use", std::to_string(s.futureUse));
    }
    // Gives "0 bytes" when there is no vendor data, otherwise something like "3 bytes: 0a0b0c".
    line("vendor data", std::to_string(f.vendorData.size()) + " bytes" + (f.vendorData.empty() ? "" : ": " + ToHex(f.vendorData)));
    return out;
}

// Uses the same names as SanText; an unknown code has an empty typeName or uiModeName, and vendor
// data appears as hex.
nlohmann::json SanJson(const SanFields& f) {
    nlohmann::json syncs = nlohmann::json::array();
    for (const auto& s : f.syncs) {
        syncs.push_back({{"type", s.syncType}, {"typeName", SyncTypeName(s.syncType)}, {"contentType", s.contentType},
                         {"uri", s.uri}, {"futureUse", s.futureUse}});
    }
    return {{"digest", f.digest},      {"version", f.version},       {"uiMode", f.uiMode},
            {"uiModeName", UiModeName(f.uiMode)}, {"serverInitiated", f.serverInitiated}, {"futureUse", f.futureUse},
            {"sessionId", f.sessionId}, {"serverId", f.serverId},     {"bodyFutureUse", f.bodyFutureUse},
            {"syncs", syncs},          {"vendorData", ToHex(f.vendorData)}};
}

}  // namespace syncml::host
