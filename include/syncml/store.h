// The change-tracking stores: one per content type, holding the items the PC
// and the phone have in common, their states, and the anchor of the last
// session; persisted to a ".dbx" file in the user's data folder.
#pragma once

#include <memory>

#include "syncml/export.h"
#include "syncml/store_item.h"
#include "syncml/store_item_list.h"
#include "syncml/types.h"

namespace syncml::store {
struct Access;
}  // namespace syncml::store
namespace syncml::platform {
class Environment;
}  // namespace syncml::platform

// Conventions of every operation below:
// - Results: 1 (success) or 0 (failure); operations that create or find an
//   item return its handle, or -1. No exception leaves an operation (running
//   out of memory gives the failure result).
// - Bytes going in are `const char*` plus an `int` length; the store copies
//   them and never adds a terminator.
// - Bytes handed out by GetItem, GetItemByIndex and GetItemUIDByIndex are a
//   new buffer of exactly the item's length, allocated with `new char[]`; the
//   caller owns it and releases it with `delete[]`. An item without data hands
//   out null with length 0. On failure the pointer is set to null and the
//   length to 0. The text variants fill a CxString with the data up to its
//   first zero byte.
// - Bytes handed out by the pre-action queries (GetPreAddItem,
//   GetPreModifyItem) and by SetWriteMoreData point into the item's own data:
//   valid only until that item is changed or released (any change operation,
//   RollBack, Reset, Load, destruction).
// - "Out" arguments are references (int&, bool&, CxString&, const char*&);
//   arguments that may be left out are pointers that may be null.
// - The store is not thread-safe: one thread uses it at a time. A copy of a
//   store shares its file calls, clock and handle counters with the original.
//
// Files: the store file is "<data folder>/Orvelle/Kestrune/SyncML/<file name>"
// where the data folder is $XDG_DATA_HOME, else $HOME/.local/share (the temp
// folder when neither is set); the folder is created on demand. The backup file
// is the same path with "_Backup" appended. Save writes "<path>.tmp" and renames
// it over the store file, so an interrupted or failed save leaves the previous
// file whole.
class SYNCML_API CSyncMLDB_CT {
public:
    CSyncMLDB_CT();  // empty anchor and lists, file name "SyncMLDB_CT.dbx"
    ~CSyncMLDB_CT();
    CSyncMLDB_CT(const CSyncMLDB_CT& other);  // deep copy of the anchor and all three lists
    CSyncMLDB_CT& operator=(const CSyncMLDB_CT& other);

    // --- Files ---------------------------------------------------------------
    // Releases every item of m_itemList and m_removedList; anchor and
    // m_backupList stay.
    void Reset();
    // Reads the store file into m_itemList (emptied first, once the file could
    // be opened). 0 when the file is missing or unreadable, or damaged: then the
    // complete records before the damage stay loaded, but the store must be
    // taken as not loaded.
    int Load();
    // Writes the items in state 1 and the anchor. 0 (nothing written) when the
    // anchor is empty; 0 when the file cannot be written completely, in which
    // case the previous file is left unchanged.
    int Save();
    // With a store file: copies it to the backup file (1 when the copy
    // succeeded). Without one: reads the backup file into m_backupList, taking
    // its anchor but leaving m_itemList and m_removedList alone, and returns 0.
    // m_backupList is emptied first in both cases.
    int Backup();
    // Writes what Save writes (the items in state 1 and the anchor) to the
    // backup file instead, the same way (a temporary file renamed over it), and
    // then removes the store file: the end state of Save, Backup and Delete
    // without the moment in which the store file holds it. 0 (files untouched)
    // when the anchor is empty or the backup cannot be written completely.
    int SaveAsBackup();
    void DeleteBackup();  // a missing file is no error
    void Delete();        // a missing file is no error
    void UpdateAnchor(CxString anchor);
    const char* GetLastAnchor();  // valid until the anchor changes; "" when none
    int GetItemCount();           // items of m_itemList, whatever their state

