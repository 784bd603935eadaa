// The fourteen content-type entry points: each selects the content type, its
// version and the store, prepares the anchors and runs Sync().
#include "platform/environment.h"
#include "syncml/agent_recipient.h"

// Prepares a read session: resets the environment's dump counters, records the content type,
// version and store for Sync() to use, then loads the store; the slow-sync flag and next anchor
// are not set here.
int CSyncMLAgent_Recipient::_SyncRead(const char* type, const char* version, CSyncMLDB_CT& store) {
    m_pEnv->ResetDumpCounters();
    m_strCTType = type;
    m_strVerCT = version;
    m_pCurDB = &store;
    _LoadDatabase();  // a store that cannot be loaded makes the session a slow sync
    return Sync();
}

// Unlike _SyncRead, forces a normal (not slow) sync, makes the next anchor with Make_Anchor(false)
// and does not load the store before calling Sync().
int CSyncMLAgent_Recipient::_SyncWrite(const char* type, const char* version, CSyncMLDB_CT& store) {
    m_pEnv->ResetDumpCounters();
    m_strCTType = type;
    m_strVerCT = version;
    m_bSlowSync = false;
    m_strNextAnchor = Make_Anchor(false);
    m_pCurDB = &store;
    return Sync();
}

namespace {
// The entry points pass these as the session's content type; the calendar and task entries share
// kVCalendar and differ only in the store.
constexpr const char* kVCard = "text/x-vcard";
constexpr const char* kVCalendar = "text/x-vcalendar";
constexpr const char* kText = "text/plain";
constexpr const char* kBookMark = "text/x-vbookmark";
constexpr const char* kMessage = "text/x-vMessage";
constexpr const char* kMms = "application/vnd.wap.mms-message";
}  // namespace

// Each Read/Write pair names the same type, version and store, so the two differ only in _SyncRead
// versus _SyncWrite: SyncReadPB syncs m_dbPB as text/x-vcard 2.1.
int CSyncMLAgent_Recipient::SyncReadPB() { return _SyncRead(kVCard, "2.1", m_dbPB); }
int CSyncMLAgent_Recipient::SyncWritePB() { return _SyncWrite(kVCard, "2.1", m_dbPB); }
int CSyncMLAgent_Recipient::SyncReadCal() { return _SyncRead(kVCalendar, "1.0", m_dbCal); }
int CSyncMLAgent_Recipient::SyncWriteCal() { return _SyncWrite(kVCalendar, "1.0", m_dbCal); }
int CSyncMLAgent_Recipient::SyncReadTask() { return _SyncRead(kVCalendar, "1.0", m_dbTask); }
int CSyncMLAgent_Recipient::SyncWriteTask() { return _SyncWrite(kVCalendar, "1.0", m_dbTask); }
int CSyncMLAgent_Recipient::SyncReadNote() { return _SyncRead(kText, "1.0", m_dbNote); }
int CSyncMLAgent_Recipient::SyncWriteNote() { return _SyncWrite(kText, "1.0", m_dbNote); }
int CSyncMLAgent_Recipient::SyncReadBookMark() { return _SyncRead(kBookMark, "1.0", m_dbBookMark); }
int CSyncMLAgent_Recipient::SyncWriteBookMark() { return _SyncWrite(kBookMark, "1.0", m_dbBookMark); }
int CSyncMLAgent_Recipient::SyncReadMessage() { return _SyncRead(kMessage, "1.0", m_dbMessage); }
int CSyncMLAgent_Recipient::SyncWriteMessage() { return _SyncWrite(kMessage, "1.0", m_dbMessage); }
int CSyncMLAgent_Recipient::SyncReadMms() { return _SyncRead(kMms, "1.0", m_dbMms); }
int CSyncMLAgent_Recipient::SyncWriteMms() { return _SyncWrite(kMms, "1.0", m_dbMms); }
