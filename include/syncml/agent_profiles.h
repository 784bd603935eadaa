// The device profiles: one exported agent class per supported phone family.
// Each picks the session engine (the phone opens: Recipient; the PC opens:
// Originator) and changes one step of it. The host picks the class for the
// connected model, configures it like any agent and calls a Sync entry point.
#pragma once

#include <memory>

#include "syncml/agent_originator.h"
#include "syncml/agent_recipient.h"
#include "syncml/export.h"
#include "syncml/types.h"

namespace syncml::profiles {
class ModeSession;
struct GenericChanges;
}  // namespace syncml::profiles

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
// - Initialization: the client's sync Alert names the mode, answered with the
//   same code in the PC's own Alert: 200 two-way, 201 slow, 202
//   one-way-from-client, 203 refresh-from-client, 204 one-way-from-server,
//   205 refresh-from-server; 206..210 (the codes of a server-alerted sync) are
//   taken as 200, 202, 203, 204, 205. Status 508 (refresh required, and the
//   PC's Alert 201) only for 200, 202 and 204 when the client's Last anchor is
//   not the PC's. The PC's Alert names Last = the store's anchor (none on a
//   first sync) and Next = the phone's Next; contacts and events travel as
//   text/vcard 3.0 and text/calendar 2.0 (the entry points' older types stay
//   taken); every command of the phone's first message gets a Status (Put,
//   Get, Results, Status are taken); a Get of the device information is
//   answered with Results carrying GetDeviceInfo(); the reply ends the PC's
//   package (Final).
// - The modes (src/profiles/sync_mode.h): an Add for an identifier the PC
//   holds replaces that item; a Replace is answered 200, 201 only when it
//   added an item. In a slow sync (and a refresh from the client) an item
//   under an unknown identifier whose content equals a PC item the client has
//   not sent is taken as that item; at the client's Final the PC items it did
//   not send go out as adds in the same session (a refresh from the client
//   removes them instead, sending nothing). 202 sends nothing and leaves the
//   PC's changes pending; 204 and 205 take no change of the client (403); 205
//   sends every PC item as an add.
// - The phone's last message of its changes is answered with the first batch
//   of the PC's changes (the PC's package starts at once).
// - After a Final reply that asks something of the phone (a command other
//   than Status), the phone's closing package (its Statuses and Map) is read,
//   applied and answered, until the phone's Final is answered; a Final reply
//   of Statuses only ends the session.
// - A phone that answers the PC's Alert with 508 gets a slow sync, and the
//   refusal is not a failure.
// - No per-message caps of Adds, Replaces and Deletes (the client's message
//   size bounds each message), unless the host sets them.
// - A round that carries nothing but Statuses and Alert 222 counts as idle;
//   after kMaxIdleRounds idle rounds in a row the session ends with failure
//   (m_nLastStatus 408), so two peers waiting on each other always end.
// Each agent keeps its own session state: agents side by side (one per
// datastore) share nothing.
class SYNCML_API CGenericDS_SyncML_Agent : public CSyncMLAgent_Recipient {
public:
    static constexpr int kMaxIdleRounds = 8;

    CGenericDS_SyncML_Agent();
    // A copy starts without session state.
    CGenericDS_SyncML_Agent(const CGenericDS_SyncML_Agent& other);
    CGenericDS_SyncML_Agent& operator=(const CGenericDS_SyncML_Agent& other);
    ~CGenericDS_SyncML_Agent() override;

    // The Recipient's answer, then the fixes above. 1, or 0 when unusable.
    int ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) override;
    // Round trips until both packages are complete and the phone owes no answer. 1 or 0.
    int Synchronization() override;
    // The Recipient's phases with the changes taken as the session's mode says.
    int ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;
    int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;
    // A message of the phone after the PC's Final: its Statuses and Maps are
    // applied and answered; `done` is set when it was the phone's Final. 1 or 0.
    virtual int ParseClosingMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done);
    // A device-information document naming the session's datastore (the
    // phone's Alert target), DevInf 1.2 when the phone speaks SyncML 1.2.
    int GetDeviceInfo(CxString& devInf, CxString& contentType) override;
    // The mode the last session ran in (200..205, as the PC's Alert named it;
    // 201 once the phone refused the PC's Alert with 508); 0 before one.
    int GetSyncMode() const;

private:
    friend struct syncml::profiles::GenericChanges;
    // The session's mode and what it has seen of the client's items.
    std::unique_ptr<syncml::profiles::ModeSession> m_pModes;
};
