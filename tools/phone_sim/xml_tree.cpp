// The phone's XML reader: a bounded recursive-descent parser over the message bytes.
#include "xml_tree.h"

#include <charconv>
#include <cstdint>

namespace syncml::sim {
namespace {

// Parses one message into an XmlNode tree in a single forward pass. ParseXml copies the text into
// the document, and Parser skips the prolog, reads the root element recursively and rejects
// anything but white space or zero bytes after it. Each element records its name, its decoded
// character data and the offsets of its raw content in the document's source, which Inner slices
// back out. The node accessors then walk children by name: Find splits a slash path, TextAt trims,
// and NumberAt converts.
constexpr int kMaxDepth = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameEnd(char c) { return IsSpace(c) || c == '>' || c == '/' || c == '\0'; }

// Writes cp as 1 to 4 UTF-8 bytes, chosen by range; for example, 0xE9 gives 0xC3 0xA9. The only
// caller passes values from 1 to 0x10FFFF.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Appends plain character data: references decoded where they are well formed, zero bytes
// dropped (some peers write a terminating zero before an end tag).
void AppendText(std::string& out, std::string_view run) {
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char c = run[i];
        if (c == '\0') continue;
        // A reference is decoded only when a ';' lies within 10 characters of the '&'. Otherwise,
        // or when the name is unknown, the '&' is kept literally and scanning goes on with the
        // next character.
        if (c == '&') {
            const std::size_t semi = run.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 10) {
                const std::string_view ref = run.substr(i + 1, semi - i - 1);
                const char* named = ref == "amp" ? "&" : ref == "lt" ? "<" : ref == "gt" ? ">"
                                  : ref == "quot" ? "\"" : ref == "apos" ? "'" : nullptr;
                if (named) {
                    out += named;
                    i = semi;
                    continue;
                }
                // Numeric form: "&#65;" and "&#x41;" both give 'A'. All the digits must be
                // consumed, and the code point must be 1 to 0x10FFFF, so "&#0;" stays as written.
                if (ref.size() > 1 && ref[0] == '#') {
                    const bool hex = ref[1] == 'x' || ref[1] == 'X';
                    const std::string_view digits = ref.substr(hex ? 2 : 1);
                    std::uint32_t cp = 0;
                    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
                    if (!digits.empty() && res.ec == std::errc() && res.ptr == digits.data() + digits.size() &&
                        cp > 0 && cp <= 0x10FFFF) {
                        AppendUtf8(out, cp);
                        i = semi;
                        continue;
                    }
                }
            }
        }
        out.push_back(c);
    }
}

class Parser {
public:
    explicit Parser(std::string_view src) : m_src(src) {}

    // The root is parsed at depth 1. After it only white space and zero bytes may follow, so a
    // comment or processing instruction there fails.
    bool Document(XmlNode& root) {
        SkipMisc();
        if (!Element(root, 1)) return false;
        while (m_pos < m_src.size() && (IsSpace(m_src[m_pos]) || m_src[m_pos] == '\0')) ++m_pos;
        if (m_pos != m_src.size()) return Fail("bytes after the root element");
        return true;
    }

    std::string error;

private:
    // Records the message with the current offset and returns false, so each check can end with
    // return Fail(...).
    bool Fail(const char* what) {
        error = std::string(what) + " at offset " + std::to_string(m_pos);
        return false;
    }
    bool StartsWith(std::string_view s) const { return m_src.substr(m_pos, s.size()) == s; }
    // Moves just past the next marker. On a miss it leaves the position unchanged and returns
    // false.
    bool SkipPast(std::string_view marker) {
        const std::size_t end = m_src.find(marker, m_pos);
        if (end == std::string_view::npos) return false;
        m_pos = end + marker.size();
        return true;
    }

    // White space, the XML declaration, processing instructions, comments and a DOCTYPE.
    void SkipMisc() {
        // An unterminated declaration, comment or DOCTYPE moves to the end of input, so the root
        // lookup that follows fails with "expected an element".
        for (;;) {
            while (m_pos < m_src.size() && (IsSpace(m_src[m_pos]) || m_src[m_pos] == '\0')) ++m_pos;
            if (StartsWith("<?")) {
                if (!SkipPast("?>")) m_pos = m_src.size();
            } else if (StartsWith("<!--")) {
                if (!SkipPast("-->")) m_pos = m_src.size();
            } else if (StartsWith("<!DOCTYPE")) {
                // An internal subset in brackets may hold '>' characters.
                const std::size_t bracket = m_src.find('[', m_pos);
                const std::size_t close = m_src.find('>', m_pos);
                // When a '[' comes before the first '>', the subset is skipped up to its first ']'
                // and then to the next '>'.
                if (bracket != std::string_view::npos && bracket < close) {
                    m_pos = bracket;
                    if (!SkipPast("]")) { m_pos = m_src.size(); return; }
                }
                if (!SkipPast(">")) m_pos = m_src.size();
            } else {
                return;
            }
        }
    }

