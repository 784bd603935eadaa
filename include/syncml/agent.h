// CSyncMLAgent: the exported base class of every agent. It owns the seven
// change-tracking stores, the host's callbacks, the addresses, versions and
// limits, the message buffers, the session's anchors and identifiers, the
// progress record and the last status code. Subclasses supply the protocol
// behaviour through the virtual operations.
#pragma once

#include <cstddef>
#include <memory>

#include "syncml/callback.h"
#include "syncml/export.h"
#include "syncml/status_wait.h"
#include "syncml/store.h"
#include "syncml/types.h"

class CSyncMLEmtSyncML;

namespace syncml::agent {
class AuthSetting;
}  // namespace syncml::agent
namespace syncml::platform {
class Environment;
}  // namespace syncml::platform
namespace syncml::engine {
struct Access;
struct Cycle;
struct Initial;
}  // namespace syncml::engine

class SYNCML_API CSyncMLAgent {
public:
    CSyncMLAgent();
    // Copies configuration, stores and session values. The copy makes its own
    // message buffers on first use and has no store selected.
    CSyncMLAgent(const CSyncMLAgent& other);
    CSyncMLAgent& operator=(const CSyncMLAgent& other);
    virtual ~CSyncMLAgent();

    // Session frame and content-type entry points: in this class they do
    // nothing and return 0; the session agents implement them.
    virtual int Sync();
    virtual int Initialization();
    virtual int Synchronization();
    virtual int SyncReadPB();
    virtual int SyncWritePB();
    virtual int SyncReadCal();
    virtual int SyncWriteCal();
    virtual int SyncReadTask();
    virtual int SyncWriteTask();
    virtual int SyncReadNote();
    virtual int SyncWriteNote();
    virtual int SyncReadBookMark();
    virtual int SyncWriteBookMark();
    virtual int SyncReadMessage();
    virtual int SyncWriteMessage();

    // The PC's device information for the selected datastore: fills both
    // strings and returns 1, or returns 0 with devInf empty when there is no
    // datastore or content type to describe.
    virtual int GetDeviceInfo(CxString& devInf, CxString& contentType);
    // A new sync anchor of the configured kind, or the kind's zero anchor.
    virtual CxString Make_Anchor(bool bZero);
    // Adds the XML declaration and DOCTYPE lines and sets the name space.
    virtual void DeclareSyncML(CSyncMLEmtSyncML& doc);
    // Receives one message into buf (capacity len on entry) and leaves its XML
    // text there, zero-terminated, with len = the text's length. A variant may
    // move buf forward; use the pointer as returned. 1 on success, 0 on failure.
    virtual int ReadMsg(unsigned char*& buf, int& len);
    // Sends one document given as XML text of len bytes. May overwrite the
    // contents of its CDATA sections (raw mode). 1 when the host accepted it.
    virtual int WriteMsg(unsigned char* xml, int len);
    // Hook on the raw received bytes before decoding; does nothing here.
    virtual void Special_Patch(unsigned char* buf, int len);

    // Configuration. SetCallBack refuses (0) a null record or one without
    // m_pParam, m_pSendCallBack or m_pReceCallBack, keeping the earlier one.
    int SetCallBack(SSyncMLCallBack* cb);
    void SetClientDevice(const char* uri, const char* name);
    void SetClientDB(const char* uri, const char* name);
    void SetServerDevice(const char* uri, const char* name);
    void SetServerDB(const char* uri, const char* name);
    void SetVerDTD(const char* s);
    void SetVerProto(const char* s);
    void SetSession(const char* s);
    // Fixes the message size; buffers made at an earlier size are discarded.
    void SetMaxMsgSize(int n);
    void SetMaxObjSize(int n);
    void SetMaxDeleteItem(int n);
    void SetXMLCodec();
    void SetRawEncode();
    void UnsetRawEncode();
    void SetVDataEncodeWideChar();
    void UnsetVDataEncodeWideChar();
    void SetNoSupportNumberOfChanged();
    void SetTimeAnchor();

    // 0 after success, 52 when the last failing status was 420 (device full),
    // 50 for any other failing status.
    int GetLastError();
    // Why the last session failed, in words ("the phone stopped answering",
    // "message 3 from the phone is not SyncML: ... at byte 120"): the first
    // failure the session met. "" after a session that succeeded or before
    // the first one. The text stays valid until the next session starts.
    const char* GetLastErrorText() const;

