// The shared line writer of the contact and calendar formats.
#include "content/line_writer.h"

#include "content/text_codec.h"

namespace syncml::content {
namespace {

// The limit counts octets before the CRLF, including the leading space of a continuation line.
constexpr std::size_t kFold = 75;

// Appends a logical line folded at 75 octets, never splitting a UTF-8 sequence.
void AppendFolded(std::string_view line, std::string& out) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(line[i]);
        // The length of a character comes from its lead byte. A sequence cut short at the end of
        // the line is clamped to the bytes that remain.
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        len = std::min(len, line.size() - i);
        // A continuation line starts with a space that counts toward its width. A 100-byte ASCII
        // line is written as 75 bytes, then a line of a space plus 25.
        if (width + len > kFold) {
            out += "\r\n ";
            width = 1;
        }
        out.append(line.substr(i, len));
        width += len;
        i += len;
    }
    out += "\r\n";
}

std::string Escape(std::string_view value, const std::string& name, Dialect dialect, char separator) {
    const bool text = IsTextProperty(name) || name.rfind("X-", 0) == 0;
    std::string out;
    for (char c : value) {
        // Mirrors DecodeValue: ';' and the property's separator are always escaped. In 3.0, line
        // breaks are escaped, and ',' and '\' are escaped in text properties.
        if (c == separator || c == ';') {
            out += '\\';
            out += c;
        } else if (dialect == Dialect::k30 && c == '\n') {
            out += "\\n";
        } else if (dialect == Dialect::k30 && text && (c == ',' || c == '\\')) {
            out += '\\';
            out += c;
        } else if (dialect == Dialect::k21 && c == '\n') {
            out += "\r\n";  // carried by quoted-printable
        } else if (c == '\r') {
            continue;  // a line break is "\n" in the model; a lone CR would end the line
        } else {
            out += c;
        }
    }
    return out;
}

// A parameter value, quoted where it holds a separator.
void AppendParamValue(std::string_view v, std::string& out) {
    // A value containing ':', ';' or ',' is quoted so the reader's ValueColon and parameter
    // splitting skip it.
    const bool quote = v.find_first_of(":;,") != std::string_view::npos;
    if (quote) out += '"';
    out.append(v);
    if (quote) out += '"';
}

void WriteProperty(const Property& prop, const WriteOptions& o, std::string& out) {
    std::string head;
    if (!prop.group.empty()) head = prop.group + ".";
    head += prop.name;
    const bool binary = prop.FindParam("ENCODING") != nullptr;
    for (const Param& p : prop.params) {
        if (p.name == "ENCODING") continue;
        // With bareTypes, TYPE=HOME,WORK is written as ";HOME;WORK". The reader's AddParam turns
        // each bare value back into TYPE.
        if (p.name == "TYPE" && o.bareTypes) {
            for (const std::string& v : p.values) {
                head += ';';
                head += v;
            }
            continue;
        }
        head += ';';
        head += p.name;
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            std::string v = p.values[i];
            if (p.name == "TYPE" && o.lowerTypes)
                for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            head += i ? ',' : '=';
            AppendParamValue(v, head);
        }
    }
    // Any ENCODING parameter marks the value as binary and is written last in the dialect's
    // spelling. In 2.1 the data follows on lines of 72 characters, each indented by a space, and a
    // blank line ends it. That blank line is what ends base64Open in the reader.
    if (binary) {
        head += o.dialect == Dialect::k21 ? ";ENCODING=BASE64" : ";ENCODING=b";
        if (o.dialect == Dialect::k21) {
            out += head + ":\r\n";
            const std::string& data = prop.Value();
            for (std::size_t i = 0; i < data.size(); i += 72) {
                out += ' ';
                out.append(data, i, 72);
                out += "\r\n";
            }
            out += "\r\n";
        } else {
            AppendFolded(head + ":" + prop.Value(), out);
        }
        return;
    }
    const char separator = IsListProperty(prop.name) && o.dialect == Dialect::k30 ? ',' : ';';
    std::string value;
    for (std::size_t i = 0; i < prop.values.size(); ++i) {
        if (i) value += separator;
        value += Escape(prop.values[i], prop.name, o.dialect, separator);
    }
    // 2.1 has no escape for line breaks or non-ASCII bytes, so such values are written as
    // quoted-printable. CHARSET=UTF-8 is added only when the value is not ASCII. Line length is
    // left to QuotedPrintableEncode instead of AppendFolded.
    if (o.dialect == Dialect::k21 && (!IsAscii(value) || value.find('\n') != std::string::npos)) {
        if (!IsAscii(value)) head += ";CHARSET=UTF-8";
        head += ";ENCODING=QUOTED-PRINTABLE:";
        out += head + QuotedPrintableEncode(value, head.size()) + "\r\n";
        return;
    }
    AppendFolded(head + ":" + value, out);
}

}  // namespace

void WriteObject(const Component& object, const WriteOptions& options, std::string& out) {
    out += "BEGIN:" + object.name + "\r\n";
    // Properties come before child components, recursively.
    for (const Property& p : object.props) WriteProperty(p, options, out);
    for (const Component& c : object.children) WriteObject(c, options, out);
    out += "END:" + object.name + "\r\n";
}

std::string WriteObject(const Component& object, const WriteOptions& options) {
    std::string out;
    WriteObject(object, options, out);
    return out;
}

}  // namespace syncml::content
