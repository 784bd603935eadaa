// The device profiles: one exported agent class per supported phone family.
// Each picks the session engine (the phone opens: Recipient; the PC opens:
// Originator) and changes one step of it. The host picks the class for the
// connected model, configures it like any agent and calls a Sync entry point.
#pragma once

#include "syncml/agent_originator.h"
#include "syncml/agent_recipient.h"
#include "syncml/export.h"
#include "syncml/types.h"

// Samsung ZV30: the Recipient engine unchanged.
class SYNCML_API CSSZV30_SyncML_Agent : public CSyncMLAgent_Recipient {
public:
    CSSZV30_SyncML_Agent();
    CSSZV30_SyncML_Agent(const CSSZV30_SyncML_Agent& other);
    CSSZV30_SyncML_Agent& operator=(const CSSZV30_SyncML_Agent& other);
    ~CSSZV30_SyncML_Agent() override;
};

// Samsung D830: the Recipient engine; every received message has its
// zero-terminated opaque data repaired before decoding.
class SYNCML_API CSSD830_SyncML_Agent : public CSyncMLAgent_Recipient {
public:
    CSSD830_SyncML_Agent();
    CSSD830_SyncML_Agent(const CSSD830_SyncML_Agent& other);
    CSSD830_SyncML_Agent& operator=(const CSSD830_SyncML_Agent& other);
    ~CSSD830_SyncML_Agent() override;

    // Wherever a Data element with content (0x4F) is followed by OPAQUE (0xC3),
    // the last data byte (length byte + its value; a multi-byte length is taken
    // as its first byte) is changed from 0x00 to 0x0A. Positions outside the
    // len bytes change nothing; the length never changes.
    void Special_Patch(unsigned char* buf, int len) override;
};

// Samsung U600: the PC opens the session as the Originator does (first
// message with Basic credentials), then the Recipient's exchange of changes;
// the D830 repair applies to every received message.
class SYNCML_API CU600_SyncML_Agent : public CSSD830_SyncML_Agent {
public:
    // The credential sent unless the host sets another one.
    static constexpr const char* kDefaultCredential = "UEFMT01BUjpaRVBIWVI=";

    CU600_SyncML_Agent();
    CU600_SyncML_Agent(const CU600_SyncML_Agent& other);
    CU600_SyncML_Agent& operator=(const CU600_SyncML_Agent& other);
    ~CU600_SyncML_Agent() override;

    int Initialization() override;
    int ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) override;
    // The Originator's first message with a header Cred (Basic, the
    // credential setting) after the header Source.
    virtual int PrepareInitMsg(CSyncMLEmtSyncML& doc);

    // The Base64 "user:password" of the first message's Cred; null or empty
    // text restores the default. Never logged.
    void SetInitCredential(const char* b64);
    const CxString& GetInitCredential() const { return m_strInitCred; }

private:
    CxString m_strInitCred;
};

// Sony Ericsson K750i: the Originator engine unchanged.
class SYNCML_API CSEK750I_SyncML_Agent : public CSyncMLAgent_Originator {
public:
    CSEK750I_SyncML_Agent();
    CSEK750I_SyncML_Agent(const CSEK750I_SyncML_Agent& other);
    CSEK750I_SyncML_Agent& operator=(const CSEK750I_SyncML_Agent& other);
    ~CSEK750I_SyncML_Agent() override;
};

// Nokia N80: the Originator engine unchanged.
class SYNCML_API CNKN80_SyncML_Agent : public CSyncMLAgent_Originator {
public:
    CNKN80_SyncML_Agent();
    CNKN80_SyncML_Agent(const CNKN80_SyncML_Agent& other);
    CNKN80_SyncML_Agent& operator=(const CNKN80_SyncML_Agent& other);
    ~CNKN80_SyncML_Agent() override;
};

// Motorola Z3: the Originator engine with the Motorola receive path (no log
// of a failed receive; it repairs zero-terminated opaque data itself).
class SYNCML_API CMotoZ3_SyncML_Agent : public CSyncMLAgent_Originator {
public:
    CMotoZ3_SyncML_Agent();
    CMotoZ3_SyncML_Agent(const CMotoZ3_SyncML_Agent& other);
    CMotoZ3_SyncML_Agent& operator=(const CMotoZ3_SyncML_Agent& other);
    ~CMotoZ3_SyncML_Agent() override;

    int ReadMsg(unsigned char*& buf, int& len) override;
};