    // The kinds of credentials SetAuthentication takes from the phone.
    enum SYNCML_AUTH_TYPE {
        SYNCML_AUTH_ANY = 0,    // Basic or MD5 digest
        SYNCML_AUTH_BASIC = 1,  // "syncml:auth-basic" only
        SYNCML_AUTH_MD5 = 2,    // "syncml:auth-md5" only
    };
    // The credentials the phone must give in its first message. Without a
    // setting (the default, or a null or empty user) any credentials are
    // accepted unseen. With one, a phone whose credentials are missing or do
    // not match is challenged at most once and then refused: the session
    // fails with GetLastError() 50 and the store keeps its items. Only a hash
    // of user and password is kept; the caller may wipe its copies at once.
    // 1, or 0 (setting unchanged) for a null password or an unknown type.
    int SetAuthentication(const char* user, const char* password, int type);
    // The nonce the phone's next MD5 credential is expected to be made with:
    // the one this agent gave the phone as NextNonce when it last accepted
    // it. A host that makes a new agent per session hands it on with
    // SetAuthNonce, so that the phone is not challenged first.
    CxString GetAuthNonce() const { return m_strAuthNonce; }
    void SetAuthNonce(const char* nonce);

    // The address the phone is to post its next message to. When set, every
    // reply header the agent makes carries it as RespURI (a host gives each
    // session an address of its own this way); NULL or "" (the default): the
    // headers carry none. The text goes into the header as it is: a host
    // passes no '<' or '&'.
    void SetRespURI(const char* uri);

protected:
    // Owned message buffer, made lazily; a copied agent starts without one.
    // It is made zero-filled by the system (calloc), so that its pages take
    // memory only once something is written to them: a buffer made at the
    // size a phone announces costs what the phone really sends.
    class Buffer {
    public:
        Buffer() = default;
        Buffer(const Buffer&) {}
        Buffer& operator=(const Buffer&) {
            Reset();
            return *this;
        }
        unsigned char* Get() const { return m_bytes.get(); }
        int Size() const { return m_size; }
        // Makes the buffer at the given size when it does not exist; null when
        // the size is not positive or the memory cannot be had.
        unsigned char* Prepare(long long size);
        // Zero-fills the bytes written since it was made or last cleared.
        void Clear();
        // Records that the first n bytes may have been written.
        void Touched(long long n);
        void Reset() {
            m_bytes.reset();
            m_size = 0;
            m_touched = 0;
        }

    private:
        struct Free {
            void operator()(unsigned char* p) const;
        };
        std::unique_ptr<unsigned char[], Free> m_bytes;
        int m_size = 0;
        int m_touched = 0;
    };

    // The message transports of the agent classes: the base one and the
    // variants that the server-alerted, message-store and Motorola agents
    // select (they differ in log texts, dump names and byte repairs).
    enum SYNCML_MSG_VARIANT {
        SYNCML_MSG_BASE = 0,
        SYNCML_MSG_DS_SERVER = 1,
        SYNCML_MSG_NOKIA_MESSAGE = 2,
        SYNCML_MSG_MOTO_Z3 = 3,
    };
    int _ReadMsgVariant(SYNCML_MSG_VARIANT variant, unsigned char*& buf, int& len);
    int _WriteMsgVariant(SYNCML_MSG_VARIANT variant, unsigned char* xml, int len);

    // Decodes WBXML to XML text; out is a new buffer (new[]) owned by the caller.
    // A stray byte before the version byte 2 is skipped. indent > 0 asks for indented text.
    bool _WBXML_To_XML(unsigned char* in, int len, unsigned char*& out, int& outLen, int indent);
    // The size the document of len text bytes will have on the wire (its WBXML
    // encoding, or len for XML text); 0 when encoding fails or the codec is unknown.
    int _CalMsgSize(unsigned char* xml, int len);
    // Item data wrapped in a CDATA section (UTF-16LE inside when wide-character
    // data is configured); a new buffer (new[]) owned by the caller, outLen its
    // length. Null with outLen 0 when the wide text yields no characters.
    unsigned char* _SyncML_PackCData(unsigned char* data, int len, int& outLen);

