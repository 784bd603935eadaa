// Shared helper of the converter's fuzz targets: CWBXML calls that hand back std::string results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "wbxml/wbxml.h"

namespace syncml::wbxml::fuzz {

// Stops the run with a crash the fuzzer reports when an expectation breaks.
inline void Expect(bool condition) {
    if (!condition) std::abort();
}

// Encodes text to WBXML, with strings in the string table when table is set. A failure must hand
// back no buffer and length 0; a success must hand back a non-empty buffer, which is copied into
// the result and then released with delete[].
inline std::optional<std::string> Encode(const uint8_t* data, size_t size, bool table) {
    CWBXML converter;
    WAPXMLGenWAPXMLParams_s params;
    params.useStringTable = table ? 1 : 0;
    unsigned char* out = nullptr;
    int outLen = 0;
    // The size narrows to int here; every target shown refuses inputs above 1 MiB before calling.
    const int ok = converter.XMLToWBXML(data, static_cast<int>(size), out, outLen, &params);
    if (!ok) {
        Expect(out == nullptr && outLen == 0);
        return std::nullopt;
    }
    Expect(out != nullptr && outLen > 0);
    std::string s(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
    delete[] out;
    return s;
}

// The same encoding for text already held in a string.
inline std::optional<std::string> Encode(const std::string& xml, bool table) {
    return Encode(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), table);
}

// Decodes WBXML as the given language and generation kind, with an indent width of 3 for the kinds
// that indent. The same all-or-nothing contract as Encode holds.
inline std::optional<std::string> Decode(const uint8_t* data, size_t size, int language, int kind) {
    CWBXML converter(data, static_cast<int>(size));
    WAPXMLGenXMLParams_s params;
    params.language = language;
    params.generationKind = kind;
    params.indentWidth = 3;
    unsigned char* out = nullptr;
    int outLen = 0;
    const int ok = converter.WBXMLToXML(out, outLen, &params);
    if (!ok) {
        Expect(out == nullptr && outLen == 0);
        return std::nullopt;
    }
    // Reads one byte past the text: the result must be zero-terminated, and outLen does not count
    // the terminator.
    Expect(out != nullptr && outLen > 0 && out[outLen] == 0);
    std::string s(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
    delete[] out;
    return s;
}

// The form the encode and round-trip targets use: compact text, SyncML 1.2 unless another language
// is given.
inline std::optional<std::string> Decode(const std::string& wbxml, int language = WBXML_LANG_SYNCML12) {
    return Decode(reinterpret_cast<const uint8_t*>(wbxml.data()), wbxml.size(), language, WBXML_GEN_COMPACT);
}

}  // namespace syncml::wbxml::fuzz
