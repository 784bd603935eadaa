// The bounded XML reader of device information.
#include "content/xml_tree.h"

namespace syncml::content {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Decodes raw character data into out. A '&' with no ';' within the next ten characters is kept as
// a plain '&', and an unknown named entity is kept verbatim with its ';'.
void AppendDecoded(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        // The ten-character bound keeps a stray '&' from swallowing a long run of text up to some
        // distant ';'.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view ent = raw.substr(i + 1, semi - i - 1);
        if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "amp") out += '&';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (!ent.empty() && ent[0] == '#' && ent.size() > 1) {
            unsigned long cp = 0;
            // Only a lowercase 'x' selects hex. "&#X41;" reads as decimal, stops at 'X' with cp 0,
            // and yields '?'.
            const bool hex = ent[1] == 'x';
            for (char c : ent.substr(hex ? 2 : 1)) {
                const int d = c >= '0' && c <= '9' ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                // Accumulation stops at the first non-digit or once cp passes 0x10FFFF, so the
                // loop cannot overflow on long digit runs.
                if (d < 0 || cp > 0x10FFFF) break;
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            }
            // Only code points 1 to 127 come out as themselves: "&#65;" gives 'A', while
            // "&#x263A;" or "&#0;" gives '?'.
            out += cp > 0 && cp < 0x80 ? static_cast<char>(cp) : '?';
        } else {
            // The loop's ++i after i = semi resumes just past the ';'.
            out.append(raw.substr(i, semi - i + 1));
        }
        i = semi;
    }
}

// The tag's name ends at whitespace, '/' or '>', and any prefix up to the last colon is dropped,
// so "d:CTCap x=\"1\"" gives "CTCap".
std::string LocalName(std::string_view tag) {
    std::size_t end = 0;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n' &&
           tag[end] != '/' && tag[end] != '>')
        ++end;
    std::string_view name = tag.substr(0, end);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return std::string(name);
}

}  // namespace

const XmlNode* XmlNode::Child(std::string_view n) const {
    for (const XmlNode& c : children)
        if (c.name == n) return &c;
    return nullptr;
}

// Returns an empty string when there is no such child.
std::string XmlNode::ChildText(std::string_view n) const {
    const XmlNode* c = Child(n);
    return c ? std::string(Trim(c->text)) : std::string();
}

XmlNode ReadXml(std::string_view text, Error& error) {
    error = Error();
    XmlNode root;
    // Holds pointers into the parents' children vectors. Only the top element ever gains children,
    // so the pointers below it stay valid.
    std::vector<XmlNode*> stack;
    std::size_t i = 0;
    const auto fail = [&](ErrorCode code, const char* what, std::size_t at) {
        error = Error(code, what, at);
        return XmlNode();
    };
    while (i < text.size()) {
        const std::size_t lt = text.find('<', i);
        const std::size_t stop = lt == std::string_view::npos ? text.size() : lt;
        // Text outside the root element is dropped.
        if (!stack.empty()) AppendDecoded(text.substr(i, stop - i), stack.back()->text);
        if (lt == std::string_view::npos) break;
        const std::string_view rest = text.substr(lt);
        std::string_view closer = ">";
        if (rest.substr(0, 4) == "<!--") closer = "-->";
        else if (rest.substr(0, 9) == "<![CDATA[") closer = "]]>";
        else if (rest.substr(0, 2) == "<?") closer = "?>";
        const std::size_t end = text.find(closer, lt + 1);
        // An unclosed comment, CDATA section, processing instruction or tag is reported as
        // truncated at its '<'.
        if (end == std::string_view::npos) return fail(ErrorCode::kTruncated, "markup not closed", lt);
        i = end + closer.size();
        if (closer == "]]>") {
            // CDATA content is taken verbatim, without entity decoding.
            if (!stack.empty()) stack.back()->text.append(text.substr(lt + 9, end - lt - 9));
            continue;
        }
        // Comments, processing instructions and other "<!" markup such as DOCTYPE are skipped.
        if (closer != ">" || rest.substr(0, 2) == "<!") continue;
        if (rest.size() > 1 && rest[1] == '/') {
            const std::string name = LocalName(text.substr(lt + 2, end - lt - 2));
            if (stack.empty() || stack.back()->name != name)
                return fail(ErrorCode::kMalformed, "end tag does not match", lt);
            stack.pop_back();
            // Closing the root returns at once, so anything after it is never read.
            if (stack.empty()) return root;
            continue;
        }
        const std::string name = LocalName(text.substr(lt + 1, end - lt - 1));
        if (name.empty()) return fail(ErrorCode::kMalformed, "element without a name", lt);
        // A '/' just before '>' marks an empty element, which is never pushed onto the stack.
        const bool empty = text[end - 1] == '/';
        // The check runs before the push, so at most kMaxXmlDepth elements are ever open at once.
        if (static_cast<int>(stack.size()) >= kMaxXmlDepth)
            return fail(ErrorCode::kTooDeep, "elements nested too deep", lt);
        XmlNode* node;
        if (stack.empty()) {
            if (!root.name.empty()) return fail(ErrorCode::kMalformed, "a second root element", lt);
            root.name = name;
            node = &root;
        } else {
            stack.back()->children.push_back(XmlNode{name, {}, {}});
            node = &stack.back()->children.back();
        }
        if (!empty) stack.push_back(node);
        else if (stack.empty()) return root;
    }
    // Running out of text with elements still open counts as truncation, unless no element was
    // ever seen.
    if (root.name.empty()) return fail(ErrorCode::kMalformed, "no element", 0);
    return fail(ErrorCode::kTruncated, "the document ends inside an element", text.size());
}

}  // namespace syncml::content
