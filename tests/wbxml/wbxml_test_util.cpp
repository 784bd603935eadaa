// Helpers of the converter tests.
#include "wbxml_test_util.h"

#include <fstream>
#include <iterator>

namespace syncml::wbxml::test {

// Each value is narrowed to a char, so only its low eight bits end up as one byte. For example,
// B({0x02, 0xA4}) gives a two-byte string, and text parts are joined on with operator+.
std::string B(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Reading through unsigned char keeps both nibble indexes in 0..15. The pairs are uppercase and
// separated by one space, so the bytes 0x02 0xA4 give "02 A4", and an empty input gives "".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s.push_back(' ');
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// XML text goes in and WBXML bytes come out. The result length is taken from outLen and not from a
// terminating zero, because encoded bytes may contain zeros.
std::optional<std::string> Encode(const std::string& xml, bool stringTable, int version, bool keepWhiteSpace) {
    CWBXML converter;
    WAPXMLGenWAPXMLParams_s params;
    params.version = version;
    params.keepWhiteSpace = keepWhiteSpace ? 1 : 0;
    params.useStringTable = stringTable ? 1 : 0;
    // No real result has these starting values. That lets the failure branch check that the
    // converter reset the pointer to null and the length to zero.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int outLen = -1;
    const int ok = converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()),
                                        static_cast<int>(xml.size()), out, outLen, &params);
    // The converter's buffer is released with delete[] on every return path below.
    std::unique_ptr<unsigned char[]> owned(out);
    if (!ok) {
        // A failure that leaves a buffer or a length behind is returned as a distinct string
        // instead of nullopt. A test that expects nullopt then fails visibly.
        if (out != nullptr || outLen != 0) return std::string("failure left a buffer behind");
        return std::nullopt;
    }
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
}

// The input bytes are handed over when the converter is built. WBXMLToXML then takes only the
// output and the generation settings.
std::optional<std::string> Decode(const std::string& wbxml, int language, int kind, int indentWidth) {
    CWBXML converter(reinterpret_cast<const unsigned char*>(wbxml.data()), static_cast<int>(wbxml.size()));
    WAPXMLGenXMLParams_s params;
    params.generationKind = kind;
    params.language = language;
    // The width is narrowed to unsigned char, so only the range 0..255 reaches the converter.
    params.indentWidth = static_cast<unsigned char>(indentWidth);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int outLen = -1;
    const int ok = converter.WBXMLToXML(out, outLen, &params);
    std::unique_ptr<unsigned char[]> owned(out);
    if (!ok) {
        if (out != nullptr || outLen != 0) return std::string("failure left a buffer behind");
        return std::nullopt;
    }
    // This requires the converter to write a zero one byte past outLen. That byte is not part of
    // the returned text.
    if (out[outLen] != 0) return std::string("no terminating zero");
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
}

// The 1.2 URI is looked for first, even when a 1.1 URI occurs earlier in the text. The offset 6 is
// the length of "<Data>". For example, in "<Data>ab</Data>", open=0 and close=8, so substr(6, 2)
// gives "ab".
std::string DevInfBytes(const std::string& xml) {
    size_t uri = xml.find("./devinf12</LocURI>");
    if (uri == std::string::npos) uri = xml.find("./devinf11</LocURI>");
    if (uri == std::string::npos) return {};
    const size_t open = xml.find("<Data>", uri);
    if (open == std::string::npos) return {};
    const size_t close = xml.find("</Data>", open);
    if (close == std::string::npos) return {};
    return xml.substr(open + 6, close - open - 6);
}