// Nokia N73: the Originator engine with SyncML 1.2 defaults, 1.2 device
// information and small per-message caps (1 Add, 1 Replace, 5 Deletes,
// 16384-byte messages).
class SYNCML_API CNKN73_SyncML_Agent : public CSyncMLAgent_Originator {
public:
    CNKN73_SyncML_Agent();
    CNKN73_SyncML_Agent(const CNKN73_SyncML_Agent& other);
    CNKN73_SyncML_Agent& operator=(const CNKN73_SyncML_Agent& other);
    ~CNKN73_SyncML_Agent() override;

    // The Originator's first message; "1.2"/"SyncML/1.2" when the host left
    // the versions empty.
    int PrepareInitMsg(CSyncMLEmtSyncML& doc) override;
    // The PC's device information as a DevInf 1.2 document.
    int GetDeviceInfo(CxString& devInf, CxString& contentType) override;
};

// Samsung E740: the Originator engine whose first message carries Basic credentials.
class SYNCML_API CSSE740_SyncML_Agent : public CSyncMLAgent_Originator {
public:
    // The credential sent unless the host sets another one.
    static constexpr const char* kDefaultCredential = "a2l2dTp0YXJu";

    CSSE740_SyncML_Agent();
    CSSE740_SyncML_Agent(const CSSE740_SyncML_Agent& other);
    CSSE740_SyncML_Agent& operator=(const CSSE740_SyncML_Agent& other);
    ~CSSE740_SyncML_Agent() override;

    int PrepareInitMsg(CSyncMLEmtSyncML& doc) override;

    // The Base64 "user:password" of the first message's Cred; null or empty
    // text restores the default. Never logged.
    void SetInitCredential(const char* b64);
    const CxString& GetInitCredential() const { return m_strInitCred; }

private:
    CxString m_strInitCred;
};

// Generic SyncML DS clients (the phone opens the session, as a standard DS
// 1.1/1.2 client does): the Recipient engine with the exchange such a client
// expects of the PC.
// - Initialization: a phone's sync Alert 201 is a slow sync (Status 200, the
//   PC's Alert 201, the store emptied as for any slow sync, and the items of
//   the last good store taken as the backup list, so that each item the phone
//   sends again under a known identifier gets its old handle back); the PC's
//   Alert names Last = the store's anchor (none on a first sync) and Next =
//   the phone's Next; contacts and events travel as text/vcard 3.0 and
//   text/calendar 2.0 (the entry points' older types stay taken); every command of
//   the phone's first message gets a Status (Put, Get, Results, Status are
//   taken); a Get of the device information is answered with Results carrying
//   GetDeviceInfo(); the reply ends the PC's package (Final).
// - The phone's last message of its changes is answered with the first batch
//   of the PC's changes (the PC's package starts at once).
// - After a Final reply that asks something of the phone (a command other
//   than Status), the phone's closing package (its Statuses and Map) is read,
//   applied and answered, until the phone's Final is answered; a Final reply
//   of Statuses only ends the session.
// - A phone that answers the PC's Alert with 508 (refresh required) gets a
//   slow sync: the store is emptied (known items get their handles back, as
//   in any slow sync of this class) and the refusal is not a failure.
// - No per-message caps of Adds, Replaces and Deletes (the client's message
//   size bounds each message), unless the host sets them.
// - A round that carries nothing but Statuses and Alert 222 counts as idle;
//   after kMaxIdleRounds idle rounds in a row the session ends with failure
//   (m_nLastStatus 408), so two peers waiting on each other always end.
class SYNCML_API CGenericDS_SyncML_Agent : public CSyncMLAgent_Recipient {
public:
    static constexpr int kMaxIdleRounds = 8;

    CGenericDS_SyncML_Agent();
    CGenericDS_SyncML_Agent(const CGenericDS_SyncML_Agent& other);
    CGenericDS_SyncML_Agent& operator=(const CGenericDS_SyncML_Agent& other);
    ~CGenericDS_SyncML_Agent() override;

    // The Recipient's answer, then the fixes above. 1, or 0 when unusable.
    int ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) override;
    // Round trips until both packages are complete and the phone owes no answer. 1 or 0.
    int Synchronization() override;
    // A message of the phone after the PC's Final: its Statuses and Maps are
    // applied and answered; `done` is set when it was the phone's Final. 1 or 0.
    virtual int ParseClosingMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done);
    // A device-information document naming the session's datastore (the
    // phone's Alert target), DevInf 1.2 when the phone speaks SyncML 1.2.
    int GetDeviceInfo(CxString& devInf, CxString& contentType) override;
};