    bool Element(XmlNode& node, int depth) {
        // With the root at depth 1, up to 64 nested levels are accepted.
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (m_pos >= m_src.size() || m_src[m_pos] != '<') return Fail("expected an element");
        ++m_pos;
        const std::size_t nameBegin = m_pos;
        while (m_pos < m_src.size() && !IsNameEnd(m_src[m_pos])) ++m_pos;
        if (m_pos == nameBegin) return Fail("empty element name");
        node.name.assign(m_src.substr(nameBegin, m_pos - nameBegin));
        // Attributes: skipped, quoted values may hold '>' or '/'.
        for (;;) {
            // Attribute names and values are stepped over byte by byte, except that a quoted value
            // is jumped over whole.
            if (m_pos >= m_src.size()) return Fail("unterminated start tag");
            const char c = m_src[m_pos];
            if (c == '"' || c == '\'') {
                const std::size_t close = m_src.find(c, m_pos + 1);
                if (close == std::string_view::npos) return Fail("unterminated attribute value");
                m_pos = close + 1;
            } else if (c == '/') {
                // A self-closing tag leaves the node with empty text and an empty raw range placed
                // just after the "/>".
                if (m_pos + 1 >= m_src.size() || m_src[m_pos + 1] != '>') return Fail("stray '/' in start tag");
                m_pos += 2;
                node.innerBegin = node.innerEnd = m_pos;
                return true;
            } else if (c == '>') {
                ++m_pos;
                break;
            } else {
                ++m_pos;
            }
        }
        node.innerBegin = m_pos;
        for (;;) {
            const std::size_t lt = m_src.find('<', m_pos);
            if (lt == std::string_view::npos) return Fail("missing end tag");
            // The text before each piece of markup is decoded and appended, so a node's text is
            // all its own runs joined, without its children's text.
            AppendText(node.text, m_src.substr(m_pos, lt - m_pos));
            m_pos = lt;
            if (StartsWith("</")) {
                // The raw range ends at the '<' of the end tag. The name is matched as a prefix
                // and then checked for '>', so with the name "a" the end tag "</ab>" fails as
                // malformed.
                node.innerEnd = m_pos;
                m_pos += 2;
                if (m_src.substr(m_pos, node.name.size()) != node.name) return Fail("mismatched end tag");
                m_pos += node.name.size();
                while (m_pos < m_src.size() && IsSpace(m_src[m_pos])) ++m_pos;
                if (m_pos >= m_src.size() || m_src[m_pos] != '>') return Fail("malformed end tag");
                ++m_pos;
                return true;
            }
            if (StartsWith("<![CDATA[")) {
                // 9 is the length of "<![CDATA["; the contents are appended without reference
                // decoding or zero-byte removal.
                const std::size_t begin = m_pos + 9;
                const std::size_t end = m_src.find("]]>", begin);
                if (end == std::string_view::npos) return Fail("unterminated CDATA section");
                node.text.append(m_src.substr(begin, end - begin));
                m_pos = end + 3;
            } else if (StartsWith("<!--")) {
                if (!SkipPast("-->")) return Fail("unterminated comment");
            } else if (StartsWith("<?")) {
                if (!SkipPast("?>")) return Fail("unterminated processing instruction");
            } else {
                // The child is added before it is parsed, so a failed parse leaves it partly
                // filled in the tree; the whole parse still reports failure.
                node.children.emplace_back();
                if (!Element(node.children.back(), depth + 1)) return false;
            }
        }
    }

    std::string_view m_src;
    std::size_t m_pos = 0;
};

// Removes only the four characters IsSpace accepts; zero bytes are already gone from node text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// Linear search; when names repeat, only the first is found.
const XmlNode* XmlNode::Child(std::string_view childName) const {
    for (const XmlNode& c : children)
        if (c.name == childName) return &c;
    return nullptr;
}

// An empty path returns this node. A trailing slash is ignored ("Item/" finds Item), while an
// empty step such as "a//b" finds nothing, since element names are never empty.
const XmlNode* XmlNode::Find(std::string_view path) const {
    const XmlNode* node = this;
    while (node && !path.empty()) {
        const std::size_t slash = path.find('/');
        node = node->Child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return node;
}

// A missing element and an empty one both give an empty string.
std::string XmlNode::TextAt(std::string_view path) const {
    const XmlNode* node = Find(path);
    return node ? std::string(Trim(node->text)) : std::string();
}

// The whole trimmed text must parse as a decimal int. A leading '-' is accepted, while '+',
// trailing characters and out-of-range values give the fallback: "12 " gives 12 and "12a" gives
// fallback.
int XmlNode::NumberAt(std::string_view path, int fallback) const {
    const std::string text = TextAt(path);
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return fallback;
    return value;
}

// Offsets outside this document's source give an empty view. The view stays valid only while
// source is not modified.
std::string_view XmlDocument::Inner(const XmlNode& node) const {
    if (node.innerBegin > node.innerEnd || node.innerEnd > source.size()) return {};
    return std::string_view(source).substr(node.innerBegin, node.innerEnd - node.innerBegin);
}

bool ParseXml(std::string_view text, XmlDocument& doc, std::string& error) {
    // The text is copied first and the parser reads doc.source, so node offsets index that copy
    // and Inner can slice it. The root is reset so a reused document keeps no old children.
    doc.source.assign(text);
    doc.root = XmlNode();
    Parser parser(doc.source);
    // On failure doc keeps the partly built tree.
    if (!parser.Document(doc.root)) {
        error = parser.error;
        return false;
    }
    return true;
}

// Quotes and apostrophes pass through unchanged. The reserve covers the common case of nothing to
// escape.
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out.push_back(c);
    }
    return out;
}

}  // namespace syncml::sim
