// OPAQUE data written as text by the decoder.
#include "wbxml/opaque_data.h"

#include "wbxml/decoder.h"
#include "wbxml/encoder.h"
#include "wbxml/xml_lexer.h"

namespace syncml::wbxml {
namespace {

// True when bytes are a DevInf document as XML text: after white space (and a declaration)
// the first element is DevInf.
bool IsDevInfText(const uint8_t* bytes, size_t size) {
    size_t pos = StartsWith(bytes, size, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (pos < size && IsXmlSpace(bytes[pos])) ++pos;
    if (StartsWith(bytes, size, pos, "<?xml")) {
        pos = FindBytes(bytes, size, pos, "?>");
        if (pos == size) return false;
        pos += 2;
        while (pos < size && IsXmlSpace(bytes[pos])) ++pos;
    }
    return StartsWith(bytes, size, pos, "<DevInf") && pos + 7 < size &&
           (bytes[pos + 7] == '>' || IsXmlSpace(bytes[pos + 7]));
}

}  // namespace

DevInfData DevInfDataOf(std::string_view uri) {
    if (uri == "./devinf11" || uri == "./devinf12") return DevInfData::kRaw;
    if (uri == "./devinf10") return DevInfData::kInline;
    return DevInfData::kNone;
}

bool AppendDevInfData(DevInfData form, const uint8_t* bytes, size_t length, uint8_t version, ByteBuffer& out) {
    if (form == DevInfData::kRaw) {
        // Some phones send their device information as XML text.
        ByteBuffer document(length * 2 + 64);
        EncodeOptions encoding;
        encoding.version = version;
        if (IsDevInfText(bytes, length) && EncodeDocument(bytes, length, encoding, document)) {
            out.Append(document.data(), document.size());
        } else {
            out.Append(bytes, length);
        }
        return true;
    }
    if (form == DevInfData::kInline) {
        ByteBuffer document(length * kExpansionFactor + kExpansionSlack);
        DecodeOptions inner;
        inner.fallback = Language::DevInf10;
        inner.devinfOnly = true;  // so it never embeds a document in turn
        if (!DecodeDocument(bytes, length, inner, document).ok()) return false;
        out.Append(document.data(), document.size());
        return true;
    }
    return false;
}

void AppendCDataSections(const uint8_t* bytes, size_t length, ByteBuffer& out) {
    out.Append("<![CDATA[");
    for (size_t from = 0;;) {
        const size_t hit = FindBytes(bytes, length, from, "]]>");
        if (hit == length) {
            out.Append(bytes + from, length - from);
            break;
        }
        out.Append(bytes + from, hit - from);
        out.Append("]]]]><![CDATA[>");
        from = hit + 3;
    }
    out.Append("]]>");
}

}  // namespace syncml::wbxml
