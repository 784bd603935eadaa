// Server Alerted Notification packages for the tool: every field of a
// package as a listing (text and JSON), and building a package from values.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace syncml::host {

struct SanSync {
    int syncType = 0;     // 206..210 (encoder: 200..210)
    int contentType = 0;  // 7, 6, 3 or 0
    std::string uri;
    int futureUse = 0;
};

// Every field of one package.
struct SanFields {
    std::string digest;  // 32 lower-case hex digits
    int version = 12;
    int uiMode = 0;
    bool serverInitiated = true;
    int futureUse = 0;
    int sessionId = 0;
    std::string serverId;
    int bodyFutureUse = 0;
    std::vector<SanSync> syncs;
    std::string vendorData;  // raw bytes
};

// Decodes a package. false with `error` set (one line) when it is not a valid package.
bool DecodeSan(const std::string& bytes, SanFields& fields, std::string& error);
// Encodes a package. false with `error` set when a value is refused.
bool EncodeSan(const SanFields& fields, std::string& bytes, std::string& error);

// A readable listing, one field a line.
std::string SanText(const SanFields& fields);
nlohmann::json SanJson(const SanFields& fields);

// Names of the codes, "" when unknown.
const char* SyncTypeName(int syncType);
const char* UiModeName(int mode);

// Lower-case hex of bytes, and its inverse (whitespace ignored; false on odd
// length or a non-hex character).
std::string ToHex(const std::string& bytes);
bool FromHex(const std::string& text, std::string& bytes);

}  // namespace syncml::host
