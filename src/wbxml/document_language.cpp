// The language of an XML document to encode.
#include "wbxml/document_language.h"

#include <utility>

#include "wbxml/wbxml_format.h"

namespace syncml::wbxml {

// The trailing "<" means the version must be followed directly by the closing tag, so "1.10" or "
// 1.1 " gives none.
std::optional<Language> PeekDevInfVersion(const uint8_t* xml, size_t size, size_t pos) {
    while (pos < size && IsXmlSpace(xml[pos])) ++pos;
    constexpr std::string_view kOpen = "<VerDTD>";
    if (!StartsWith(xml, size, pos, kOpen)) return std::nullopt;
    pos += kOpen.size();
    if (StartsWith(xml, size, pos, "1.0<")) return Language::DevInf10;
    if (StartsWith(xml, size, pos, "1.1<")) return Language::DevInf11;
    if (StartsWith(xml, size, pos, "1.2<")) return Language::DevInf12;
    return std::nullopt;
}

std::optional<Language> DetectLanguage(const uint8_t* xml, size_t size, std::string_view fpi,
                                       const StartTag& root) {
    const std::pair<std::string_view, Language> fpis[] = {
        {kFpiSyncML10, Language::SyncML10}, {kFpiDevInf10, Language::DevInf10},
        {kFpiSyncML11, Language::SyncML11}, {kFpiSyncML12, Language::SyncML12},
        {kFpiDevInf11, Language::DevInf11}, {kFpiDevInf12, Language::DevInf12},
        {kFpiMetInf11, Language::MetInf11}, {kFpiMetInf12, Language::MetInf12},
    };
    // Only an exact, case-sensitive match with a known public identifier settles the language; any
    // other identifier falls through to the root tag.
    for (const auto& [text, language] : fpis) {
        if (fpi == text) return language;
    }
    // Namespaces compare without regard to case, so "SYNCML:SYNCML1.1" also counts.
    if (EqualsNoCase(root.xmlns, "syncml:syncml1.0")) return Language::SyncML10;
    if (EqualsNoCase(root.xmlns, "syncml:syncml1.1")) return Language::SyncML11;
    if (EqualsNoCase(root.xmlns, "syncml:syncml1.2")) return Language::SyncML12;
    if (EqualsNoCase(root.xmlns, "syncml:devinf") || (root.xmlns.empty() && root.name == "DevInf")) {
        const std::optional<Language> devinf = PeekDevInfVersion(xml, size, root.end);
        // A DevInf root whose first child is not a known VerDTD is taken as DevInf 1.2.
        return devinf.value_or(Language::DevInf12);
    }
    if (EqualsNoCase(root.xmlns, "syncml:metinf") || (root.xmlns.empty() && root.name == "MetInf")) {
        return Language::MetInf12;
    }
    if (root.name == "SyncML") {
        // FindBytes returns size when nothing is found. Here it finds the first VerDTD anywhere
        // after the root tag: "1.0" gives SyncML10, "1.1" gives SyncML11, anything else, or no
        // VerDTD at all, gives SyncML12.
        const size_t other = FindBytes(xml, size, root.end, "<VerDTD>");
        if (other != size && other == FindBytes(xml, size, root.end, "<VerDTD>1.0<")) return Language::SyncML10;
        const size_t verDtd = FindBytes(xml, size, root.end, "<VerDTD>1.1<");
        return verDtd != size && verDtd == other ? Language::SyncML11 : Language::SyncML12;
    }
    return std::nullopt;
}

bool SkipMisc(const uint8_t* xml, size_t size, size_t& pos) {
    for (;;) {
        while (pos < size && IsXmlSpace(xml[pos])) ++pos;
        if (!StartsWith(xml, size, pos, "<!--")) return true;
        // The search starts after "<!--", so "<!-->" does not count as a closed comment.
        const size_t close = FindBytes(xml, size, pos + 4, "-->");
        // pos is left at the unclosed "<!--".
        if (close == size) return false;
        pos = close + 3;
    }
}

}  // namespace syncml::wbxml
