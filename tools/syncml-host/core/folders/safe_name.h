// File names the host tool makes for items that come from the phone: built
// from the phone's identifier but never able to leave the datastore's folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace syncml::host {

// True for a bare name of a file directly inside a folder: not empty, at most
// 255 bytes, no '/', no zero or other control byte, not "." or "..", and not
// hidden (the tool keeps its own files hidden).
bool IsPlainFileName(std::string_view name);

// A file-name stem made from an identifier: letters, digits, '-' and '_' are
// kept, every other byte becomes '_', at most 64 bytes; "item" when nothing
// usable is left. The result never contains a separator or starts with '.'.
std::string SafeStem(std::string_view uid);

// A name for a new file in `folder`: SafeStem(uid) + extension, with "-2",
// "-3", ... added while the name exists in the folder or is in `taken`. The
// result is added to `taken` and always satisfies IsPlainFileName.
std::string NewFileName(const std::filesystem::path& folder, std::string_view uid, std::string_view extension,
                        std::unordered_set<std::string>& taken);

}  // namespace syncml::host
