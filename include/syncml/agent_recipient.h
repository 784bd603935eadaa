// CSyncMLAgent_Recipient: the agent of sessions that the phone opens, and the
// session frame (Sync) that every other agent class inherits. It answers the
// phone's initial message, takes the phone's changes (client phase) and then
// sends the PC's pending changes in size-bounded messages (server phase).
#pragma once

#include <memory>

#include "syncml/agent.h"
#include "syncml/export.h"

class CSyncMLEmt;
class CSyncMLEmtStatus;
class CSyncMLEmtSync;
class CSyncMLEmtSyncBody;
class CSyncMLEmtSyncHdr;
class CSyncMLEmtSyncML;
namespace syncml::engine {
class IncomingObject;
struct Incoming;
}  // namespace syncml::engine

class SYNCML_API CSyncMLAgent_Recipient : public CSyncMLAgent {
public:
    CSyncMLAgent_Recipient();
    CSyncMLAgent_Recipient(const CSyncMLAgent_Recipient& other);
    CSyncMLAgent_Recipient& operator=(const CSyncMLAgent_Recipient& other);
    ~CSyncMLAgent_Recipient() override;

    // One whole session on the selected store (m_pCurDB): 1 when it completed,
    // 0 otherwise (no store selected, transport, parse or abort failure). On
    // success the phone's Next anchor becomes the store's anchor and the store
    // is saved; on failure the store is saved, copied to its backup and its
    // file removed, so that the next session recovers from the backup. The
    // store file is removed at the start only when copying it to the backup
    // succeeded (history is never lost).
    int Sync() override;
    // The initial round trip: the phone's first message and the reply. 1 or 0.
    int Initialization() override;
    // The round trips of the client and server phases until both are done. 1 or 0.
    int Synchronization() override;

    // Content-type entry points: select content type, version and store, then
    // run Sync(). A read entry point loads the store from its file first; a
    // write entry point uses the store as the host filled it. Result of Sync().
    int SyncReadPB() override;
    int SyncWritePB() override;
    int SyncReadCal() override;
    int SyncWriteCal() override;
    int SyncReadTask() override;
    int SyncWriteTask() override;
    int SyncReadNote() override;
    int SyncWriteNote() override;
    int SyncReadBookMark() override;
    int SyncWriteBookMark() override;
    int SyncReadMessage() override;
    int SyncWriteMessage() override;
    virtual int SyncReadMms();
    virtual int SyncWriteMms();

    // Parses the phone's first message (len bytes of XML text) and builds the
    // reply into `reply`: 1, or 0 when the message is unusable.
    virtual int ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply);
    // One message of the client phase (the phone sends its changes); sets
    // done when the phone's message was Final. 1, or 0 to end the session.
    virtual int ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done);
    // One message of the server phase: answers the phone's message and adds
    // the next batch of the PC's pending changes; sets done with the Final
    // reply. 1, or 0 to end the session (also when a pending change can never
    // fit into a message: m_nLastStatus is then 413).
    virtual int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done);
    // Takes the session parameters from the phone's header and creates the
    // reply's header. 1, or 0 when the header is null or has no MsgID.
    virtual int ParseHeader(CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncML& reply);
    // Adds the Status answering the phone's header to body. 0 for a null body.
    virtual int MakeReplyHeader(CSyncMLEmtSyncBody* body, bool advance);
    // Stores the message size that replaces the phone's MaxMsgSize (0: none).
    // Hides the base's SetMaxMsgSize, which fixes the agent's own limit.
    virtual void SetMaxMsgSize(int n);

