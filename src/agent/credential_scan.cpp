// Finding the data of every credential in a message's XML text for the
// diagnostic dumps: the markup is read tag by tag (attributes, name space
// prefixes, white space before '>', comments and CDATA sections), so that no
// spelling of <Cred> or <Data> lets a secret through.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/diagnostic_files.h"
#include "model/scanner.h"

namespace syncml::agent {

namespace {

using Span = std::pair<std::size_t, std::size_t>;  // [begin, end) within the text

// One piece of markup starting at a '<'.
struct Markup {
    std::size_t end = 0;     // just past its closing '>' (or the end of the text)
    bool element = false;    // a start or end tag (not a comment, CDATA section, ...)
    bool closing = false;    // </name>
    bool empty = false;      // <name/>
    std::string_view local;  // the name without a name space prefix
};

std::size_t PastOrEnd(std::string_view text, std::size_t from, std::string_view stop) {
    const std::size_t at = text.find(stop, from);
    return at == std::string_view::npos ? text.size() : at + stop.size();
}

Markup ReadMarkup(std::string_view text, std::size_t at) {
    Markup m;
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, 4) == "<!--") {
        m.end = PastOrEnd(text, at + 4, "-->");
        return m;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
        m.end = PastOrEnd(text, at + 9, "]]>");
        return m;
    }
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
        m.end = PastOrEnd(text, at + 2, ">");
        return m;
    }
    std::size_t i = at + 1;
    m.closing = i < text.size() && text[i] == '/';
    if (m.closing) ++i;
    const std::size_t name = i;
    while (i < text.size() && !model::IsXmlSpace(text[i]) && text[i] != '>' && text[i] != '/') ++i;
    std::string_view qualified = text.substr(name, i - name);
    const std::size_t colon = qualified.rfind(':');
    m.local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    m.element = !m.local.empty();
    // Attributes: a '>' inside a quoted value does not end the tag.
    const std::size_t gt = model::TagEnd(text, i);
    if (gt == std::string_view::npos) {
        m.end = text.size();
        return m;
    }
    m.empty = !m.closing && gt > at && text[gt - 1] == '/';
    m.end = gt + 1;
    return m;
}

// The content of every Data element inside a Cred element. An unterminated
// Data runs to the end of its Cred, or of the text.
std::vector<Span> CredentialData(std::string_view text) {
    std::vector<Span> spans;
    bool inCred = false;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const Markup m = ReadMarkup(text, at);
        at = m.end;
        if (!m.element) continue;
        if (m.local == "Cred" && !m.empty) {
            inCred = !m.closing;
            continue;
        }
        if (!inCred || m.closing || m.empty || m.local != "Data") continue;
        const std::size_t begin = m.end;
        std::size_t end = text.size();
        int depth = 0;
        for (std::size_t p = text.find('<', begin); p != std::string_view::npos; p = text.find('<', p)) {
            const Markup inner = ReadMarkup(text, p);
            if (inner.element && inner.local == "Cred" && inner.closing) {
                end = p;
                break;
            }
            if (inner.element && inner.local == "Data" && !inner.empty) {
                if (!inner.closing) {
                    ++depth;
                } else if (depth-- == 0) {
                    end = p;
                    break;
                }
            }
            p = inner.end;
        }
        spans.emplace_back(begin, end);
        at = end;
    }
    return spans;
}

}  // namespace

std::string RedactCredentials(const std::string& xml) {
    std::string out;
    std::size_t copied = 0;
    for (const auto& [begin, end] : CredentialData(xml)) {
        out.append(xml, copied, begin - copied);
        out += kRedacted;
        copied = end;
    }
    out.append(xml, copied, std::string::npos);
    return out;
}

std::vector<std::string> CredentialSecrets(const std::string& xml) {
    std::vector<std::string> secrets;
    for (const auto& [begin, end] : CredentialData(xml)) {
        std::string_view data = std::string_view(xml).substr(begin, end - begin);
        if (data.empty()) continue;
        secrets.emplace_back(data);
        // The bytes inside white space and a CDATA section, as a binary copy holds them.
        while (!data.empty() && model::IsXmlSpace(data.front())) data.remove_prefix(1);
        while (!data.empty() && model::IsXmlSpace(data.back())) data.remove_suffix(1);
        if (data.size() >= 12 && data.substr(0, 9) == "<![CDATA[" && data.substr(data.size() - 3) == "]]>")
            data = data.substr(9, data.size() - 12);
        if (!data.empty() && data.size() != end - begin) secrets.emplace_back(data);
    }
    return secrets;
}

}  // namespace syncml::agent
