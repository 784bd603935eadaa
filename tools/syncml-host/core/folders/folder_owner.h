// Without --per-phone a data folder belongs to one phone: the first phone
// served on it is noted in "<data folder>/.syncml-host/phone", and serve
// refuses any other (its anchors and the folder's would otherwise break the
// first phone's next sync). Several phones share a top folder only through
// --per-phone, which gives each a folder of its own.
#pragma once

#include <filesystem>
#include <string>

namespace syncml::host {

// "<data folder>/.syncml-host/phone".
std::filesystem::path FolderOwnerPath(const std::filesystem::path& dataDir);

enum class FolderClaim { Yours, Others, Failed };

// Yours: the folder has no phone yet (`phone` is noted now) or is `phone`'s.
// Others: it belongs to `owner`. Failed: the note cannot be read or written
// (`owner` holds why).
FolderClaim ClaimFolder(const std::filesystem::path& dataDir, const std::string& phone, std::string& owner);

}  // namespace syncml::host