protected:
    // Checks a Status of the phone against the commands awaiting one and
    // completes the PC's item it confirms. Always 1.
    int _ParseStatusEmt(CSyncMLEmt* status);

    // Command handlers: answer one command of the phone in body (CmdIDs
    // advance when `advance` is set) and apply its changes to the store.
    // 1, or 0 for a failure that ends the parse.
    int _ParseAlertEmt(CSyncMLEmt* alert, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseGetEmt(CSyncMLEmt* get, CSyncMLEmtSyncBody* body, bool advance);
    int _ParsePutEmt(CSyncMLEmt* put, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseResultsEmt(CSyncMLEmt* results, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseSyncEmt(CSyncMLEmt* sync, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseAddEmt(CSyncMLEmt* add, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseReplaceEmt(CSyncMLEmt* replace, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseDelEmt(CSyncMLEmt* del, CSyncMLEmtSyncBody* body, bool advance);
    int _ParseMapEmt(CSyncMLEmt* map, CSyncMLEmtSyncBody* body, bool ackOnly, bool advance);
    // Adds a Status to body: CmdID m_nCmdID (advanced when `advance` is set),
    // MsgRef m_nMsgID, CmdRef, Cmd, TargetRef and SourceRef when not null or
    // empty, Data code. Returns it; null when memory runs out.
    CSyncMLEmtStatus* _AddStatus(CSyncMLEmtSyncBody* body, bool advance, int cmdRef, const char* cmd,
                                 const char* targetRef, const char* sourceRef, int code);

    int m_nAuthStatus;
    int m_nFixedMaxMsgSize;

    // The phone's credentials in the initial exchange (m_nAuthState).
    enum SYNCML_AUTH_STATE {
        SYNCML_AUTH_OPEN = 0,        // not looked at yet
        SYNCML_AUTH_ACCEPTED = 1,    // accepted, or accepted unseen (no setting)
        SYNCML_AUTH_CHALLENGED = 2,  // refused with a challenge: the phone may try again
        SYNCML_AUTH_REFUSED = 3,     // refused for good: the session fails
    };
    // Adds the Status for the phone's header to out (targetRef/sourceRef as
    // for _AddStatus) after checking the header's credentials against the
    // setting (src/recipient/auth_exchange.cpp): 212 (accepted; with a
    // NextNonce for MD5), 401 or 407 with a challenge or without one when
    // refused for good. Without a setting: 212 for any Cred, else
    // m_nAuthStatus. Sets m_nAuthState. The Status, or null when memory runs out.
    CSyncMLEmtStatus* _AnswerCredentials(CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncBody* out, const char* targetRef,
                                         const char* sourceRef);
    // The rest of the answer to an initial message whose credentials were
    // refused: every command of the phone's body gets a Status with the same
    // code, nothing of it is carried out, and the answer is Final. 1.
    int _RefuseInitialMsg(CSyncMLEmtSyncBody* phoneBody, CSyncMLEmtSyncBody* out);
    // The initial message in buf (len bytes of XML text) is parsed with
    // ParseInitialMsg and answered; after a challenge the phone's next try is
    // received and answered the same way. 1 when the phone was not refused
    // and the answer went out, else 0.
    int _AnswerInitialMsg(unsigned char* buf, int len);

    // When clear, the Sync handler answers the inner commands without
    // applying them to the store (the probe copy of a server-phase reply).
    bool m_bApplyChanges = true;

    // The CmdID of the PC's first command in a session. The datastore agents
    // of one session with several datastores number their commands in ranges
    // of their own, so that their commands share a message (CDS_Session_Server).
    int m_nFirstCmdID = 1;

protected:
    // Measures the probe copy of a server-phase reply (src/recipient/probe_meter.h).
    class ProbeMeter;

private:
    // A read entry point: reset the dump counters, select type and store,
    // load the store, run Sync().
    int _SyncRead(const char* type, const char* version, CSyncMLDB_CT& store);
    // A write entry point: the same without loading.
    int _SyncWrite(const char* type, const char* version, CSyncMLDB_CT& store);

protected:
    // The server phase's batch of pending deletes, or of pending replaces
    // (add false) or adds (add true); `sent` counts the commands added.
    int _SendPendingDeletes(CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync, ProbeMeter& meter, int& sent);
    int _SendPendingChanges(bool add, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync, ProbeMeter& meter,
                            int& sent);
    // Ends the session when pending changes can never be sent: 0, m_nLastStatus 413.
    int _FailUnsendable(const char* kind);
    // Fills the reply's Sync with the next batch of pending changes, measured
    // against the probe: all deletes first, then replaces, then adds, one kind
    // per message. Marks the reply final when nothing more can be sent. 0 ends
    // the session.
    int _SendNextBatch(CSyncMLEmtSyncML& probe, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                       CSyncMLEmtSyncBody* out, bool& done);

private:
    // The message cycle of every engine (src/engine/) works on these members.
    friend struct syncml::engine::Cycle;
    friend struct syncml::engine::Initial;
    friend struct syncml::engine::Incoming;

    // The phone's item arriving in chunks (src/engine/incoming_object.h),
    // made on first use. A copy of the agent starts without one.
    struct IncomingSlot {
        std::unique_ptr<syncml::engine::IncomingObject> object;
        IncomingSlot();
        IncomingSlot(const IncomingSlot&);
        IncomingSlot& operator=(const IncomingSlot&);
        ~IncomingSlot();
    };
    IncomingSlot m_incoming;
};
