// The shared line reader of the contact and calendar formats.
#include "content/line_reader.h"

#include "content/text_codec.h"

namespace syncml::content {
namespace {

// A logical line, with the byte offset of its first physical line in the BOM-stripped text.
// ReadObjects uses the offset as the position of an error.
struct Line {
    std::string text;
    std::size_t offset;
};

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Accepts an unindented continuation of a base64 value: a non-empty line made only of base64
// alphabet characters. A property line such as "END:VCARD" contains ':', so it is never swallowed.
bool LooksBase64(std::string_view line) {
    if (line.empty()) return false;
    for (char c : line)
        if (!IsBase64Char(c)) return false;
    return true;
}

// The part of a logical line before its value separator (the first ':' that
// is not inside a quoted parameter value); npos when there is none.
std::size_t ValueColon(std::string_view line) {
    // A double quote toggles quoting, so the ':' in TZID="a:b" is skipped and the separator found
    // is the one after the closing quote.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i;
    }
    return std::string_view::npos;
}

bool HeadHas(std::string_view head, std::string_view what) {
    return Upper(head).find(what) != std::string::npos;
}

// Physical lines joined into logical ones.
std::vector<Line> LogicalLines(std::string_view text) {
    std::vector<Line> out;
    std::size_t pos = 0;
    bool qpOpen = false, base64Open = false;
    // Three kinds of continuation are tried in this order. First a quoted-printable soft break:
    // the trailing '=' is dropped and the next line is appended whole, even if it starts with a
    // space. Then a fold, where the leading space or tab is dropped. Then a bare base64 line while
    // the previous head announced base64. Outside a continuation, a blank line is skipped and also
    // ends a base64 value.
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t start = pos;
        pos = end;
        // CRLF is consumed as one line end. A lone CR or a lone LF also ends the line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (qpOpen && !out.empty()) {  // the previous line ended in a soft break
            out.back().text.pop_back();
            out.back().text.append(line);
        } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !out.empty()) {
            out.back().text.append(line.substr(1));
        } else if (base64Open && LooksBase64(line) && !out.empty()) {
            out.back().text.append(line);
        } else {
            if (line.empty()) {
                base64Open = false;
                continue;
            }
            out.push_back({std::string(line), start});
        }
        // The state for the next physical line is recomputed from the joined line so far. qpOpen
        // holds only while the line still ends in '=' and its head names QUOTED-PRINTABLE.
        // base64Open holds while the head names BASE64 or ENCODING=B. HeadHas upper-cases, so both
        // checks ignore case. A line without ':' has an empty head and opens neither.
        const std::string& last = out.back().text;
        const std::size_t colon = ValueColon(last);
        const std::string_view head = std::string_view(last).substr(0, colon == std::string::npos ? 0 : colon);
        qpOpen = !last.empty() && last.back() == '=' && HeadHas(head, "QUOTED-PRINTABLE");
        base64Open = HeadHas(head, "BASE64") || HeadHas(head, "ENCODING=B");
    }
    return out;
}

// Splits on commas outside double quotes and drops the quotes: a,"b,c" gives {a, b,c}. At least
// one value is always returned.
std::vector<std::string> SplitParamValues(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.push_back(std::move(cur)), cur.clear();
        else cur += c;
    }
    out.push_back(std::move(cur));
    return out;
}

void AddParam(Property& prop, std::string_view text) {
    const std::size_t eq = text.find('=');
    std::string name = Upper(eq == std::string_view::npos ? std::string_view() : text.substr(0, eq));
    std::string value(eq == std::string_view::npos ? text : text.substr(eq + 1));
    // The bare parameter "HOME" becomes TYPE=HOME, and "QUOTED-PRINTABLE" becomes
    // ENCODING=QUOTED-PRINTABLE.
    if (eq == std::string_view::npos) {  // a bare 2.1 parameter
        const std::string up = Upper(value);
        name = up == "QUOTED-PRINTABLE" || up == "BASE64" || up == "8BIT" || up == "7BIT" ? "ENCODING" : "TYPE";
    }
    std::vector<std::string> values = SplitParamValues(value);
    // TYPE, ENCODING and VALUE values are upper-cased here. Later exact comparisons, such as
    // "QUOTED-PRINTABLE", "B" and "DATE", then match whatever case the sender used.
    if (name == "TYPE")
        for (std::string& v : values) v = Upper(v);
    if (name == "ENCODING" || name == "VALUE")
        for (std::string& v : values) v = Upper(v);
    // A repeated parameter is folded into the first one: TYPE=HOME;TYPE=WORK yields one TYPE with
    // {HOME, WORK}.
    if (Param* existing = prop.FindParam(name)) {
        for (std::string& v : values) existing->values.push_back(std::move(v));
        return;
    }
    prop.params.push_back({std::move(name), std::move(values)});
}

