// Writing the phone's items in the PC's form and pairing them by field.
#include "core/folders/phone_items.h"

#include "core/folders/folder_scan.h"
#include "core/folders/item_form.h"

namespace syncml::host {

bool PcFormFor(const DatastoreInfo& datastore, const std::string& name, std::string_view phoneContent,
               const std::string* pcCopy, bool newUid, std::string& bytes, WrittenHashes& written) {
    bytes = ToPcForm(datastore, phoneContent, pcCopy, std::string(datastore.name) + "/" + name, newUid);
    // The hash is noted even when false is returned, so an unchanged file is still recorded as
    // written by this session.
    written[name] = FileContentHash(datastore, bytes);
    return pcCopy == nullptr || bytes != *pcCopy;
}

bool FileWasWrittenAs(const DatastoreInfo& datastore, std::string_view bytes, const ContentHash& hash) {
    return HashContent(ItemContentView(datastore, bytes)) == hash;
}

std::optional<std::string> FieldMatcher::Take(std::string_view item) {
    const std::string key = FieldKey(datastore_, item);
    // An item without a key returns before the folder is read, so such items never cause the files
    // to be read.
    if (key.empty()) return std::nullopt;
    // Files are read and indexed once, on the first keyed Take; files passed to Add after that are
    // never indexed.
    if (!read_) {
        read_ = true;
        for (const auto& file : files_) {
            std::string bytes, ignored;
            if (!ReadWholeFile(folder_ / file, bytes, ignored)) continue;
            std::string fileKey = FieldKey(datastore_, bytes);
            // Unreadable files and files without a key are left out; files sharing a key are all
            // kept in the multimap.
            if (!fileKey.empty()) byKey_.emplace(std::move(fileKey), file);
        }
    }
    const auto it = byKey_.find(key);
    if (it == byKey_.end()) return std::nullopt;
    std::string file = it->second;
    // Erasing pairs each file with at most one item; with duplicate keys, the next Take for that
    // key gets another file.
    byKey_.erase(it);
    return file;
}

}  // namespace syncml::host
