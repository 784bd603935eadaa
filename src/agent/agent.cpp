// CSyncMLAgent: construction, configuration, progress, buffers and the
// anchors and device information of the PC.
#include "syncml/agent.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "agent/protocol_values.h"
#include "platform/environment.h"

namespace {

constexpr SSyncMLProgress kFreshProgress = {false, -1, -1, -1, -1};

CxString Text(const char* s) {
    return s != nullptr ? CxString(s) : CxString();
}

}  // namespace

// The default m_nMaxMsgSize of 16384 sizes both buffers on first use: 16384 bytes for writing and
// 4 × 16384 = 65536 for receiving. m_nAnchorType 1 selects tick anchors until SetTimeAnchor is
// called.
CSyncMLAgent::CSyncMLAgent()
    : m_pCurDB(nullptr),
      m_callBack{nullptr, nullptr, nullptr, nullptr, nullptr},
      m_nMsgID(0),
      m_nCmdID(0),
      m_nLastStatus(200),
      m_bUserMaxMsgSize(false),
      m_bUserMaxObjSize(false),
      m_bSlowSync(false),
      m_bMoreData(false),
      m_bNoNumberOfChanges(false),
      m_bVDataWideChar(false),
      m_bRawEncode(false),
      m_nMaxMsgSize(16384),
      m_nMaxObjSize(-1),
      m_nPeerFreeMem(-1),
      m_nPeerFreeID(-1),
      m_nMaxDeleteItem(10),
      m_nMaxReplaceItem(10),
      m_nMaxAddItem(10),
      m_nWBXMLVersion(2),
      m_nWBXMLLang(19),
      m_nAnchorType(1),
      m_nCodec(2),
      m_nAlertCode(0),
      m_progress(kFreshProgress),
      m_nAuthState(0),
      m_nAuthChallenges(0),
      m_pEnv(syncml::platform::MakeSystemEnvironment()) {}

// Delegating to the default constructor first gives every member, m_pEnv included, a value before
// the assignment. operator= never assigns m_pEnv, so the copy keeps its own system environment.
CSyncMLAgent::CSyncMLAgent(const CSyncMLAgent& other) : CSyncMLAgent() {
    *this = other;
}

CSyncMLAgent& CSyncMLAgent::operator=(const CSyncMLAgent& other) {
    if (this == &other) return *this;
    // m_pCurDB must point at one of this agent's own stores, not at the other's. So it is mapped
    // by position rather than copied.
    m_pCurDB = _MatchingStore(other);
    m_dbPB = other.m_dbPB;
    m_dbCal = other.m_dbCal;
    m_dbTask = other.m_dbTask;
    m_dbNote = other.m_dbNote;
    m_dbBookMark = other.m_dbBookMark;
    m_dbMessage = other.m_dbMessage;
    m_dbMms = other.m_dbMms;
    // The buffers are not copied. Dropping them makes the next _PrepareWriBuf or _PrepareRevBuf
    // allocate fresh ones sized from the copied m_nMaxMsgSize.
    _ResetBuf();
    m_statusWait = other.m_statusWait;
    m_callBack = other.m_callBack;
    m_strVerDTD = other.m_strVerDTD;
    m_strVerProto = other.m_strVerProto;
    m_strSessionID = other.m_strSessionID;
    m_strPeerURI = other.m_strPeerURI;
    m_strPeerName = other.m_strPeerName;
    m_strSourceDB = other.m_strSourceDB;
    m_strSourceDBName = other.m_strSourceDBName;
    m_strLocalURI = other.m_strLocalURI;
    m_strLocalName = other.m_strLocalName;
    m_strTargetDB = other.m_strTargetDB;
    m_strTargetDBName = other.m_strTargetDBName;
    m_nMsgID = other.m_nMsgID;
    m_nCmdID = other.m_nCmdID;
    m_strClientURI = other.m_strClientURI;
    m_strClientName = other.m_strClientName;
    m_strClientDB = other.m_strClientDB;
    m_strClientDBName = other.m_strClientDBName;
    m_strServerURI = other.m_strServerURI;
    m_strServerName = other.m_strServerName;
    m_strServerDB = other.m_strServerDB;
    m_strServerDBName = other.m_strServerDBName;
    m_strLastAnchor = other.m_strLastAnchor;
    m_strNextAnchor = other.m_strNextAnchor;
    m_strPeerLastAnchor = other.m_strPeerLastAnchor;
    m_strPeerNextAnchor = other.m_strPeerNextAnchor;
    m_strCTType = other.m_strCTType;
    m_strVerCT = other.m_strVerCT;
    m_nLastStatus = other.m_nLastStatus;
    m_bUserMaxMsgSize = other.m_bUserMaxMsgSize;
    m_bUserMaxObjSize = other.m_bUserMaxObjSize;
    m_bSlowSync = other.m_bSlowSync;
    m_bMoreData = other.m_bMoreData;
    m_bNoNumberOfChanges = other.m_bNoNumberOfChanges;
    m_bVDataWideChar = other.m_bVDataWideChar;
    m_bRawEncode = other.m_bRawEncode;
    m_nMaxMsgSize = other.m_nMaxMsgSize;
    m_nMaxObjSize = other.m_nMaxObjSize;
    m_nPeerFreeMem = other.m_nPeerFreeMem;
    m_nPeerFreeID = other.m_nPeerFreeID;
    m_nMaxDeleteItem = other.m_nMaxDeleteItem;
    m_nMaxReplaceItem = other.m_nMaxReplaceItem;
    m_nMaxAddItem = other.m_nMaxAddItem;
    m_nWBXMLVersion = other.m_nWBXMLVersion;
    m_nWBXMLLang = other.m_nWBXMLLang;
    m_nAnchorType = other.m_nAnchorType;
    m_nCodec = other.m_nCodec;
    m_nAlertCode = other.m_nAlertCode;
    m_progress = other.m_progress;
    m_strDevInf = other.m_strDevInf;
    m_strRespURI = other.m_strRespURI;
    m_pAuth = other.m_pAuth;
    m_strAuthNonce = other.m_strAuthNonce;
    m_nAuthState = other.m_nAuthState;
    m_nAuthChallenges = other.m_nAuthChallenges;
    m_strLastFailure = other.m_strLastFailure;
    return *this;
}