// Name and parameters of a logical line, its value left raw in values[0].
bool ParseLine(const std::string& line, Property& prop) {
    const std::size_t colon = ValueColon(line);
    // A ':' at position 0 leaves no property name, so the line is not a property.
    if (colon == std::string::npos || colon == 0) return false;
    std::string headText = line.substr(0, colon);
    if (!IsValidUtf8(headText)) headText = ToUtf8(headText, "");  // names are never passed on as broken UTF-8
    const std::string_view head = headText;
    std::size_t semi = head.find(';');
    std::string_view name = head.substr(0, semi);
    // The text before the first '.' is the group: "item1.TEL" gives group item1 and name TEL.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        prop.group = std::string(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    if (name.empty()) return false;
    prop.name = Upper(name);
    while (semi != std::string_view::npos) {
        std::size_t next = semi + 1;
        bool quoted = false;
        // A ';' inside a quoted parameter value does not end the parameter. An empty parameter, as
        // in ";;", is skipped below.
        while (next < head.size() && (quoted || head[next] != ';')) {
            if (head[next] == '"') quoted = !quoted;
            ++next;
        }
        if (next > semi + 1) AddParam(prop, head.substr(semi + 1, next - semi - 1));
        semi = next < head.size() ? next : std::string_view::npos;
    }
    prop.values = {line.substr(colon + 1)};
    return true;
}

// Removes the transfer encoding of a raw value: quoted-printable, charset.
void DecodeTransfer(Property& prop) {
    // Called on each property as soon as it is read. It runs before DecodeValue, which waits for
    // the object's END.
    std::string& raw = prop.values[0];
    std::string charset;
    if (const Param* cs = prop.FindParam("CHARSET"); cs && !cs->values.empty()) charset = cs->values[0];
    const Param* enc = prop.FindParam("ENCODING");
    const std::string encoding = enc && !enc->values.empty() ? enc->values[0] : std::string();
    if (encoding == "QUOTED-PRINTABLE") {
        raw = QuotedPrintableDecode(raw);
        prop.RemoveParam("ENCODING");
    } else if (encoding == "BASE64" || encoding == "B") {
        raw = Base64Only(raw);
        prop.SetParam("ENCODING", "B");
        return;
    } else if (enc) {
        prop.RemoveParam("ENCODING");  // 8BIT, 7BIT or unknown: the bytes are the text (ENCODING=B marks binary)
    }
    // Every value that is not binary is converted to UTF-8 from its named charset. After that,
    // CHARSET no longer applies and is removed.
    raw = ToUtf8(raw, charset);
    prop.RemoveParam("CHARSET");
}

