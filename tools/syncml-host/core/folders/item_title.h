// What a person calls an item: a contact's formatted name (FN, else N as
// "Given Family"), an event's or task's SUMMARY. Used to name the file of an
// item that comes from the phone, so that "Anna Berg.vcf" holds Anna Berg.
#pragma once

#include <string>
#include <string_view>

namespace syncml::host {

// The title of a vCard/vCalendar/iCalendar item, or "" when it has none (or
// is not such text). Only the first kMaxTitleScan bytes are looked at.
std::string ItemTitle(std::string_view content);

constexpr std::size_t kMaxTitleScan = 64 * 1024;

}  // namespace syncml::host
