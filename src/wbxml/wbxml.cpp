// CWBXML: parameter checks and buffer hand-over around the encoder and the decoder.
#include "wbxml/wbxml.h"

#include <cstdint>
#include <new>

#include "wbxml/byte_buffer.h"
#include "wbxml/decoder.h"
#include "wbxml/encoder.h"

namespace {

using syncml::wbxml::Language;

// An unknown code fails the decode rather than falling back to some language.
bool LanguageOfCode(int32_t code, Language& language) {
    switch (code) {
        case WBXML_LANG_SYNCML11: language = Language::SyncML11; return true;
        case WBXML_LANG_DEVINF11: language = Language::DevInf11; return true;
        case WBXML_LANG_METINF11: language = Language::MetInf11; return true;
        case WBXML_LANG_SYNCML12: language = Language::SyncML12; return true;
        case WBXML_LANG_DEVINF12: language = Language::DevInf12; return true;
        case WBXML_LANG_METINF12: language = Language::MetInf12; return true;
        default: return false;
    }
}

// Hands a finished buffer to the caller: 1, or 0 with nothing handed over.
int HandOver(syncml::wbxml::ByteBuffer& buffer, unsigned char*& out, int& outLen) {
    const size_t size = buffer.size();
    // An empty buffer, a failed buffer, or a size that int cannot report gives 0, with out and
    // outLen left as the caller's reset set them.
    if (buffer.failed() || size == 0 || size > static_cast<size_t>(INT32_MAX)) return 0;
    unsigned char* bytes = buffer.Release();
    if (bytes == nullptr) return 0;
    out = bytes;
    outLen = static_cast<int>(size);
    return 1;
}

}  // namespace

CWBXML::CWBXML() = default;

// A null pointer or a non-positive length yields length 0, which WBXMLToXML rejects.
CWBXML::CWBXML(const unsigned char* wbxml, int len)
    : m_pWBXML(wbxml), m_nWBXMLLen(wbxml != nullptr && len > 0 ? static_cast<size_t>(len) : 0) {}

int CWBXML::XMLToWBXML(const unsigned char* xml, int len, unsigned char*& out, int& outLen,
                       WAPXMLGenWAPXMLParams_s* params) {
    // Both outputs are cleared first, so every 0 return leaves them null and 0.
    out = nullptr;
    outLen = 0;
    if (xml == nullptr || len <= 0) return 0;
    syncml::wbxml::EncodeOptions options;
    if (params != nullptr) {
        // Only version codes 1 to 3 pass. With null params, the EncodeOptions defaults apply.
        if (params->version < 1 || params->version > 3) return 0;
        options.version = static_cast<uint8_t>(params->version);
        options.keepWhiteSpace = params->keepWhiteSpace != 0;
        options.useStringTable = params->useStringTable != 0;
    }
    try {
        syncml::wbxml::ByteBuffer buffer;
        if (!syncml::wbxml::EncodeDocument(xml, static_cast<size_t>(len), options, buffer)) return 0;
        return HandOver(buffer, out, outLen);
    } catch (const std::bad_alloc&) {
        return 0;  // the tables of the string-table option grow through std::vector
    }
}

int CWBXML::WBXMLToXML(unsigned char*& out, int& outLen, WAPXMLGenXMLParams_s* params) {
    out = nullptr;
    outLen = 0;
    if (m_pWBXML == nullptr || m_nWBXMLLen == 0) return 0;
    syncml::wbxml::DecodeOptions options;
    if (params != nullptr) {
        if (!LanguageOfCode(params->language, options.fallback)) return 0;
        // Both the language code and the generation kind are checked. indentWidth is copied even
        // for compact output.
        if (params->generationKind != WBXML_GEN_COMPACT && params->generationKind != WBXML_GEN_INDENT) {
            return 0;
        }
        options.indent = params->generationKind == WBXML_GEN_INDENT;
        options.indentWidth = params->indentWidth;
    }
    const size_t limit = m_nWBXMLLen * syncml::wbxml::kExpansionFactor + syncml::wbxml::kExpansionSlack;
    syncml::wbxml::ByteBuffer buffer(limit);
    buffer.Reserve(m_nWBXMLLen * 2 + 256);
    // Kept in the object so that LastError can report it after returning. It holds ok() after a
    // successful decode.
    m_error = syncml::wbxml::DecodeDocument(m_pWBXML, m_nWBXMLLen, options, buffer);
    if (!m_error.ok()) return 0;
    return HandOver(buffer, out, outLen);
}
