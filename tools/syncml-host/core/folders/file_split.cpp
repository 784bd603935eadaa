// Splitting a folder file of several items into one file per item.
#include "core/folders/file_split.h"

#include <unordered_set>

#include "content/item.h"
#include "core/folders/content.h"
#include "core/folders/item_form.h"
#include "core/folders/item_title.h"
#include "core/folders/safe_name.h"

namespace syncml::host {

bool SplitSeveral(const std::filesystem::path& folder, const DatastoreInfo& datastore, const std::string& name,
                  const std::string& bytes, SplitResult& result) {
    // Cleared first, so a false return for a one-item or non-card file leaves the note empty.
    result = {};
    if (!HasFields(datastore)) return false;
    // Cheap test first: one BEGIN of a top-level object means one item.
    const char* begin = datastore.kind == DatastoreKind::Contacts ? "BEGIN:VCARD" : "BEGIN:V";
    // find equals rfind only when the marker occurs at most once; for calendars "BEGIN:V" also
    // matches the nested object (VCALENDAR and VEVENT make two), so a one-event file passes here
    // and SplitFile's count decides.
    if (bytes.find(begin) == bytes.rfind(begin)) return false;
    content::FileItems items = content::SplitFile(bytes, std::string(datastore.name) + "/" + name);
    if (items.items.size() < 2 || items.error.code != ErrorCode::kNone) return false;

    std::unordered_set<std::string> taken;
    std::string error;
    for (std::size_t i = 0; i < items.items.size(); ++i) {
        // The stem falls back from SplitFile's name to ItemTitle to the original's stem, so
        // "all.vcf" gives "all".
        std::string stem = items.names[i].empty() ? ItemTitle(items.items[i]) : items.names[i];
        if (stem.empty()) stem = std::filesystem::path(name).stem().string();
        std::string file = NewFileName(folder, stem, datastore.newExtension, taken);
        if (!WriteFileAtomically(folder / file, items.items[i], error)) {
            // The original is not yet renamed, so removing the files written so far leaves the
            // folder as it was.
            for (const auto& done : result.files) std::filesystem::remove(folder / done);
            result = {};
            result.note = name + " holds " + std::to_string(items.items.size()) + " items and could not be split: " + error;
            return false;
        }
        result.files.push_back(std::move(file));
        result.contents.push_back(std::move(items.items[i]));
    }
    std::error_code ec;
    // The original is renamed only after every item is written, so a failure here can still be
    // undone by removing the new files.
    std::filesystem::rename(folder / name, folder / (name + ".split"), ec);
    if (ec) {
        for (const auto& done : result.files) std::filesystem::remove(folder / done);
        result = {};
        result.note = name + " holds several items and could not be split: " + ec.message();
        return false;
    }
    result.note = name + " held " + std::to_string(result.files.size()) + " items: each is now a file of its own; "
                  "the original is kept as " + name + ".split";
    return true;
}

}  // namespace syncml::host