// Splits a raw value on unescaped separators and removes the escaping of dialect.
void DecodeValue(Property& prop, Dialect dialect) {
    if (prop.FindParam("ENCODING")) return;  // binary: kept as base64 text
    const std::string raw = std::move(prop.values[0]);
    prop.values.clear();
    const bool text = IsTextProperty(prop.name) || prop.name.rfind("X-", 0) == 0;
    // In the 3.0 dialect, list properties split on ',', so CATEGORIES:a,b gives {a, b}. All other
    // properties split on ';', so N:Doe;John gives {Doe, John}.
    const char separator = IsListProperty(prop.name) && dialect == Dialect::k30 ? ',' : ';';
    std::string cur;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            const char n = raw[i + 1];
            // "\;" and an escaped separator always yield the bare character. "\," and "\\" are
            // unescaped only in 3.0 text properties. Any other backslash pair is kept as it
            // stands.
            if (n == separator || n == ';' || (dialect == Dialect::k30 && text && (n == ',' || n == '\\'))) {
                cur += n;
                ++i;
                continue;
            }
            if (dialect == Dialect::k30 && (n == 'n' || n == 'N')) {
                cur += '\n';
                ++i;
                continue;
            }
        }
        if (c == separator) {
            prop.values.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // line breaks as "\n"
        cur += c;
    }
    // The final component is always pushed, so an empty value gives one empty string.
    prop.values.push_back(std::move(cur));
}

void DecodeTree(Component& comp, Dialect dialect) {
    for (Property& p : comp.props) DecodeValue(p, dialect);
    for (Component& c : comp.children) DecodeTree(c, dialect);
}

}  // namespace

Dialect DialectOfVersion(std::string_view version) {
    // Only "2.1" and "1.0" give the 2.1 family. Any other value is read with the 3.0 escaping.
    return version == "2.1" || version == "1.0" ? Dialect::k21 : Dialect::k30;
}

ReadResult ReadObjects(std::string_view text) {
    ReadResult result;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Holds pointers to the open components. They stay valid because only the innermost open
    // component's children vector grows, and no element of that vector is on the stack when it
    // grows.
    std::vector<Component*> stack;
    std::size_t lastOffset = 0;
    for (Line& line : LogicalLines(text)) {
        lastOffset = line.offset;
        Property prop;
        if (!ParseLine(line.text, prop)) {
            // Lines that are not properties are counted only inside an object. Outside one they
            // are ignored.
            if (!stack.empty()) ++result.skippedLines;
            continue;
        }
        if (prop.name == "BEGIN") {
            // The depth is checked before pushing, so with kMaxDepth 8 the ninth nested BEGIN
            // fails. The top-level object being read is dropped, and objects completed before it
            // are kept.
            if (static_cast<int>(stack.size()) >= kMaxDepth) {
                result.error = Error(ErrorCode::kTooDeep, "components nested too deep", line.offset);
                result.objects.pop_back();
                return result;
            }
            // The name is upper-cased and trailing spaces are trimmed, so "begin:vcard " matches a
            // later "END:VCARD".
            Component comp{Upper(prop.values[0]), {}, {}};
            while (!comp.name.empty() && comp.name.back() == ' ') comp.name.pop_back();
            if (stack.empty()) {
                result.objects.push_back(std::move(comp));
                stack.push_back(&result.objects.back());
            } else {
                stack.back()->children.push_back(std::move(comp));
                stack.push_back(&stack.back()->children.back());
            }
            continue;
        }
        if (stack.empty()) continue;  // text between objects
        if (prop.name == "END") {
            std::string name = Upper(prop.values[0]);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (name != stack.back()->name) {
                result.error = Error(ErrorCode::kMalformed, "END of " + name + " inside " + stack.back()->name,
                                     line.offset);
                result.objects.pop_back();
                return result;
            }
            stack.pop_back();
            if (stack.empty()) {
                Component& done = result.objects.back();
                // Values are unescaped only once the whole object has been read, because the
                // dialect comes from the top-level VERSION, which may appear anywhere in it.
                // Children use the top-level object's dialect.
                DecodeTree(done, DialectOfVersion(done.Get("VERSION")));
            }
            continue;
        }
        DecodeTransfer(prop);
        stack.back()->props.push_back(std::move(prop));
    }
    if (!stack.empty()) {
        // The open object is dropped. The error is placed at the offset of the last logical line.
        result.error = Error(ErrorCode::kTruncated, "no END of " + stack.front()->name, lastOffset);
        result.objects.pop_back();
    } else if (result.objects.empty()) {
        // Text holding no BEGIN at all is reported as malformed at offset 0.
        result.error = Error(ErrorCode::kMalformed, "no BEGIN line", 0);
    }
    return result;
}

}  // namespace syncml::content
