// Writing a session's result back to the datastore folder and its index.
#include "core/folders/folder_sync.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/backup/session_backup.h"
#include "core/folders/file_batch.h"
#include "core/folders/item_form.h"
#include "core/folders/item_title.h"
#include "core/folders/phone_items.h"
#include "core/folders/safe_name.h"
#include "core/folders/store_items.h"
#include "syncml/store.h"

namespace syncml::host {
namespace {

std::atomic<bool> g_allowMassDelete{false};

std::string Stem(const std::string& file) {
    return std::filesystem::path(file).stem().string();
}

// The state of one FinishSession run: the links made so far and the names taken.
class Finisher {
public:
    Finisher(const SessionPlan& plan, FinishReport& report)
        : plan_(plan), report_(report), batch_(plan.folder, TrustedStampNs()) {
        taken_.reserve(plan.files.size() + plan.indexedFiles.size());
        linked_.reserve(plan.files.size());
        planned_.reserve(plan.items.size());
        for (const auto& f : plan.files) taken_.insert(f.name);
        for (const auto& name : plan.indexedFiles) taken_.insert(name);
        for (const auto& p : plan.items) planned_.insert(p.file);
    }

    bool FileStillIs(const std::string& name, const ContentHash& hash) const {
        std::string content, ignored;
        if (!ReadWholeFile(plan_.folder / name, content, ignored)) return false;
        return FileContentHash(*plan_.datastore, content) == hash || FileWasWrittenAs(*plan_.datastore, content, hash);
    }

    // Stages the file; it is put in place by Commit, together with the others.
    // The phone's item goes in the PC's form, merged into the file there is
    // (newUid: a copy with a UID of its own); a file that stays as it is is not written.
    bool Write(const std::string& name, const std::string& content, std::string& error, bool newUid = false) {
        std::string bytes, pcCopy, ignored;
        const bool have = !newUid && ReadWholeFile(plan_.folder / name, pcCopy, ignored);
        if (!PcFormFor(*plan_.datastore, name, content, have ? &pcCopy : nullptr, newUid, bytes, written_)) return true;
        if (!batch_.Stage(name, bytes, error)) return false;
        report_.written.push_back(name);
        return true;
    }

    // Puts the written files in place (with one flush for them all).
    bool Commit(std::string& error) { return batch_.Commit(error); }
    // The written files put in place, with the modification time each has.
    const std::unordered_map<std::string, std::int64_t>& Placed() const { return batch_.Placed(); }

    std::string NewName(const std::string& stemSource) {
        return NewFileName(plan_.folder, stemSource, plan_.datastore->newExtension, taken_);
    }

    // A name for a phone item's new file: after its title, else its uid.
    std::string NameFor(const StoreItem& item) {
        const std::string title = ItemTitle(item.content);
        return NewName(title.empty() ? item.uid : title);
    }

    void Link(const std::string& file, int handle, const ContentHash& hash) {
        const auto w = written_.find(file);
        entries_.push_back({file, handle, w != written_.end() ? w->second : hash, 0});
        linked_.insert(file);
    }

    bool IsLinked(const std::string& file) const { return linked_.count(file) != 0; }
    bool IsUnplanned(const std::string& file) const { return planned_.count(file) == 0; }

    // Marks a file the phone no longer has for removal when it still holds
    // `hash` (it goes in RemoveMarked); else it was changed on the PC: kept,
    // reported, and sent again as a new item.
    void Remove(const std::string& name, const ContentHash& hash) {
        if (!FileStillIs(name, hash)) {
            report_.conflicts.push_back(name + ": deleted on the phone but changed on the PC; kept, and sent "
                                        "again as a new item");
            return;
        }
        report_.removed.push_back(name);
    }

    // Removes the files marked by Remove.
    bool RemoveMarked(std::string& error) {
        for (const auto& name : report_.removed) {
            std::error_code ec;
            std::filesystem::remove(plan_.folder / name, ec);
            if (ec) {
                error = "cannot remove " + (plan_.folder / name).string() + ": " + ec.message();
                return false;
            }
        }
        return true;
    }

    // Both sides changed the item: the phone's version goes to a new file that
    // takes over the link; the PC's file is left unlinked, to be sent as a new item.
    bool KeepBoth(const PlannedItem& planned, const StoreItem& item, std::string& error) {
        std::string name = NewName(Stem(planned.file) + "-phone");
        if (!Write(name, item.content, error, true)) return false;
        Link(name, item.handle, item.hash);
        report_.conflicts.push_back(planned.file + ": changed on the PC and on the phone; the phone's version is in " +
                                    name + ", the PC's goes to the phone as a new item");
        return true;
    }