CSyncMLAgent::~CSyncMLAgent() = default;

// Finds which of the other agent's seven stores its m_pCurDB points at and returns this agent's
// store at the same position. Returns null when the other has no current store or it points
// anywhere else. The const_cast is needed because a const method hands out a non-const pointer
// into this object.
CSyncMLDB_CT* CSyncMLAgent::_MatchingStore(const CSyncMLAgent& other) const {
    auto* self = const_cast<CSyncMLAgent*>(this);
    const CSyncMLDB_CT* const theirs[] = {&other.m_dbPB, &other.m_dbCal, &other.m_dbTask, &other.m_dbNote,
                                          &other.m_dbBookMark, &other.m_dbMessage, &other.m_dbMms};
    CSyncMLDB_CT* const mine[] = {&self->m_dbPB, &self->m_dbCal, &self->m_dbTask, &self->m_dbNote,
                                  &self->m_dbBookMark, &self->m_dbMessage, &self->m_dbMms};
    for (std::size_t i = 0; i < std::size(theirs); ++i) {
        if (other.m_pCurDB == theirs[i]) return mine[i];
    }
    return nullptr;
}

int CSyncMLAgent::Sync() { return 0; }
int CSyncMLAgent::Initialization() { return 0; }
int CSyncMLAgent::Synchronization() { return 0; }
int CSyncMLAgent::SyncReadPB() { return 0; }
int CSyncMLAgent::SyncWritePB() { return 0; }
int CSyncMLAgent::SyncReadCal() { return 0; }
int CSyncMLAgent::SyncWriteCal() { return 0; }
int CSyncMLAgent::SyncReadTask() { return 0; }
int CSyncMLAgent::SyncWriteTask() { return 0; }
int CSyncMLAgent::SyncReadNote() { return 0; }
int CSyncMLAgent::SyncWriteNote() { return 0; }
int CSyncMLAgent::SyncReadBookMark() { return 0; }
int CSyncMLAgent::SyncWriteBookMark() { return 0; }
int CSyncMLAgent::SyncReadMessage() { return 0; }
int CSyncMLAgent::SyncWriteMessage() { return 0; }
void CSyncMLAgent::Special_Patch(unsigned char*, int) {}

// The source reference is the server database when one is set, else the target database.
// contentType is set even on failure. The result is 0, with devInf empty, when both references are
// empty or the content type is empty.
int CSyncMLAgent::GetDeviceInfo(CxString& devInf, CxString& contentType) {
    devInf.clear();
    contentType = syncml::agent::kDevInfXmlType;
    const CxString& sourceRef = m_strServerDB.empty() ? m_strTargetDB : m_strServerDB;
    if (sourceRef.empty() || m_strCTType.empty()) return 0;
    devInf = syncml::agent::DevInfDocument("1.1", sourceRef, m_strCTType, m_strVerCT);
    return 1;
}

