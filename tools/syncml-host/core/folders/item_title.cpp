// Finding an item's title in its text.
#include "core/folders/item_title.h"

#include <cctype>

namespace syncml::host {
namespace {

// Case-insensitive only on the name side: want must already be upper case, so "fn" and "Fn" both
// match "FN".
bool NameIs(std::string_view name, std::string_view want) {
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != want[i]) return false;
    }
    return true;
}

// "Family;Given;Middle;Prefix;Suffix" -> "Given Family".
std::string FromStructuredName(std::string_view value) {
    // Example: "Berg;Anna;;;" gives family "Berg" and given "Anna", hence "Anna Berg"; "Berg" has
    // no ';' and gives "Berg"; ";Anna" gives "Anna" with no space.
    const auto semi = value.find(';');
    const std::string_view family = value.substr(0, semi);
    std::string_view given;
    if (semi != std::string_view::npos) {
        given = value.substr(semi + 1);
        given = given.substr(0, given.find(';'));
    }
    std::string out(given);
    if (!out.empty() && !family.empty()) out += ' ';
    out += family;
    return out;
}

}  // namespace

std::string ItemTitle(std::string_view content) {
    content = content.substr(0, kMaxTitleScan);
    std::string fn, n, summary;
    while (!content.empty()) {
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        // Strips the CR of a CRLF line end so values do not end in '\r'.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view head = line.substr(0, colon);
        // Parameters follow the name after ';': "FN;CHARSET=UTF-8:Anna Berg" gives name FN and
        // value "Anna Berg".
        const std::string_view name = head.substr(0, head.find(';'));
        const std::string_view value = line.substr(colon + 1);
        // Only the first occurrence of each property is kept.
        if (fn.empty() && NameIs(name, "FN")) fn = value;
        else if (n.empty() && NameIs(name, "N")) n = FromStructuredName(value);
        else if (summary.empty() && NameIs(name, "SUMMARY")) summary = value;
    }
    // FN wins over N, and N over SUMMARY, whatever their order in the text.
    if (!fn.empty()) return fn;
    if (!n.empty()) return n;
    return summary;
}

}  // namespace syncml::host
