// CSyncMLAgent_Originator: the agent of sessions that the PC opens. The PC
// alerts the phone (Alert 206), answers its initialisation package, takes the
// phone's changes and then sends its own pending changes in bounded messages,
// and finally answers the phone's closing message.
#pragma once

#include "syncml/agent_recipient.h"
#include "syncml/export.h"

class CSyncMLEmtSyncML;

class SYNCML_API CSyncMLAgent_Originator : public CSyncMLAgent_Recipient {
public:
    CSyncMLAgent_Originator();
    CSyncMLAgent_Originator(const CSyncMLAgent_Originator& other);
    CSyncMLAgent_Originator& operator=(const CSyncMLAgent_Originator& other);
    ~CSyncMLAgent_Originator() override;

    // The initial exchange: the first message (Alert 206), the phone's
    // initialisation package, the answer. 1, or 0 on any failure.
    int Initialization() override;
    // The exchange of changes until the phone's closing message was answered.
    // 1 only when the closing answer went out, else 0.
    int Synchronization() override;
    // Parses the phone's initialisation package (len bytes of XML text) and
    // builds the answer in reply. 1, or 0 when it is unusable.
    int ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) override;
    // One server-phase message: answers the phone's message and adds one kind
    // of pending change (deletes, else replaces, else adds) within the size and
    // the caps; done with the Final reply. 0 ends the session (a rejected
    // phone status, bad input, or a change that never fits: m_nLastStatus 413).
    int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;

    // Fills doc (declared by DeclareSyncML) with the first message: header
    // (SessionID "0" when none is set, MsgID 0) and Alert 206 for the phone's
    // datastore. 0 when an address or datastore is missing (nothing built).
    virtual int PrepareInitMsg(CSyncMLEmtSyncML& doc);
    // Answers the phone's closing message: its Statuses are checked and its
    // Maps applied and answered, then Final. 1, or 0 for unusable input or
    // when one of its Statuses rejected a command of the PC.
    virtual int ParseLastMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply);
};
