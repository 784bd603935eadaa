// The phone a data folder belongs to.
#include "core/folders/folder_owner.h"

#include <system_error>

#include "core/folders/content.h"
#include "core/folders/folder_index.h"

namespace syncml::host {
namespace {

// A phone address is short; a longer note is not one of ours.
constexpr std::uintmax_t kMaxOwnerNote = 4096;

}  // namespace

std::filesystem::path FolderOwnerPath(const std::filesystem::path& dataDir) {
    return dataDir / ".syncml-host" / "phone";
}

// The note is read and compared when its size can be taken; on any error from file_size, not only
// a missing file, `phone` is written as the new owner.
FolderClaim ClaimFolder(const std::filesystem::path& dataDir, const std::string& phone, std::string& owner) {
    const std::filesystem::path path = FolderOwnerPath(dataDir);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) {
        std::string text, error;
        // The size is checked before reading, so a note over 4096 bytes fails at once.
        if (size > kMaxOwnerNote || !ReadWholeFile(path, text, error)) {
            owner = "cannot read " + path.string() + (error.empty() ? "" : ": " + error);
            return FolderClaim::Failed;
        }
        // One trailing newline is dropped, matching the one written below, before decoding.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!PercentDecode(text, owner)) {
            owner = path.string() + " is damaged";
            return FolderClaim::Failed;
        }
        // The decoded name must equal `phone` exactly; any difference means another phone.
        return owner == phone ? FolderClaim::Yours : FolderClaim::Others;
    }
    std::string note;
    PercentEncodeTo(note, phone);
    note += '\n';
    std::string error;
    // The parent folder is created first, then the note is written in one step.
    if (!MakePrivateFolders(path.parent_path(), ec) || !WriteFileAtomically(path, note, error)) {
        owner = "cannot write " + path.string() + ": " + (ec ? ec.message() : error);
        return FolderClaim::Failed;
    }
    owner = phone;
    return FolderClaim::Yours;
}

}  // namespace syncml::host
