// Running one session with an agent of the library: the phone profiles (a
// name -> agent factory table) and the SessionRunner that copies the prepared
// store into the agent, runs the datastore's entry point and copies it back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/session_driver.h"
#include "core/http/sync_peek.h"
#include "syncml/agent_recipient.h"
#include "syncml/callback.h"

namespace syncml::host {

// What a runner needs from an agent made for a profile: the agent itself
// (every session agent is built on the recipient's session frame) and whether
// its last session ran as a slow sync.
class HostAgent {
public:
    virtual ~HostAgent() = default;
    virtual CSyncMLAgent_Recipient& Agent() = 0;
    virtual bool SlowSync() const = 0;
    // The anchor of the last good session, which a write entry point does not
    // read from the store: an agent kept across sessions would still hold it,
    // a new agent per session has to be told (else every session is slow).
    virtual void SetLastAnchor(const char* anchor) = 0;
};

// An agent class of the library made usable as a HostAgent.
template <class AgentClass>
class ProfileAgent final : public AgentClass, public HostAgent {
public:
    CSyncMLAgent_Recipient& Agent() override { return *this; }
    bool SlowSync() const override { return slow_ || this->m_bSlowSync; }
    void SetLastAnchor(const char* anchor) override { this->m_strLastAnchor = anchor ? anchor : ""; }

    // The mode shows in the first Alert of each side: 201 (slow sync) from
    // the phone (which then sends everything, whatever the agent answers) or
    // from the agent.
    int ReadMsg(unsigned char*& buf, int& len) override {
        const int ok = AgentClass::ReadMsg(buf, len);
        if (ok && !phoneAlert_) phoneAlert_ = SlowAlert(buf, len, slow_);
        return ok;
    }
    int WriteMsg(unsigned char* xml, int len) override {
        if (!ownAlert_) ownAlert_ = SlowAlert(xml, len, slow_);
        return AgentClass::WriteMsg(xml, len);
    }

private:
    // true when the message text has an Alert; sets `slow` when its code is 201.
    static bool SlowAlert(const unsigned char* xml, int len, bool& slow) {
        MessagePeek peek;
        if (xml == nullptr || len <= 0 ||
            !PeekMessage(std::string_view(reinterpret_cast<const char*>(xml), static_cast<std::size_t>(len)), peek) ||
            !peek.hasAlert)
            return false;
        slow = slow || peek.alertCode == "201";
        return true;
    }

    bool phoneAlert_ = false;
    bool ownAlert_ = false;
    bool slow_ = false;
};

struct Profile {
    const char* name;
    const char* description;
    std::function<std::unique_ptr<HostAgent>()> make;  // a new agent for one session
    // Its agents are CDS_Datastore_Agents: `serve` runs a CDS_Session_Server
    // session with one of them per datastore the client names.
    bool datastoreAgents = false;
};

// The profiles of this build, the default first.
const std::vector<Profile>& Profiles();
// "generic": the agent for standard SyncML DS clients that open the session.
const char* DefaultProfileName();
// The profile with this name (any case; empty: the default), or null with
// `error` naming the profiles there are.
const Profile* FindProfile(const std::string& name, std::string& error);

// Runs the session with a new agent of `profile` whose transport is
// `callbacks` (copied; m_pParam must outlive Run). xmlCodec: messages travel
// as XML text instead of WBXML.
class AgentRunner : public SessionRunner {
public:
    AgentRunner(const Profile& profile, SSyncMLCallBack callbacks, bool xmlCodec);
    SessionOutcome Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) override;

    // Called with each new agent before its session (addresses, a notification package).
    using Prepare = std::function<void(CSyncMLAgent_Recipient& agent, const DatastoreInfo& datastore)>;
    void SetPrepare(Prepare prepare) { prepare_ = std::move(prepare); }

private:
    const Profile& profile_;
    SSyncMLCallBack callbacks_;
    bool xmlCodec_;
    Prepare prepare_;
};

}  // namespace syncml::host
