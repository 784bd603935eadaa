// Server-alerted sessions: CDS_Server_Agent (the PC as SyncML 1.2 DS server
// of a session it asks for with a notification push) and the two agents that
// synchronise a phone's message store, CNokia_Message_Agent (pushed, 1.2) and
// CNokia_Message_Agent11 (PC-opened, 1.1).
#pragma once

#include "syncml/agent_originator.h"
#include "syncml/export.h"
#include "syncml/san.h"

class CSyncMLEmtSyncML;

class SYNCML_API CDS_Server_Agent : public CSyncMLAgent_Originator {
public:
    // SyncML 1.2 settings: VerDTD "1.2", VerProto "SyncML/1.2", WBXML
    // language 22 and version 2; the notification package starts empty.
    CDS_Server_Agent();
    // Copies carry the whole notification package (items and vendor data).
    CDS_Server_Agent(const CDS_Server_Agent& other);
    CDS_Server_Agent& operator=(const CDS_Server_Agent& other);
    ~CDS_Server_Agent() override;

    // Pushes the notification, then reads the phone's first message of the
    // session it opens in answer and sends the answer. 1, or 0 on any failure.
    int Initialization() override;
    // The fixed DS server device information, typed
    // "application/vnd.syncml-devinf+wbxml"; 0 with devInf empty when there is
    // no datastore address or content type.
    int GetDeviceInfo(CxString& devInf, CxString& contentType) override;
    // The SyncML 1.2 declaration lines and name space.
    void DeclareSyncML(CSyncMLEmtSyncML& doc) override;
    int ReadMsg(unsigned char*& buf, int& len) override;
    int WriteMsg(unsigned char* xml, int len) override;

    // Builds the notification from m_san into pkg, a new buffer (new[]) owned
    // by the caller, len its size. A version never set becomes 12. For the
    // content types "", "text/x-vcard", "text/x-vcalendar" and "text/plain"
    // (ignoring case) m_san must hold a sync item. 1, or 0 (pkg null, len 0).
    virtual int EncodeSAN(unsigned char*& pkg, int& len);
    // Sends the len bytes at pkg through the host's send callback with content
    // type "application/vnd.syncml.ds.notification"; dumped as "SAN_Msg_%d.bin"
    // when diagnostics are on. 1 when the host accepted it; 0 without calling
    // the host when a callback is missing or len exceeds the message size.
    virtual int WriteSAN(unsigned char* pkg, int len);

    // The package to push; the address is valid as long as the agent lives.
    CSAN_Encoder* GetSAN() { return &m_san; }

protected:
    // Sends a notification package with the given content type (see WriteSAN).
    int _PushSAN(unsigned char* pkg, int len, const char* contentType);

    CSAN_Encoder m_san;
};

class SYNCML_API CNokia_Message_Agent : public CDS_Server_Agent {
public:
    CNokia_Message_Agent();
    CNokia_Message_Agent(const CNokia_Message_Agent& other);
    CNokia_Message_Agent& operator=(const CNokia_Message_Agent& other);
    ~CNokia_Message_Agent() override;

    int ReadMsg(unsigned char*& buf, int& len) override;
    int WriteMsg(unsigned char* xml, int len) override;
    // The originator's server-phase message, except that each Add's Item has
    // Target and Source = uid and, for a message in a folder, TargetParent =
    // the folder.
    int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;
    // As CDS_Server_Agent::EncodeSAN without the sync-item demand.
    int EncodeSAN(unsigned char*& pkg, int& len) override;
    // As CDS_Server_Agent::WriteSAN (content type "application/vnd.syncml.ds.notification").
    int WriteSAN(unsigned char* pkg, int len) override;
    // Replaces m_san by src's digest, UI mode, initiator bit, server identifier
    // and its first sync item only; a null src only clears m_san; the agent's
    // own package (GetSAN()) is left as it is.
    virtual void AssignSan(CSAN_Encoder* src);
};

class SYNCML_API CNokia_Message_Agent11 : public CSyncMLAgent_Originator {
public:
    CNokia_Message_Agent11();
    CNokia_Message_Agent11(const CNokia_Message_Agent11& other);
    CNokia_Message_Agent11& operator=(const CNokia_Message_Agent11& other);
    ~CNokia_Message_Agent11() override;

    int ReadMsg(unsigned char*& buf, int& len) override;
    int WriteMsg(unsigned char* xml, int len) override;
    // The originator's server-phase message, except that each Add's Item has
    // Target and Source = uid and an Item Meta "Mark" = "send" for a uid in
    // "./4097/4099", "read" for one in "./4097/4100", none otherwise.
    int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;
    // The originator's first message built from whatever the addresses hold
    // (no check that they are set). 1, or 0 when an element cannot be made.
    int PrepareInitMsg(CSyncMLEmtSyncML& doc) override;
};