    bool _IsAbort();
    void _ResetProgress();
    void _SetReadProgress(int total);
    void _SetWriteProgress(int changes, int deletes);
    void _IncreaseProgress();
    // Loads m_pCurDB and prepares the anchors; 0 (slow sync) when it cannot be loaded.
    int _LoadDatabase();
    // The send buffer (m_nMaxMsgSize bytes), zero-filled; n receives its size.
    unsigned char* _PrepareWriBuf(int& n);
    // The receive buffer (4 x m_nMaxMsgSize bytes), zero-filled; n receives its
    // size. ReadMsg records how much of it a message took.
    unsigned char* _PrepareRevBuf(int& n);
    void _ResetBuf();
    // Records that count bytes from `from` may have been written, when they
    // lie in the receive buffer.
    void _RevBufTouched(const unsigned char* from, long long count);
    // 1 when both zero-terminated strings are equal byte for byte, else 0.
    int _StringCompare(const char* a, const char* b);

    CSyncMLDB_CT* m_pCurDB;

public:
    // The stores: the host fills the store of a write session and reads the
    // store of a read session through these members.
    CSyncMLDB_CT m_dbPB;
    CSyncMLDB_CAL m_dbCal;
    CSyncMLDB_TASK m_dbTask;
    CSyncMLDB_NOTE m_dbNote;
    CSyncMLDB_BM m_dbBookMark;
    CSyncMLDB_Message m_dbMessage;
    CSyncMLDB_MMS m_dbMms;

protected:
    Buffer m_pRevBuf;
    Buffer m_pWriBuf;
    CSyncMLStatusWait m_statusWait;
    SSyncMLCallBack m_callBack;
    CxString m_strVerDTD;
    CxString m_strVerProto;
    CxString m_strSessionID;
    CxString m_strPeerURI, m_strPeerName;
    CxString m_strSourceDB, m_strSourceDBName;
    CxString m_strLocalURI, m_strLocalName;
    CxString m_strTargetDB, m_strTargetDBName;
    int m_nMsgID;
    int m_nCmdID;
    CxString m_strClientURI, m_strClientName;
    CxString m_strClientDB, m_strClientDBName;
    CxString m_strServerURI, m_strServerName;
    CxString m_strServerDB, m_strServerDBName;
    CxString m_strLastAnchor;
    CxString m_strNextAnchor;
    CxString m_strPeerLastAnchor, m_strPeerNextAnchor;
    CxString m_strCTType, m_strVerCT;
    int m_nLastStatus;
    bool m_bUserMaxMsgSize;
    bool m_bUserMaxObjSize;
    bool m_bSlowSync;
    bool m_bMoreData;
    bool m_bNoNumberOfChanges;
    bool m_bVDataWideChar;
    bool m_bRawEncode;
    int m_nMaxMsgSize;
    int m_nMaxObjSize;
    int m_nPeerFreeMem, m_nPeerFreeID;
    int m_nMaxDeleteItem;
    int m_nMaxReplaceItem;
    int m_nMaxAddItem;
    int m_nWBXMLVersion;
    int m_nWBXMLLang;
    int m_nAnchorType;
    int m_nCodec;
    int m_nAlertCode;
    SSyncMLProgress m_progress;
    CxString m_strDevInf;
    // The RespURI of every reply header; empty: none (SetRespURI).
    CxString m_strRespURI;
    // The expected credentials (src/agent/auth_check.h); null: none are checked.
    // Shared between copies: the setting never changes, a new one replaces it.
    std::shared_ptr<const syncml::agent::AuthSetting> m_pAuth;
    // The nonce of the last challenge or NextNonce (raw; Base64 on the wire).
    CxString m_strAuthNonce;
    // The initial exchange's state of the phone's credentials
    // (SYNCML_AUTH_STATE, src/recipient/auth_exchange.cpp) and the number of
    // challenges sent in this session.
    int m_nAuthState;
    int m_nAuthChallenges;
    // The clock, randomness, diagnostics and dump counters of this agent's
    // sessions (src/platform/environment.h). Never null; a copy of the agent
    // starts with a system environment of its own.
    std::shared_ptr<syncml::platform::Environment> m_pEnv;
    // The first failure of the last session, in words (GetLastErrorText).
    CxString m_strLastFailure;
    // Records why the session fails: only its first failure is kept (the
    // later ones are its consequences). Returns 0 for `return _RecordFailure(...)`.
    int _RecordFailure(const CxString& words);
    // A session starts: the last one's failure is forgotten.
    void _ClearFailure() { m_strLastFailure.clear(); }

private:
    friend struct syncml::engine::Access;

    // The store of `other` that m_pCurDB of `other` selects, as the matching
    // store of this agent (null when none).
    CSyncMLDB_CT* _MatchingStore(const CSyncMLAgent& other) const;
};