    std::vector<IndexEntry> TakeEntries() { return std::move(entries_); }

private:
    const SessionPlan& plan_;
    FinishReport& report_;
    std::unordered_set<std::string> taken_;
    std::unordered_set<std::string> linked_;
    std::unordered_set<std::string> planned_;
    std::vector<IndexEntry> entries_;
    WrittenHashes written_;
    FileBatch batch_;
};

using Unlinked = std::multimap<std::pair<std::uint64_t, std::uint64_t>, std::string>;

// The unlinked file holding the same item as `content` by field, or end.
Unlinked::iterator FindByField(Unlinked& unlinked, FieldMatcher& byField, const std::string& content) {
    for (auto file = byField.Take(content); file; file = byField.Take(content)) {
        for (auto it = unlinked.begin(); it != unlinked.end(); ++it)
            if (it->second == *file) return it;
    }
    return unlinked.end();
}

// Links the store's items to files, writing, matching and removing files as
// FinishSession says; the written files are staged in `fin`.
bool FinishFiles(CSyncMLDB_CT& store, const SessionPlan& plan, int mode, Finisher& fin, FinishReport& report,
                 std::string& error) {
    // A slow sync or a refresh from the PC says nothing about the phone's
    // deletions; after a refresh from the phone the folder holds the phone's
    // items only; after a one-way sync from the phone the PC's changes were
    // not sent and are entered again by the next session.
    const bool phoneDeletes = mode != kModeSlow && mode != kModeRefreshFromPc;
    const bool phoneOnly = mode == kModeRefreshFromPhone;
    const bool pcChangesHeld = mode == kModeOneWayFromPhone;
    const std::vector<StoreItem> items = SyncedItems(store, *plan.datastore);
    std::unordered_map<int, const PlannedItem*> planned;
    for (const auto& p : plan.items) planned[p.handle] = &p;
    std::unordered_set<int> present;
    std::vector<const StoreItem*> unknown;

    // Pass 1: items the PC knew before the session.
    for (const auto& item : items) {
        present.insert(item.handle);
        auto it = planned.find(item.handle);
        if (it == planned.end()) {
            unknown.push_back(&item);
            continue;
        }
        const PlannedItem& p = *it->second;
        switch (p.kind) {
            case PlanKind::Unchanged:
                if (item.hash == p.indexed) {
                    fin.Link(p.file, item.handle, item.hash);
                } else if (fin.FileStillIs(p.file, p.indexed)) {
                    if (!fin.Write(p.file, item.content, error)) return false;
                    fin.Link(p.file, item.handle, item.hash);
                } else if (!fin.KeepBoth(p, item, error)) {
                    return false;
                }
                break;
            case PlanKind::Added:
            case PlanKind::Modified:
                if (p.kind == PlanKind::Added && item.hash != p.sent && !phoneOnly) {
                    // The PC's new item came back as something else (a slow
                    // sync paired a phone item with it): no version was ever
                    // shared, so no conflict. The phone's item is matched or
                    // written as its own; the PC's file stays to be sent.
                    unknown.push_back(&item);
                    break;
                }
                if (item.hash == p.sent) {
                    if (!pcChangesHeld && !phoneOnly)
                        ++(p.kind == PlanKind::Added ? report.sentAdded : report.sentModified);
                    // A change that was not sent keeps the hash the phone knows.
                    fin.Link(p.file, item.handle, pcChangesHeld && p.kind == PlanKind::Modified ? p.indexed : item.hash);
                } else if (phoneOnly && fin.FileStillIs(p.file, p.sent)) {
                    if (!fin.Write(p.file, item.content, error)) return false;
                    fin.Link(p.file, item.handle, item.hash);
                } else if (!fin.KeepBoth(p, item, error)) {
                    return false;
                }
                break;
            case PlanKind::Deleted:
                if (item.hash == p.indexed) {
                    // The deletion did not reach the phone: keep the link so
                    // that the next session enters it again.
                    fin.Link(p.file, item.handle, item.hash);
                } else {
                    std::error_code ec;
                    bool free = std::filesystem::symlink_status(plan.folder / p.file, ec).type() ==
                                std::filesystem::file_type::not_found;
                    std::string name = free ? p.file : fin.NewName(Stem(p.file));
                    if (!fin.Write(name, item.content, error)) return false;
                    fin.Link(name, item.handle, item.hash);
                    report.conflicts.push_back(p.file + ": deleted on the PC but changed on the phone; the phone's "
                                               "version is back as " + name);
                }
                break;
        }
    }

    // Pass 2: items the PC did not know: matched by content to a file nothing
    // links to, or written as new files.
    Unlinked unlinked;
    FieldMatcher byField(*plan.datastore, plan.folder);
    for (const auto& f : plan.files) {
        if (!fin.IsLinked(f.name)) unlinked.emplace(std::make_pair(f.hash.size, f.hash.fnv), f.name);
    }
    for (const auto& [hash, name] : unlinked) byField.Add(name);
    for (const StoreItem* item : unknown) {
        auto match = unlinked.find({item->hash.size, item->hash.fnv});
        if (match == unlinked.end()) match = FindByField(unlinked, byField, item->content);
        if (match != unlinked.end()) {
            fin.Link(match->second, item->handle, item->hash);
            unlinked.erase(match);
            ++report.matched;
            continue;
        }
        std::string name = fin.NameFor(*item);
        if (!fin.Write(name, item->content, error)) return false;
        fin.Link(name, item->handle, item->hash);
    }

    // Pass 3: linked files whose item is gone from the store.
    for (const auto& p : plan.items) {
        if (p.kind == PlanKind::Deleted && !present.count(p.handle) && !pcChangesHeld && !phoneOnly)
            ++report.sentDeleted;
        if (present.count(p.handle) || fin.IsLinked(p.file)) continue;
        if (phoneOnly) {
            // Not among the phone's items: removed unless changed meanwhile.
            if (p.kind == PlanKind::Deleted) continue;
            const ContentHash& planned = p.kind == PlanKind::Unchanged ? p.indexed : p.sent;
            fin.Remove(p.file, planned);
        } else if (p.kind == PlanKind::Unchanged && phoneDeletes) {
            // A slow sync says nothing about deletions; otherwise the phone deleted it.
            fin.Remove(p.file, p.indexed);
        } else if (p.kind == PlanKind::Modified) {
            report.conflicts.push_back(p.file + ": changed on the PC but deleted on the phone; kept, and sent again "
                                       "as a new item");
        }
    }

    // Every file left unlinked is sent as a new item by the next session
    // (after a refresh from the phone it is removed, unless changed meanwhile).
    std::unordered_set<std::string> removed(report.removed.begin(), report.removed.end());
    for (const auto& f : plan.files) {
        if (fin.IsLinked(f.name) || removed.count(f.name)) continue;
        if (phoneOnly && fin.IsUnplanned(f.name)) {
            const std::size_t before = report.removed.size();
            fin.Remove(f.name, f.hash);
            if (report.removed.size() != before) continue;
        }
        report.pending.push_back(f.name);
    }
    return true;
}

// A session that removes more than a few files and more than half of those
// the PC had removes none without leave: they stay, and go back to the phone
// as new items in the next session.
void KeepFromMassDelete(const SessionPlan& plan, FinishReport& report) {
    if (plan.allowMassDelete || report.removed.size() <= kFewDeletes || report.removed.size() * 2 <= plan.files.size())
        return;
    report.keptFromMassDelete = std::move(report.removed);
    report.removed.clear();
    report.pending.insert(report.pending.end(), report.keptFromMassDelete.begin(), report.keptFromMassDelete.end());
    report.conflicts.push_back(std::to_string(report.keptFromMassDelete.size()) + " of " +
                               std::to_string(plan.files.size()) +
                               " files deleted on the phone are kept and go back to it as new items; "
                               "--allow-mass-delete lets a session remove more than half of the files");
}

// Backs up every file the session will overwrite or remove, and notes those it creates.
bool BackUp(const SessionPlan& plan, int mode, FinishReport& report, std::string& error) {
    SessionBackup backup(plan.dataDir, plan.folder, *plan.datastore, "session, sync mode " + std::to_string(mode));
    for (const auto& name : report.written) backup.WillChange(name);
    for (const auto& name : report.removed) backup.WillChange(name);
    if (!backup.Seal(error)) return false;
    report.backupId = backup.Id();
    return true;
}

}  // namespace

void AllowMassDelete(bool allow) {
    g_allowMassDelete = allow;
}

bool MassDeleteAllowed() {
    return g_allowMassDelete;
}

bool FinishSession(CSyncMLDB_CT& store, const SessionPlan& plan, int mode, FinishReport& report, std::string& error) {
    report = {};
    Finisher fin(plan, report);
    if (!FinishFiles(store, plan, mode, fin, report, error)) return false;
    KeepFromMassDelete(plan, report);
    // Nothing changes before what it changes is kept.
    if (!BackUp(plan, mode, report, error) || !fin.Commit(error) || !fin.RemoveMarked(error)) return false;

    FolderIndex index;
    index.anchor = store.GetLastAnchor();
    index.entries = fin.TakeEntries();
    // A file as it was scanned keeps its time in the index, and so does one
    // written now (its time was set before the scan's margin, so that any
    // later change shows): the next scan need not read them.
    // plan.files is sorted by name (ScanFolder).
    const auto& placed = fin.Placed();
    for (auto& e : index.entries) {
        if (const auto w = placed.find(e.file); w != placed.end()) {
            e.mtimeNs = w->second;
            continue;
        }
        const auto it = std::lower_bound(plan.files.begin(), plan.files.end(), e.file,
                                         [](const ScannedFile& f, const std::string& name) { return f.name < name; });
        if (it != plan.files.end() && it->name == e.file) e.mtimeNs = it->mtimeNs;
    }
    return SaveIndex(plan.indexPath, index, error);
}

}  // namespace syncml::host