// The bytes are decoded with the DevInf 1.2 code whichever URI matched. An empty extraction and a
// failed decode both give the same marker text. The replacement hits the first occurrence of those
// bytes anywhere in the text.
std::string WithDevInfDecoded(const std::string& xml) {
    const std::string devinf = DevInfBytes(xml);
    const auto devinfXml = Decode(devinf, WBXML_LANG_DEVINF12);
    if (devinf.empty() || !devinfXml) return "no device information";
    std::string s = xml;
    s.replace(s.find(devinf), devinf.size(), *devinfXml);
    return s;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string DataPath(const std::string& name) { return std::string(WBXML_TEST_DATA_DIR) + "/" + name; }

namespace {

// This is a recursive-descent reader over a referenced string with one cursor, p_. The string must
// outlive the parser, which ParseTree ensures by using it only within the call.
class TreeParser {
public:
    TreeParser(const std::string& s, bool entities) : s_(s), entities_(entities) {}

    // There must be exactly one root element. Only declarations, comments, DOCTYPE and white space
    // may surround it, and any other trailing text gives nullopt.
    std::optional<Node> Document() {
        SkipMisc();
        Node root;
        if (!Element(root, 0)) return std::nullopt;
        SkipMisc();
        if (p_ != s_.size()) return std::nullopt;
        return root;
    }

private:
    bool At(const char* t) const { return s_.compare(p_, std::char_traits<char>::length(t), t) == 0; }
    // On success the cursor moves past the terminator. If the terminator is missing, p_ stays
    // where it was.
    bool SkipTo(const char* t) {
        const size_t q = s_.find(t, p_);
        if (q == std::string::npos) return false;
        p_ = q + std::char_traits<char>::length(t);
        return true;
    }
    void SkipSpace() {
        while (p_ < s_.size() && std::string(" \t\r\n").find(s_[p_]) != std::string::npos) ++p_;
    }
    // This loops until the cursor is at something other than a declaration, comment or DOCTYPE. A
    // comment ends at "-->" and the other two end at the first '>'.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (At("<?") || At("<!--") || At("<!DOCTYPE")) {
                if (!SkipTo(At("<!--") ? "-->" : ">")) return;
            } else {
                return;
            }
        }
    }
    // The start tag runs to the next '>'. The name is the text before the first white space, and
    // attributes are discarded. For example, "<Meta xmlns='x'/>" yields the tag "Meta xmlns='x'/",
    // which is empty-element form with the name "Meta". Nesting deeper than 200 levels fails.
    bool Element(Node& node, int depth) {
        if (depth > 200 || !At("<")) return false;
        const size_t close = s_.find('>', p_);
        if (close == std::string::npos) return false;
        std::string tag = s_.substr(p_ + 1, close - p_ - 1);
        p_ = close + 1;
        const bool empty = !tag.empty() && tag.back() == '/';
        if (empty) tag.pop_back();
        node.name = tag.substr(0, tag.find_first_of(" \t\r\n"));
        if (empty) return true;
        std::string text;
        for (;;) {
            // Running out of input before the matching end tag makes the element malformed.
            if (p_ >= s_.size()) return false;
            if (At("<![CDATA[")) {
                const size_t end = s_.find("]]>", p_);
                if (end == std::string::npos) return false;
                // 9 is the length of "<![CDATA[". CDATA contents are appended verbatim, so
                // entities in them are never decoded.
                text += s_.substr(p_ + 9, end - p_ - 9);
                p_ = end + 3;
            } else if (At("<!--")) {
                if (!SkipTo("-->")) return false;
            } else if (At("</")) {
                const size_t end = s_.find('>', p_);
                if (end == std::string::npos) return false;
                std::string name = s_.substr(p_ + 2, end - p_ - 2);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                // The end tag, with trailing spaces trimmed, must equal the start name exactly. A
                // mismatch fails the whole parse.
                if (name != node.name) return false;
                p_ = end + 1;
                break;
            } else if (At("<")) {
                node.children.emplace_back();
                if (!Element(node.children.back(), depth + 1)) return false;
            } else {
                // A text run extends to the next '<'. Text with no later '<' means the end tag is
                // missing.
                const size_t end = s_.find('<', p_);
                if (end == std::string::npos) return false;
                text += Unescape(s_.substr(p_, end - p_));
                p_ = end;
            }
        }
        // Blank text between child elements is dropped, so indented and compact layouts of the
        // same document give equal trees. Blank text of a leaf element is kept.
        if (!node.children.empty() && text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
        node.text = text;
        return true;
    }
    // Only the five predefined entities are decoded, in a single pass; numeric and unknown
    // references stay as written. For example, "&amp;lt;" becomes "&lt;". The index skips the
    // entity's remaining characters because the loop adds one.
    std::string Unescape(const std::string& t) const {
        if (!entities_) return t;
        std::string r;
        for (size_t i = 0; i < t.size(); ++i) {
            static const std::pair<const char*, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool done = false;
            for (const auto& [name, c] : kEntities) {
                if (t.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    r.push_back(c);
                    i += std::char_traits<char>::length(name) - 1;
                    done = true;
                    break;
                }
            }
            if (!done) r.push_back(t[i]);
        }
        return r;
    }

    const std::string& s_;
    bool entities_;
    size_t p_ = 0;
};

}  // namespace

std::optional<Node> ParseTree(const std::string& xml, bool decodeEntities) {
    return TreeParser(xml, decodeEntities).Document();
}

// Each node gets one line, indented two spaces per level, with its text in unescaped quotes.
// Children follow their parent. For example, A with child B = x gives "A\n  B = \"x\"\n".
std::string Dump(const Node& node, int level) {
    std::string s(static_cast<size_t>(level) * 2, ' ');
    s += node.name;
    if (!node.text.empty()) s += " = \"" + node.text + "\"";
    s += "\n";
    for (const Node& child : node.children) s += Dump(child, level + 1);
    return s;
}

// The search is pre-order, and the starting node itself counts as a match.
const Node* Find(const Node& node, const std::string& name) {
    if (node.name == name) return &node;
    for (const Node& child : node.children) {
        if (const Node* hit = Find(child, name)) return hit;
    }
    return nullptr;
}

}  // namespace syncml::wbxml::test