// Anchor type 0 (set by SetTimeAnchor) builds the anchor from the environment clock's local time;
// any other type uses the environment's tick count. bZero returns the fixed zero anchor of the
// chosen kind.
CxString CSyncMLAgent::Make_Anchor(bool bZero) {
    if (m_nAnchorType == 0) {
        if (bZero) return syncml::agent::kZeroTimeAnchor;
        const std::time_t now = m_pEnv->Now();
        std::tm local{};
        localtime_r(&now, &local);
        return syncml::agent::TimeAnchor(local);
    }
    if (bZero) return syncml::agent::kZeroTickAnchor;
    return syncml::agent::TickAnchor(m_pEnv->Ticks());
}

// The param, send and receive callbacks are required. Abort and progress callbacks may be null and
// are checked where they are used. On refusal the previous callbacks stay in place.
int CSyncMLAgent::SetCallBack(SSyncMLCallBack* cb) {
    if (cb == nullptr || cb->m_pParam == nullptr || cb->m_pSendCallBack == nullptr ||
        cb->m_pReceCallBack == nullptr) {
        return 0;
    }
    m_callBack = *cb;
    return 1;
}

void CSyncMLAgent::SetClientDevice(const char* uri, const char* name) {
    m_strClientURI = Text(uri);
    m_strClientName = Text(name);
}

void CSyncMLAgent::SetClientDB(const char* uri, const char* name) {
    m_strClientDB = Text(uri);
    m_strClientDBName = Text(name);
}

void CSyncMLAgent::SetServerDevice(const char* uri, const char* name) {
    m_strServerURI = Text(uri);
    m_strServerName = Text(name);
}

void CSyncMLAgent::SetServerDB(const char* uri, const char* name) {
    m_strServerDB = Text(uri);
    m_strServerDBName = Text(name);
}

void CSyncMLAgent::SetVerDTD(const char* s) { m_strVerDTD = Text(s); }
void CSyncMLAgent::SetVerProto(const char* s) { m_strVerProto = Text(s); }
void CSyncMLAgent::SetSession(const char* s) { m_strSessionID = Text(s); }

// Both buffer sizes derive from m_nMaxMsgSize, and Buffer::Prepare returns an existing buffer
// unchanged. The buffers are therefore dropped here so the new size takes effect.
void CSyncMLAgent::SetMaxMsgSize(int n) {
    m_nMaxMsgSize = n;
    m_bUserMaxMsgSize = true;
    _ResetBuf();
}

// No buffer depends on the object size, so nothing is reset.
void CSyncMLAgent::SetMaxObjSize(int n) {
    m_nMaxObjSize = n;
    m_bUserMaxObjSize = true;
}

void CSyncMLAgent::SetRespURI(const char* uri) { m_strRespURI = Text(uri); }

void CSyncMLAgent::SetMaxDeleteItem(int n) { m_nMaxDeleteItem = n; }
void CSyncMLAgent::SetXMLCodec() { m_nCodec = 1; }
void CSyncMLAgent::SetRawEncode() { m_bRawEncode = true; }
void CSyncMLAgent::UnsetRawEncode() { m_bRawEncode = false; }
void CSyncMLAgent::SetVDataEncodeWideChar() { m_bVDataWideChar = true; }
void CSyncMLAgent::UnsetVDataEncodeWideChar() { m_bVDataWideChar = false; }
void CSyncMLAgent::SetNoSupportNumberOfChanged() { m_bNoNumberOfChanges = true; }
void CSyncMLAgent::SetTimeAnchor() { m_nAnchorType = 0; }

// Maps the last status to an error code: 200 gives 0, 420 gives 52, and any other status gives 50.
int CSyncMLAgent::GetLastError() {
    if (m_nLastStatus == 200) return 0;
    if (m_nLastStatus == 420) return 52;
    return 50;
}

const char* CSyncMLAgent::GetLastErrorText() const { return m_strLastFailure.c_str(); }

// Only the first failure is kept, and later calls leave it as it is. Empty words give a generic
// text. The constant 0 lets callers return this call as their failure result.
int CSyncMLAgent::_RecordFailure(const CxString& words) {
    if (m_strLastFailure.empty()) m_strLastFailure = words.empty() ? CxString("the session failed") : words;
    return 0;
}

// Without an abort callback the session is never aborted.
bool CSyncMLAgent::_IsAbort() {
    if (m_callBack.m_pAbortCallBack == nullptr) return false;
    return m_callBack.m_pAbortCallBack(m_callBack.m_pParam) != 0;
}

void CSyncMLAgent::_ResetProgress() { m_progress = kFreshProgress; }

// The read total is set once per progress run. Later calls are ignored until _ResetProgress
// restores the -1 markers.
void CSyncMLAgent::_SetReadProgress(int total) {
    if (m_progress.m_nReadTotal != -1) return;
    m_progress.m_bRead = true;
    m_progress.m_nReadTotal = total;
}