    // --- Creating and changing items (handle or -1) ---------------------------
    // Adds an item in state 2 (state 5 with moreData). With a uid: more bytes
    // for an item of that uid in state 5 are appended to it; a uid known in
    // m_backupList restores that item's handle (and, when it had data, its
    // data and parent, state 6). Without a uid a temporary one is made.
    // -1 when data is null or length < 1.
    int AddItem(const char* data, int length, const CxString* uid = nullptr, bool moreData = false,
                const char* parent = nullptr);
    int AddItem(const CxString& data, const CxString* uid = nullptr, bool moreData = false,
                const char* parent = nullptr);
    // Replaces the data of the first item with the uid (state 3, or 5 with
    // moreData). In state 5 the bytes are written over the last byte held
    // (the terminator of the previous chunk); in state 6 the data is kept.
    // -1 when no item has the uid, or length < 0, or data is null with length > 0.
    int ModifyItem(const CxString& uid, const char* data, int length, bool moreData);
    int ModifyItem(const CxString& uid, const CxString& data, bool moreData);
    int ModifyItem(int handle, const CxString& data);  // 1 or 0: state 3, data replaced
    int DeleteItem(int handle);                         // 1 or 0: state 4
    int DeleteItem(const CxString& uid);                // handle or -1: state 4

    // --- Completing, confirming and undoing (1 or 0) ---------------------------
    int CompleteAdd(int handle, const CxString* newUid = nullptr);
    int CompleteAdd(const CxString& uid);
    int CompleteModify(int handle);
    int CompleteModify(const CxString& uid);
    int CompleteDelete(int handle);
    int CompleteDelete(const CxString& uid);
    int MapUID(const CxString& oldUid, const CxString& newUid);
    int IsSuccessAdd(int handle);
    int IsSuccessModify(int handle);
    int IsSuccessDelete(int handle);
    int IsModify();
    int GetNumberOfChanged();
    int RollBack();  // releases every item not in state 1; always 1

    // --- Reading items ----------------------------------------------------------
    int GetItem(int handle, char*& data, int& length);
    int GetItem(int handle, CxString& text);
    int GetItemByIndex(int index, int& handle, char*& data, int& length, CxString* parent = nullptr);
    int GetItemByIndex(int index, int& handle, CxString& text, CxString* parent = nullptr);
    int GetItemUIDByIndex(int index, int& handle, char*& data, int& length, CxString* uid = nullptr,
                          CxString* parent = nullptr);
    int GetUniqueHandle();  // a new handle (> 0, in use by no item); nothing is created

    // --- Pre-action queries for outgoing commands --------------------------------
    int GetPreAddCount();
    int GetPreModifyCount();
    int GetPreDelCount();
    // The index-th item in state 2 / 3 / 4 (1), or 0 when there is none. data
    // and length give the part not yet handed out by SetWriteMoreData.
    int GetPreAddItem(int index, CxString& uid, const char*& data, int& length, CxString& parent);
    int GetPreModifyItem(int index, CxString& uid, const char*& data, int& length);
    int GetPreDelItem(int index, CxString& uid);
    // Hands out the next chunk (at most `maximum` bytes, none when maximum < 1)
    // of the item with the uid; advances its send offset unless lookOnly.
    // firstChunk is set when nothing had been handed out before; remaining is
    // the byte count after this chunk. 0 when no item has the uid.
    int SetWriteMoreData(const CxString& uid, const char*& chunk, int& chunkLength, int maximum,
                         bool& firstChunk, int& remaining, bool lookOnly);

protected:
    CxString _GetSaveFileName();
    CxString _GetBackupFileName();
    int _IsFileExist(const char* path);  // null counts as missing
    // The loader of Load: Reset, then read the file at `path` into `list`.
    int _Load(const char* path, CSyncMLItemList& list);
    void _Clear(CSyncMLItemList& list);
    int _Verify();  // items of m_itemList in state 1

