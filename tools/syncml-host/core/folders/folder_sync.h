// The PC side of a session: entering what changed in a datastore folder into
// the store before the session, and writing the session's result back to the
// folder (and the index) after it.
//
// Rules (see docs/host-tool.md):
// - Before: a file not in the index is an addition (AddItem without uid), a
//   file whose content hash differs from the index is a change
//   (ModifyItem(handle, data)), an index entry whose file is gone is a deletion
//   (DeleteItem(handle)). When the index is missing, corrupt, or its anchor
//   differs from the store's, a file whose content equals an item of the
//   store is taken as that item and every other file is an addition; the
//   folder is reconciled after the session as well.
// - After a good session: the phone's changes overwrite their files, its new
//   items become new files named from their uid, and the files of its
//   deletions are removed (a new file is named after the item's title). Store items that no file is linked to are
//   matched by content to unlinked files (reconciliation); files left unlinked are additions of the next session. After
//   a slow sync no file is removed.
// - Conflicts keep both versions: when the phone's version of an item differs
//   from the PC's, the phone's goes to a new file "<name>-phone<ext>" linked to
//   the item and the PC's file becomes a new item of the next session. A
//   change beats a deletion on either side.
// - The index is written only by FinishSession, i.e. after a good session.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/folders/content.h"
#include "core/folders/datastores.h"
#include "core/folders/folder_index.h"
#include "core/folders/folder_scan.h"

class CSyncMLDB_CT;

namespace syncml::host {

enum class PlanKind { Unchanged, Added, Modified, Deleted };

// The sync modes a session runs in (the codes of the sync Alerts).
constexpr int kModeTwoWay = 200;
constexpr int kModeSlow = 201;
constexpr int kModeOneWayFromPhone = 202;
constexpr int kModeRefreshFromPhone = 203;
constexpr int kModeOneWayFromPc = 204;
constexpr int kModeRefreshFromPc = 205;

// One file that the index or the folder linked to a store item before the session.
struct PlannedItem {
    std::string file;
    int handle = -1;
    PlanKind kind = PlanKind::Unchanged;
    ContentHash indexed;  // hash in the index (Unchanged, Modified, Deleted)
    ContentHash sent;     // hash of the content entered into the store (Added, Modified)
};

struct SessionPlan {
    const DatastoreInfo* datastore = nullptr;
    std::filesystem::path folder;
    std::filesystem::path indexPath;
    std::filesystem::path dataDir;  // holds the tool's folder (the backups)
    // A session may remove more than half of the folder's files (and more
    // than kFewDeletes) only with this; else they are kept (see FinishSession).
    bool allowMassDelete = false;
    bool reconcile = false;       // no change entered; the folder is matched by content afterwards
    std::string reconcileReason;  // why, one line
    std::vector<PlannedItem> items;
    std::vector<ScannedFile> files;  // the scan, without content
    std::vector<SkippedFile> skipped;
    std::vector<std::string> notes;  // files of several items split (FolderScan::notes)
    std::vector<std::string> indexedFiles;  // every file name the index knew
    int added = 0, modified = 0, deleted = 0;
};

struct FinishReport {
    std::vector<std::string> written;    // files written with the phone's content
    std::vector<std::string> removed;    // files removed for the phone's deletions
    std::vector<std::string> conflicts;  // one readable line per conflict
    std::vector<std::string> pending;    // files left for the next session to send
    int matched = 0;                     // store items matched to files by content
    // The PC's changes that reached the phone as the PC's: an addition or
    // change the store holds with the content the PC entered, a deletion gone
    // from the store. An addition that came back as another item counts not.
    int sentAdded = 0, sentModified = 0, sentDeleted = 0;
    std::vector<std::string> keptFromMassDelete;  // files the phone's session would have removed; kept
    std::string backupId;                         // the backup of what the session changed (empty: none needed)
};

// Up to this many files a session may remove whatever the folder holds.
constexpr std::size_t kFewDeletes = 5;

// The process-wide default of SessionPlan::allowMassDelete (the command line's --allow-mass-delete).
void AllowMassDelete(bool allow);
bool MassDeleteAllowed();

// Scans the folder, reads the index and enters the folder's changes into
// `store` (which holds what Load gave, or nothing). false with `error` set
// when the folder cannot be read; the store is then unchanged.
bool PrepareSession(CSyncMLDB_CT& store, const std::filesystem::path& dataDir, const DatastoreInfo& datastore,
                    SessionPlan& plan, std::string& error);

// After a good session: brings the folder in step with `store` (its items in
// state 1 are what the PC and the phone now have in common) and writes the
// index with the store's anchor. `mode`: the session's sync mode (kMode...).
// After a slow sync or a refresh from the PC no file is removed; after a
// refresh from the phone every file the phone did not send is removed (one
// changed meanwhile is kept); after a one-way sync from the phone the PC's
// changes, which were not sent, stay changes for the next session.
// Before any file changes, what will be overwritten or removed is kept in a
// backup of the session (session_backup.h); when that cannot be written no
// file changes. A session that would remove more than kFewDeletes files and
// more than half of the files the index knew removes none unless
// plan.allowMassDelete: they stay, listed in keptFromMassDelete, and are sent
// to the phone as new items by the next session.
// false with `error` set when a file or the index cannot be written; the
// index is then left as it was, so the next session reconciles.
bool FinishSession(CSyncMLDB_CT& store, const SessionPlan& plan, int mode, FinishReport& report,
                   std::string& error);

}  // namespace syncml::host
