// One SyncML DS server session in which a standard client synchronises
// several datastores at once (contacts, calendar, tasks and notes together,
// the normal case for a phone).
//
// CDS_Session_Server owns the transport of the session. It reads the
// client's first message and lists the datastores its sync Alerts name; the
// host gives each datastore it serves a CDS_Datastore_Agent with that
// datastore's store and runs the agent's entry point on a thread of its own
// (each agent is a whole single-datastore session: its anchors, sync mode,
// statuses, Map and store are its own). The session server splits every
// message of the client into the parts of each datastore, hands each part to
// its agent, and sends the agents' answers as one message within the client's
// message size. Commands for a datastore the host does not serve are answered
// 404 while the others proceed; the device information lists every datastore
// served.
//
// With one datastore the agent speaks to the client directly (its messages are
// exactly those of a CGenericDS_SyncML_Agent session).
//
//   CDS_Session_Server session;
//   session.SetCallBack(&transport);
//   if (session.Begin()) {
//       for (int i = 0; i < session.GetDatastoreCount(); ++i)
//           // known datastore: on a thread, agent i: session.Attach(i, agent), then agent.SyncReadPB() (...),
//           // then session.Detach(i); unknown: session.Detach(i)
//       int ok = session.Run();
//   }
#pragma once

#include <memory>

#include "syncml/agent_profiles.h"
#include "syncml/callback.h"
#include "syncml/export.h"

namespace syncml::server {
struct Lane;
}

// The agent of one datastore of a CDS_Session_Server session: the generic
// client profile, with the device information of the whole session, a Sync
// in every package of the PC (empty when it has no changes), and the end of
// the session decided for the whole message.
class SYNCML_API CDS_Datastore_Agent : public CGenericDS_SyncML_Agent {
public:
    CDS_Datastore_Agent();
    // A copy belongs to no session.
    CDS_Datastore_Agent(const CDS_Datastore_Agent& other);
    CDS_Datastore_Agent& operator=(const CDS_Datastore_Agent& other);
    ~CDS_Datastore_Agent() override;

    // The session of the selected store; its end is told to the session server. 1 or 0.
    int Sync() override;
    int Synchronization() override;
    int ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) override;
    // The device information naming every datastore of the session.
    int GetDeviceInfo(CxString& devInf, CxString& contentType) override;
    // Messages are declared in the client's SyncML version (1.0, 1.1 or 1.2),
    // which ReadMsg notes from each message of the client.
    void DeclareSyncML(CSyncMLEmtSyncML& doc) override;
    int ReadMsg(unsigned char*& buf, int& len) override;

private:
    friend class CDS_Session_Server;
    syncml::server::Lane* m_pLane = nullptr;  // the session's slot of this datastore; null: none
    CxString m_strClientVerDTD;                // the VerDTD of the client's last message
};

class SYNCML_API CDS_Session_Server {
public:
    CDS_Session_Server();
    ~CDS_Session_Server();
    CDS_Session_Server(const CDS_Session_Server&) = delete;
    CDS_Session_Server& operator=(const CDS_Session_Server&) = delete;

    // The host's transport (copied): 0 for a null record or one without
    // param, send or receive callback, else 1.
    int SetCallBack(SSyncMLCallBack* callBack);
    // The client's messages travel as XML text (default: WBXML).
    void SetXMLCodec();

    // Receives the client's first message and lists the datastores its sync
    // Alerts name. 1, or 0 when no message arrived or it names none.
    int Begin();
    int GetDatastoreCount() const;
    // The datastore's address as the client's Alert names it ("" out of range).
    const char* GetDatastoreURI(int i) const;

    // Makes the agent the one of datastore i: its transport and CmdIDs become
    // the session's. Call before the agent's entry point, on its thread. 1,
    // or 0 when i is out of range or already has an agent.
    int Attach(int i, CDS_Datastore_Agent& agent);
    // Datastore i gets no agent (the host does not serve it: its commands are
    // answered 404), or its agent's entry point has returned. Always safe to call.
    void Detach(int i);

    // Serves the session until every attached agent has ended, once each
    // datastore is attached or detached. 1 when every agent's session
    // completed, 0 otherwise (then GetLastErrorText says why).
    int Run();
    // Ends a running session as a failure (any thread).
    void Stop();
    const char* GetLastErrorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