// Ignored when either write total is already known. Both are set together, so a second call cannot
// change them.
void CSyncMLAgent::_SetWriteProgress(int changes, int deletes) {
    if (m_progress.m_nChangeTotal != -1 || m_progress.m_nDeleteTotal != -1) return;
    m_progress.m_bRead = false;
    m_progress.m_nChangeTotal = changes;
    m_progress.m_nDeleteTotal = deletes;
}

// Counts nothing until the totals of the current direction are known. For example, after
// _SetWriteProgress(5, 2) each call advances m_nCurrent and reports to the progress callback if
// one is set.
void CSyncMLAgent::_IncreaseProgress() {
    const bool known = m_progress.m_bRead
                           ? m_progress.m_nReadTotal != -1
                           : (m_progress.m_nChangeTotal != -1 && m_progress.m_nDeleteTotal != -1);
    if (!known) return;
    ++m_progress.m_nCurrent;
    if (m_callBack.m_pProgressCallBack != nullptr) {
        m_callBack.m_pProgressCallBack(m_callBack.m_pParam, &m_progress);
    }
}

// Both anchors are cleared before loading. With no current store, or a failed Load, the session
// falls back to slow sync: the last anchor stays empty, a fresh next anchor is made, and the
// result is 0. Otherwise the last anchor comes from the store, which is empty when it has none.
int CSyncMLAgent::_LoadDatabase() {
    m_strLastAnchor.clear();
    m_strNextAnchor.clear();
    m_bSlowSync = false;
    if (m_pCurDB == nullptr || m_pCurDB->Load() == 0) {
        m_bSlowSync = true;
        m_strNextAnchor = Make_Anchor(false);
        return 0;
    }
    m_strLastAnchor = m_pCurDB->GetLastAnchor();
    m_strNextAnchor = Make_Anchor(false);
    return 1;
}

// The bytes come from calloc, so they are released with free rather than delete.
void CSyncMLAgent::Buffer::Free::operator()(unsigned char* p) const { std::free(p); }

// An existing buffer is returned whatever size is asked for; a new size takes effect only after
// Reset. The size must lie in 1..0x7FFFFFFF because m_size is an int. calloc zeroes the bytes,
// which is why m_touched starts at 0. If allocation fails, m_size becomes 0 and null is returned.
unsigned char* CSyncMLAgent::Buffer::Prepare(long long size) {
    if (m_bytes != nullptr) return m_bytes.get();
    if (size <= 0 || size > 0x7FFFFFFF) return nullptr;
    m_bytes.reset(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1)));
    m_size = m_bytes != nullptr ? static_cast<int>(size) : 0;
    m_touched = 0;
    return m_bytes.get();
}

// Only the touched prefix is zeroed. This is enough because calloc and each Clear keep every byte
// past m_touched at zero.
void CSyncMLAgent::Buffer::Clear() {
    if (m_bytes != nullptr && m_touched > 0) std::memset(m_bytes.get(), 0, static_cast<std::size_t>(m_touched));
    m_touched = 0;
}

// Records a high-water mark clamped to the buffer size. With size 100, Touched(150) sets 100, and
// a later Touched(40) leaves it at 100.
void CSyncMLAgent::Buffer::Touched(long long n) {
    if (n > m_size) n = m_size;
    if (n > m_touched) m_touched = static_cast<int>(n);
}

// The whole write buffer is zeroed on every call, not just a touched prefix.
unsigned char* CSyncMLAgent::_PrepareWriBuf(int& n) {
    unsigned char* buf = m_pWriBuf.Prepare(m_nMaxMsgSize);
    if (buf == nullptr) return nullptr;
    n = m_pWriBuf.Size();
    std::memset(buf, 0, static_cast<std::size_t>(n));
    return buf;
}

// The 4LL keeps the multiplication out of int range. For example, 0x20000000 × 4 is computed as a
// long long, exceeds the limit in Prepare, and gives null instead of wrapping.
unsigned char* CSyncMLAgent::_PrepareRevBuf(int& n) {
    unsigned char* buf = m_pRevBuf.Prepare(4LL * m_nMaxMsgSize);
    if (buf == nullptr) return nullptr;
    n = m_pRevBuf.Size();
    m_pRevBuf.Clear();
    return buf;
}

void CSyncMLAgent::_ResetBuf() {
    m_pRevBuf.Reset();
    m_pWriBuf.Reset();
}

// Gives 1 for equal strings and 0 otherwise. A null pointer equals only another null pointer.
int CSyncMLAgent::_StringCompare(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}
