// Entering a datastore folder's changes into the store before a session.
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/folders/folder_sync.h"
#include "core/folders/item_form.h"
#include "core/folders/store_items.h"
#include "syncml/store.h"

namespace syncml::host {
namespace {

// Enters the folder's changes against a trusted index.
void EnterChanges(CSyncMLDB_CT& store, const FolderIndex& index, const FolderScan& scan, SessionPlan& plan) {
    // The indexed items the store holds in step with the phone, asked by
    // their handles before anything is entered.
    std::unordered_set<int> inStore;
    for (const auto& e : index.entries) {
        if (store.IsSuccessAdd(e.handle) == 1) inStore.insert(e.handle);
    }
    std::unordered_map<std::string, const IndexEntry*> byFile;
    byFile.reserve(index.entries.size());
    for (const auto& e : index.entries) byFile[e.file] = &e;
    auto linkedInStore = [&](const std::string& name) -> const IndexEntry* {
        auto it = byFile.find(name);
        return it != byFile.end() && inStore.count(it->second->handle) ? it->second : nullptr;
    };

    std::unordered_set<std::string> present;
    present.reserve(scan.files.size() + scan.skipped.size());
    for (const auto& f : scan.files) {
        present.insert(f.name);
        if (const IndexEntry* e = linkedInStore(f.name)) {
            if (f.hash == e->hash) {
                plan.items.push_back({f.name, e->handle, PlanKind::Unchanged, e->hash, e->hash});
            } else if (store.ModifyItem(e->handle, f.content)) {
                plan.items.push_back({f.name, e->handle, PlanKind::Modified, e->hash, f.hash});
                ++plan.modified;
            } else {
                // Not entered: the change is found again by the next session.
                plan.items.push_back({f.name, e->handle, PlanKind::Unchanged, e->hash, e->hash});
            }
            continue;
        }
        int handle = store.AddItem(f.content.data(), static_cast<int>(f.content.size()));
        if (handle < 1) {
            plan.skipped.push_back({f.name, "the store refused it"});
            continue;
        }
        plan.items.push_back({f.name, handle, PlanKind::Added, {}, f.hash});
        ++plan.added;
    }
    // A file that could not be read this time is left alone, not taken as deleted.
    for (const auto& s : scan.skipped) {
        present.insert(s.name);
        if (const IndexEntry* e = linkedInStore(s.name))
            plan.items.push_back({s.name, e->handle, PlanKind::Unchanged, e->hash, e->hash});
    }
    for (const auto& e : index.entries) {
        if (present.count(e.file) || !inStore.count(e.handle)) continue;
        if (store.DeleteItem(e.handle)) {
            plan.items.push_back({e.file, e.handle, PlanKind::Deleted, e.hash, {}});
            ++plan.deleted;
        }
    }
}

// Without a trusted index: each file whose content equals an item of the
// store is taken as that item, every other file is entered as an addition.
// An agent that matches a slow sync's items by content then finds the
// client's copies among them; the rest go out in this session.
void EnterUnindexed(CSyncMLDB_CT& store, const FolderScan& scan, SessionPlan& plan) {
    std::multimap<std::pair<std::uint64_t, std::uint64_t>, int> byContent;
    // The same item in another serialisation pairs by field.
    std::multimap<std::string, int> byField;
    for (const auto& item : SyncedItems(store, *plan.datastore)) {
        byContent.emplace(std::make_pair(item.hash.size, item.hash.fnv), item.handle);
        std::string key = FieldKey(*plan.datastore, item.content);
        if (!key.empty()) byField.emplace(std::move(key), item.handle);
    }
    for (const auto& f : scan.files) {
        auto match = byContent.find({f.hash.size, f.hash.fnv});
        if (match == byContent.end() && !byField.empty()) {
            const auto same = byField.find(FieldKey(*plan.datastore, f.content));
            if (same != byField.end()) {
                for (match = byContent.begin(); match != byContent.end() && match->second != same->second;) ++match;
                byField.erase(same);
            }
        }
        if (match != byContent.end()) {
            plan.items.push_back({f.name, match->second, PlanKind::Unchanged, f.hash, f.hash});
            byContent.erase(match);
            continue;
        }
        const int handle = store.AddItem(f.content.data(), static_cast<int>(f.content.size()));
        if (handle < 1) {
            plan.skipped.push_back({f.name, "the store refused it"});
            continue;
        }
        plan.items.push_back({f.name, handle, PlanKind::Added, {}, f.hash});
        ++plan.added;
    }
}

}  // namespace

bool PrepareSession(CSyncMLDB_CT& store, const std::filesystem::path& dataDir, const DatastoreInfo& datastore,
                    SessionPlan& plan, std::string& error) {
    plan = {};
    plan.datastore = &datastore;
    plan.folder = DatastoreFolder(dataDir, datastore);
    plan.indexPath = IndexPath(dataDir, datastore);
    plan.dataDir = dataDir;
    plan.allowMassDelete = MassDeleteAllowed();
    UsePeerCaps(dataDir, datastore);

    FolderIndex index;
    std::string indexError;
    switch (LoadIndex(plan.indexPath, index, indexError)) {
        case IndexLoad::Missing:
            plan.reconcile = true;
            plan.reconcileReason = "no index yet";
            break;
        case IndexLoad::Corrupt:
            plan.reconcile = true;
            plan.reconcileReason = indexError;
            break;
        case IndexLoad::Loaded:
            if (index.anchor.empty() || index.anchor != store.GetLastAnchor()) {
                plan.reconcile = true;
                plan.reconcileReason = "the index and the store are out of step (anchor differs)";
            }
            break;
    }
    // With a trusted index, a file that is as the index saw it is not read again.
    KnownFiles known;
    if (!plan.reconcile) {
        known.reserve(index.entries.size());
        for (const auto& e : index.entries) known[e.file] = KnownFile{e.hash.size, e.mtimeNs, e.hash};
    }
    FolderScan scan;
    if (!ScanFolder(plan.folder, datastore, scan, error, plan.reconcile ? nullptr : &known)) return false;
    plan.skipped = scan.skipped;
    plan.notes = scan.notes;

    for (const auto& e : index.entries) plan.indexedFiles.push_back(e.file);
    if (plan.reconcile) EnterUnindexed(store, scan, plan);
    else EnterChanges(store, index, scan, plan);

    for (auto& f : scan.files) {
        f.content.clear();
        f.content.shrink_to_fit();
    }
    plan.files = std::move(scan.files);
    return true;
}

}  // namespace syncml::host