    SSyncML_CT_Item* _FindEntry(int handle);
    SSyncML_CT_Item* _FindEntry(const CxString& uid);
    int _UpdateEntry(int handle, SYNCML_CT_ITEM_STATUS expected, const CxString* newUid);
    int _RemoveEntry(int handle);
    int _GetPreActionCount(SYNCML_CT_ITEM_STATUS state);
    int _GetPreActionItem(int index, SYNCML_CT_ITEM_STATUS state, CxString& uid, const char*& data, int& length,
                          CxString* parent);
    int _GetUniqueHandle();
    CxString _MakeNewUID(int unused);
    const char* _SplitVData(const char* data, int length, int& chunkLength, int maximum);

    // Protected: the agent reaches the store only through the operations above.
    CxString m_strAnchor;
    CSyncMLItemList m_itemList;     // live items, insertion (file) order
    CSyncMLItemList m_removedList;  // completed deletes, kept until Reset
    CSyncMLItemList m_backupList;   // the backup file's items after a recovery load
    CxString m_strFileName;         // bare file name of the store file

private:
    // The sync modes' operations on item states (src/store/store_access.h).
    friend struct syncml::store::Access;

    // Reads a file into `list`; with resetFirst, Reset once the file was read.
    int LoadFileInto(const char* path, CSyncMLItemList& list, bool resetFirst);
    bool HandleInUse(int handle) const;

    // The clock, data folder and file calls the store uses, and its handle
    // counters (the system's unless a test gives it another).
    std::shared_ptr<syncml::platform::Environment> m_pEnv;
};

// Typed stores: the same store under the file name of its content type.
class SYNCML_API CSyncMLDB_CAL : public CSyncMLDB_CT {
public:
    CSyncMLDB_CAL();  // "SyncMLDB_CAL.dbx"
    ~CSyncMLDB_CAL();
    CSyncMLDB_CAL(const CSyncMLDB_CAL& other);
    CSyncMLDB_CAL& operator=(const CSyncMLDB_CAL& other);
};

class SYNCML_API CSyncMLDB_TASK : public CSyncMLDB_CT {
public:
    CSyncMLDB_TASK();  // "SyncMLDB_TASK.dbx"
    ~CSyncMLDB_TASK();
    CSyncMLDB_TASK(const CSyncMLDB_TASK& other);
    CSyncMLDB_TASK& operator=(const CSyncMLDB_TASK& other);
};

class SYNCML_API CSyncMLDB_NOTE : public CSyncMLDB_CT {
public:
    CSyncMLDB_NOTE();  // "SyncMLDB_NOTE.dbx"
    ~CSyncMLDB_NOTE();
    CSyncMLDB_NOTE(const CSyncMLDB_NOTE& other);
    CSyncMLDB_NOTE& operator=(const CSyncMLDB_NOTE& other);
};

class SYNCML_API CSyncMLDB_BM : public CSyncMLDB_CT {
public:
    CSyncMLDB_BM();  // "SyncMLDB_BookMark.dbx"
    ~CSyncMLDB_BM();
    CSyncMLDB_BM(const CSyncMLDB_BM& other);
    CSyncMLDB_BM& operator=(const CSyncMLDB_BM& other);
};

class SYNCML_API CSyncMLDB_Message : public CSyncMLDB_CT {
public:
    CSyncMLDB_Message();  // "SyncMLDB_Message.dbx"
    ~CSyncMLDB_Message();
    CSyncMLDB_Message(const CSyncMLDB_Message& other);
    CSyncMLDB_Message& operator=(const CSyncMLDB_Message& other);
};

class SYNCML_API CSyncMLDB_MMS : public CSyncMLDB_CT {
public:
    CSyncMLDB_MMS();  // "SyncMLDB_Mms.dbx"
    ~CSyncMLDB_MMS();
    CSyncMLDB_MMS(const CSyncMLDB_MMS& other);
    CSyncMLDB_MMS& operator=(const CSyncMLDB_MMS& other);
};
