// The element base class: values, generation, the start/end-tag extractor; the CDATA element.
#include "syncml/emt_base.h"

#include <charconv>
#include <cstring>
#include <new>

#include "model/character_data.h"
#include "model/scanner.h"
#include "model/text_value.h"

using syncml::model::Find;

CSyncMLEmt::~CSyncMLEmt() = default;

// An empty value returns null and leaves nLen as the caller set it.
const char* CSyncMLEmt::GetValue(int& nLen) {
    if (m_strValue.empty()) return nullptr;
    nLen = static_cast<int>(m_strValue.size());
    return m_strValue.c_str();
}

const char* CSyncMLEmt::MakeXML(int& nLen) { return m_pTag ? _Generate(nLen) : nullptr; }

// The first pass, with no output string, only sums sizes. The buffer is then reserved once and the
// second pass writes into it. nLen counts the terminating zero, so "<A></A>" gives 8. On
// allocation failure the buffer is released and null is returned.
const char* CSyncMLEmt::_Generate(int& nLen) {
    try {
        SSyncMLXMLSink counter;
        _Emit(counter);
        m_strXML.clear();
        m_strXML.reserve(counter.size);
        SSyncMLXMLSink writer{&m_strXML};
        _Emit(writer);
        nLen = static_cast<int>(m_strXML.size()) + 1;
        return m_strXML.c_str();
    } catch (const std::bad_alloc&) {
        CxString().swap(m_strXML);
        return nullptr;
    }
}

namespace {

// Puts "<" + tag + ">" (or "</" + tag + ">") as one piece: tags are short, and one append
// costs less than three.
void PutTag(SSyncMLXMLSink& sink, std::string_view tag, bool end) {
    // "Item" gives n = 6 for "<Item>" and 7 for "</Item>"; the counting pass only adds n.
    const std::size_t n = tag.size() + (end ? 3 : 2);
    if (sink.out == nullptr) {
        sink.size += n;
        return;
    }
    char small[64];
    // A tag too long for the 64-byte buffer is written in three pieces instead.
    if (n > sizeof small) {
        sink.Put(end ? "</" : "<");
        sink.Put(tag);
        sink.Put(">");
        return;
    }
    char* p = small;
    *p++ = '<';
    if (end) *p++ = '/';
    std::memcpy(p, tag.data(), tag.size());
    p[tag.size()] = '>';
    sink.Put(std::string_view(small, n));
}

}  // namespace

void CSyncMLEmt::_Emit(SSyncMLXMLSink& sink) {
    const std::string_view tag(m_pTag);
    PutTag(sink, tag, false);
    _EmitContent(sink);
    PutTag(sink, tag, true);
}

void CSyncMLEmt::_EmitText(SSyncMLXMLSink& sink) {
    syncml::model::EscapeText(m_strValue, [&sink](std::string_view piece) { sink.Put(piece); });
}

void CSyncMLEmt::_EmitChild(SSyncMLXMLSink& sink, CSyncMLEmt* child, bool always) {
    // always forces output of a present-or-not child, but a null child or one without a tag is
    // still skipped.
    if (!child || !child->m_pTag || !(always || child->_IsPresent())) return;
    child->_Emit(sink);
}

// A null buffer or non-positive length is parsed as empty content, so a parser that clears its
// slots first ends with none.
bool CSyncMLEmt::_ParseText(const char* buf, int len) {
    try {
        _ParseContent(buf && len > 0 ? std::string_view(buf, static_cast<std::size_t>(len))
                                     : std::string_view());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Each call adds the decoded text and a zero byte, so two calls with "a" and "b" leave "a\0b\0".
void CSyncMLEmt::_AppendParsed(CSyncMLEmt& child, std::string_view content) {
    std::string decoded;
    content = syncml::model::TextValueOf(content, decoded);
    child.m_strValue.reserve(child.m_strValue.size() + content.size() + 1);
    child.m_strValue.append(content).push_back('\0');
}

void CSyncMLEmt::_SetDecimal(CSyncMLEmt& child, int n) {
    // 16 bytes hold any int, the longest being the 11 characters of "-2147483648", so to_chars
    // cannot run out of room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    child.m_strValue.assign(digits, result.ptr);
}

// Unlike _AppendParsed, no zero byte is added after the bytes.
bool CSyncMLEmt::AppendValue(const char* p, int n) {
    if (!p || n < 1) return false;
    try {
        m_strValue.append(p, static_cast<std::size_t>(n));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The start tag must be exactly "<Tag>" with no attributes. The end tag is searched from the start
// tag on. If either is missing, the whole text is kept, so "<Data>x</Data>" gives "x" while "x"
// alone stays "x".
bool CSyncMLEmt::ParseEmt(const char* buf, int len) {
    if (!buf || len < 1 || !m_pTag) return false;
    const std::string_view text(buf, static_cast<std::size_t>(len));
    try {
        const CxString start = CxString("<") + m_pTag + ">";
        const CxString end = CxString("</") + m_pTag + ">";
        std::string_view inner = text;
        const std::size_t open = Find(text, start);
        if (open != std::string_view::npos) {
            const std::size_t close = Find(text, end, open);
            if (close != std::string_view::npos) {
                inner = text.substr(open + start.size(), close - open - start.size());
            }
        }
        CxString value;
        value.reserve(inner.size() + 1);
        value.append(inner).push_back('\0');
        m_strValue.swap(value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// When CDataInner fails, false is returned and the old value stays. A split run is joined into one
// text; otherwise the inner text is kept as it stands.
bool CSyncMLEmtCData::ParseCData(const char* p, int n) {
    if (!p || n < 1) return false;
    try {
        std::string_view inner;
        if (!syncml::model::CDataInner({p, static_cast<std::size_t>(n)}, false, inner)) return false;
        std::string joined;
        if (syncml::model::JoinCDataSections(inner, joined)) inner = joined;
        CxString value;
        value.reserve(inner.size() + 1);
        value.append(inner).push_back('\0');
        m_strValue.swap(value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
