// The store object: construction, copying, the typed stores, and the small
// accessors shared by the file and change operations.
#include "syncml/store.h"

#include "platform/environment.h"

namespace {

// Default file name; each typed store's constructor below replaces it after this one has run.
constexpr const char* kContactsFile = "SyncMLDB_CT.dbx";

}  // namespace

CSyncMLDB_CT::CSyncMLDB_CT()
    : m_strFileName(kContactsFile), m_pEnv(syncml::platform::MakeSystemEnvironment()) {}

CSyncMLDB_CT::~CSyncMLDB_CT() {
    // Reset empties the live and removed lists only; m_backupList is left to its own destructor.
    Reset();
}

// The item lists copy through CSyncMLItemList's copy constructor, which duplicates every item in
// list order, so a copy owns separate records.
CSyncMLDB_CT::CSyncMLDB_CT(const CSyncMLDB_CT& other) = default;

CSyncMLDB_CT& CSyncMLDB_CT::operator=(const CSyncMLDB_CT& other) = default;

void CSyncMLDB_CT::Reset() {
    _Clear(m_itemList);
    _Clear(m_removedList);
}

void CSyncMLDB_CT::UpdateAnchor(CxString anchor) {
    m_strAnchor = std::move(anchor);
}

const char* CSyncMLDB_CT::GetLastAnchor() {
    return m_strAnchor.c_str();
}

int CSyncMLDB_CT::GetItemCount() {
    return m_itemList.GetCount();
}

void CSyncMLDB_CT::_Clear(CSyncMLItemList& list) {
    list.RemoveAll();
}

int CSyncMLDB_CT::_Verify() {
    // Answered from the list's per-state counter, without walking the items.
    return m_itemList.CountInState(SYNCML_CT_ITEM_SYNCED);
}

SSyncML_CT_Item* CSyncMLDB_CT::_FindEntry(int handle) {
    return m_itemList.FindByHandle(handle);
}

SSyncML_CT_Item* CSyncMLDB_CT::_FindEntry(const CxString& uid) {
    // First item with the uid in list order; null for an empty uid.
    return m_itemList.FindByUid(uid);
}

// Each typed store differs only in the file name its constructor sets.
#define SYNCML_TYPED_STORE(Class, fileName)                               \
    Class::Class() { m_strFileName = fileName; }                          \
    Class::~Class() { Reset(); }                                          \
    Class::Class(const Class& other) = default;                           \
    Class& Class::operator=(const Class& other) = default;

// Each expansion runs the base constructor first, so the typed store also gets the system
// environment; its destructor's Reset leaves the base destructor's Reset empty lists.
SYNCML_TYPED_STORE(CSyncMLDB_CAL, "SyncMLDB_CAL.dbx")
SYNCML_TYPED_STORE(CSyncMLDB_TASK, "SyncMLDB_TASK.dbx")
SYNCML_TYPED_STORE(CSyncMLDB_NOTE, "SyncMLDB_NOTE.dbx")
SYNCML_TYPED_STORE(CSyncMLDB_BM, "SyncMLDB_BookMark.dbx")
SYNCML_TYPED_STORE(CSyncMLDB_Message, "SyncMLDB_Message.dbx")
SYNCML_TYPED_STORE(CSyncMLDB_MMS, "SyncMLDB_Mms.dbx")

#undef SYNCML_TYPED_STORE
