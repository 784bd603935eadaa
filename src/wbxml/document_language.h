// Which language an XML document to encode is in: from its DOCTYPE, its root's namespace or
// name, and the VerDTD its root starts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wbxml/code_pages.h"
#include "wbxml/xml_lexer.h"

namespace syncml::wbxml {

// The DevInf language of the version named by the first child <VerDTD> right after a start tag
// ending at pos; none when there is no such VerDTD or it names no known version.
std::optional<Language> PeekDevInfVersion(const uint8_t* xml, size_t size, size_t pos);

// The language of a document whose root start tag is root: the DOCTYPE's public identifier fpi
// first, then the root's namespace, then its name (with the version its VerDTD gives). None
// for anything else.
std::optional<Language> DetectLanguage(const uint8_t* xml, size_t size, std::string_view fpi, const StartTag& root);

// Skips white space and comments from pos; false when a comment is not closed.
bool SkipMisc(const uint8_t* xml, size_t size, size_t& pos);

}  // namespace syncml::wbxml
