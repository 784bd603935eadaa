// Tag tables of the SyncML, MetInf and DevInf code pages: token -> name and name -> token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace syncml::wbxml {

// A document language: which tag tables, public id and root the document uses. SyncML and
// DevInf 1.0 use the 1.1 tables (1.1 only added tokens).
enum class Language : uint8_t { SyncML11, SyncML12, DevInf11, DevInf12, MetInf11, MetInf12, SyncML10, DevInf10 };

// The tag set a language uses. MetInf documents share the SyncML tables (their elements live on
// page 1 there), so only four sets exist.
enum class TagSet : uint8_t { SyncML11, SyncML12, DevInf11, DevInf12 };

TagSet TagSetOf(Language language);
bool IsSyncML(Language language);
bool IsDevInf(Language language);
uint32_t PublicIdOf(Language language);          // kPublicIdLiteral for MetInf 1.1
std::string_view FpiOf(Language language);

// Number of code pages of a tag set (2 for SyncML, 1 for DevInf).
uint8_t PageCount(TagSet set);

// Name of a token on a page, or an empty view when the token is not assigned there.
std::string_view TagName(TagSet set, uint8_t page, uint8_t token);

struct TagCode {
    uint8_t page;
    uint8_t token;
};

// Looks an element name up on every page of the set. False when the name has no token.
bool FindTag(TagSet set, std::string_view name, TagCode& code);

}  // namespace syncml::wbxml
