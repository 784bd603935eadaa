// Folder scanning.
#include "core/folders/folder_scan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "core/folders/safe_name.h"
#include "core/folders/file_split.h"
#include "core/folders/item_form.h"

namespace syncml::host {
namespace {

// A file's modification time is trusted to tell a change only when it lies
// this far before the scan: file systems keep times in ticks of up to two
// seconds, and a change within the tick of the last read would not show.
constexpr std::int64_t kStampMargin = 2'000'000'000;

std::int64_t NowNs() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

std::int64_t TrustedStampNs() {
    return NowNs() - kStampMargin - 1'000'000'000;
}

namespace {

bool HasExtension(const std::string& name, const char* extension) {
    std::string ext(extension);
    if (ext.empty()) return true;
    if (name.size() <= ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

// A file of several items becomes one file per item, each scanned as new.
bool SplitInto(const std::filesystem::path& folder, const DatastoreInfo& datastore, const ScannedFile& file,
               FolderScan& scan) {
    SplitResult split;
    const bool done = SplitSeveral(folder, datastore, file.name, file.content, split);
    if (!split.note.empty()) scan.notes.push_back(std::move(split.note));
    for (std::size_t i = 0; i < split.files.size(); ++i) {
        ScannedFile part;
        part.name = split.files[i];
        part.content = ToPhoneForm(datastore, std::move(split.contents[i]));
        part.hash = HashContent(ItemContentView(datastore, part.content));
        scan.files.push_back(std::move(part));
    }
    return done;
}

}  // namespace

ContentHash FileContentHash(const DatastoreInfo& datastore, std::string_view content) {
    if (HasFields(datastore)) return HashContent(ItemContentView(datastore, ToPhoneForm(datastore, std::string(content))));
    return HashContent(ItemContentView(datastore, content));
}

std::filesystem::path DatastoreFolder(const std::filesystem::path& dataDir, const DatastoreInfo& datastore) {
    return dataDir / datastore.name;
}

bool ScanFolder(const std::filesystem::path& folder, const DatastoreInfo& datastore, FolderScan& scan,
                std::string& error, const KnownFiles* known) {
    scan = {};
    const std::int64_t trustedBefore = NowNs() - kStampMargin;
    std::error_code ec;
    auto status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() != std::filesystem::file_type::directory) {
        error = folder.string() + " is not a folder";
        return false;
    }
    // One descriptor for the folder: each file is looked at and read relative to it.
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        error = "cannot list " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    const int dir = ::dirfd(listing);
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) {
                error = "cannot list " + folder.string() + ": " + std::strerror(errno);
                ::closedir(listing);
                return false;
            }
            break;
        }
        const std::string name = entry->d_name;
        if (!IsPlainFileName(name) || !HasExtension(name, datastore.scanExtension)) continue;
        // One lstat per file gives its type (a link is never followed), size
        // and time; a file gone since the listing is passed over.
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode)) {
            if (S_ISLNK(st.st_mode)) scan.skipped.push_back({name, "symbolic link, not followed"});
            continue;
        }
        ScannedFile file;
        file.name = name;
        const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        file.mtimeNs = mtime != 0 && mtime <= trustedBefore ? mtime : 0;
        if (known != nullptr && file.mtimeNs != 0) {
            const auto k = known->find(name);
            if (k != known->end() && k->second.mtimeNs == mtime && k->second.size == static_cast<std::uint64_t>(st.st_size)) {
                file.hash = k->second.hash;  // unchanged since it was last read
                scan.files.push_back(std::move(file));
                continue;
            }
        }
        std::string why;
        if (!ReadFileIn(dir, folder, name, file.content, why)) {
            scan.skipped.push_back({name, why});
            continue;
        }
        if (file.content.empty()) {
            scan.skipped.push_back({name, "empty file"});
            continue;
        }
        if (SplitInto(folder, datastore, file, scan)) continue;
        file.content = ToPhoneForm(datastore, std::move(file.content));
        file.hash = HashContent(ItemContentView(datastore, file.content));
        scan.files.push_back(std::move(file));
    }
    ::closedir(listing);
    std::sort(scan.files.begin(), scan.files.end(),
              [](const ScannedFile& a, const ScannedFile& b) { return a.name < b.name; });
    // A file made by a split may also have been listed.
    scan.files.erase(std::unique(scan.files.begin(), scan.files.end(),
                                 [](const ScannedFile& a, const ScannedFile& b) { return a.name == b.name; }),
                     scan.files.end());
    return true;
}

}  // namespace syncml::host
