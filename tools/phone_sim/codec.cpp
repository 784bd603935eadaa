// Encoding and decoding of the phone's messages through the library's WBXML converter.
#include "codec.h"

#include <memory>

#include "wbxml/wbxml.h"

namespace syncml::sim {
namespace {

// The converter takes an int length, so empty input and input beyond the int range are refused up
// front. A reported failure, a null buffer and an empty output all count as failure. In each case
// the buffer is freed with delete[].
bool Decode(std::string_view wire, int32_t language, std::string& xml) {
    if (wire.empty() || wire.size() > 0x7FFFFFFF) return false;
    CWBXML converter(reinterpret_cast<const unsigned char*>(wire.data()), static_cast<int>(wire.size()));
    WAPXMLGenXMLParams_s params;
    params.generationKind = WBXML_GEN_COMPACT;
    params.language = language;
    unsigned char* out = nullptr;
    int outLen = 0;
    if (!converter.WBXMLToXML(out, outLen, &params) || !out || outLen < 1) {
        delete[] out;
        return false;
    }
    std::unique_ptr<unsigned char[]> owned(out);
    xml.assign(reinterpret_cast<const char*>(owned.get()), static_cast<std::size_t>(outLen));
    return true;
}

// Replaces raw device-information WBXML inside a ./devinf1x item's Data by its XML text.
bool ExpandDeviceInfo(std::string& xml, std::string& error) {
    // The 1.1 URI is tried before 1.2, and only the first matching URI and its first Data are
    // handled. A missing Data or end tag leaves the text unchanged and still succeeds.
    for (const char* uri : {"./devinf11</LocURI>", "./devinf12</LocURI>"}) {
        const std::size_t at = xml.find(uri);
        if (at == std::string::npos) continue;
        const std::size_t open = xml.find("<Data>", at);
        if (open == std::string::npos) return true;
        const std::size_t begin = open + 6;
        const std::size_t close = xml.find("</Data>", begin);
        if (close == std::string::npos) return true;
        const std::string_view raw(xml.data() + begin, close - begin);
        // Empty data, or data that already begins with markup, needs no decoding.
        if (raw.empty() || raw.front() == '<') return true;  // already text
        std::string devinf;
        // Index 9 is the digit after "./devinf1", so '2' selects the DevInf 1.2 code and anything
        // else selects 1.1.
        const int32_t language = uri[9] == '2' ? WBXML_LANG_DEVINF12 : WBXML_LANG_DEVINF11;
        if (!Decode(raw, language, devinf)) {
            error = "embedded device information is not decodable WBXML";
            return false;
        }
        // The raw bytes are overwritten in place, so the surrounding Data tags stay and now hold
        // XML text.
        xml.replace(begin, close - begin, devinf);
        return true;
    }
    return true;
}

}  // namespace

// XML text passes through even when empty. The WBXML path refuses empty text and text beyond the
// int range that the converter accepts.
bool EncodeMessage(Codec codec, std::string_view xml, bool stringTable, std::string& wire) {
    if (codec == Codec::Xml) {
        wire.assign(xml);
        return true;
    }
    if (xml.empty() || xml.size() > 0x7FFFFFFF) return false;
    CWBXML converter;
    WAPXMLGenWAPXMLParams_s params;
    params.version = 2;
    params.keepWhiteSpace = 0;
    params.useStringTable = stringTable ? 1 : 0;
    unsigned char* out = nullptr;
    int outLen = 0;
    // Unlike decoding, an empty output with a non-null buffer is accepted here.
    if (!converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), out,
                              outLen, &params) || !out) {
        delete[] out;
        return false;
    }
    std::unique_ptr<unsigned char[]> owned(out);
    wire.assign(reinterpret_cast<const char*>(owned.get()), static_cast<std::size_t>(outLen));
    return true;
}

bool DecodeMessage(Codec codec, std::string_view wire, std::string& xml, std::string& error) {
    if (codec == Codec::Xml) {
        xml.assign(wire);
        return true;
    }
    // The whole message is always decoded with the SyncML 1.1 language, whatever version it
    // declares.
    if (!Decode(wire, WBXML_LANG_SYNCML11, xml)) {
        error = "message is not decodable WBXML";
        return false;
    }
    return ExpandDeviceInfo(xml, error);
}

const char* ContentTypeOf(Codec codec) {
    return codec == Codec::Wbxml ? "application/vnd.syncml+wbxml" : "application/vnd.syncml+xml";
}

}  // namespace syncml::sim
