// The phone profiles and the agent-based session runner.
#include "core/session/agent_runner.h"

#include <algorithm>
#include <cctype>

#include "syncml/agent_profiles.h"
#include "syncml/ds_session.h"

namespace syncml::host {
namespace {

// The agent's store member for a datastore and the write entry point that
// runs a session on it as the host filled it.
CSyncMLDB_CT& MemberOf(CSyncMLAgent_Recipient& agent, DatastoreKind kind) {
    // Each listed kind maps to one member of the agent; Run copies the prepared store into that
    // member before the session and copies it back out afterwards.
    switch (kind) {
        case DatastoreKind::Contacts: return agent.m_dbPB;
        case DatastoreKind::Calendar: return agent.m_dbCal;
        case DatastoreKind::Tasks: return agent.m_dbTask;
        case DatastoreKind::Notes: return agent.m_dbNote;
        case DatastoreKind::Bookmarks: return agent.m_dbBookMark;
        case DatastoreKind::Sms: return agent.m_dbMessage;
        case DatastoreKind::Mms: return agent.m_dbMms;
    }
    // A value outside the listed kinds falls back to the contacts member.
    return agent.m_dbPB;
}

// Returns the library entry point's result; Run counts only 1 as success.
int RunEntryPoint(CSyncMLAgent_Recipient& agent, DatastoreKind kind) {
    switch (kind) {
        case DatastoreKind::Contacts: return agent.SyncWritePB();
        case DatastoreKind::Calendar: return agent.SyncWriteCal();
        case DatastoreKind::Tasks: return agent.SyncWriteTask();
        case DatastoreKind::Notes: return agent.SyncWriteNote();
        case DatastoreKind::Bookmarks: return agent.SyncWriteBookMark();
        case DatastoreKind::Sms: return agent.SyncWriteMessage();
        case DatastoreKind::Mms: return agent.SyncWriteMms();
    }
    // A kind outside the list runs nothing and yields 0, which Run reports as a failed session.
    return 0;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f; those bytes are
    // passed on unchanged in the default locale.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

const std::vector<Profile>& Profiles() {
    // Built once on first use; the first entry is the default, and only "generic" sets
    // datastoreAgents, the last field.
    static const std::vector<Profile> table = {
        {"generic", "standard SyncML DS clients that open the session (SyncEvolution and the like)",
         [] { return std::unique_ptr<HostAgent>(new ProfileAgent<CDS_Datastore_Agent>()); }, true},
        {"recipient", "the phone opens the session (SyncML DS client phones, the simulated phone)",
         [] { return std::unique_ptr<HostAgent>(new ProfileAgent<CSyncMLAgent_Recipient>()); }},
    };
    return table;
}

const char* DefaultProfileName() {
    return Profiles().front().name;
}

const Profile* FindProfile(const std::string& name, std::string& error) {
    // An empty name selects the first profile; any other is lowercased first, so "Recipient"
    // matches "recipient". The error quotes the name as given and lists every profile, since the
    // loop only ends without a match after visiting them all.
    const std::string wanted = name.empty() ? DefaultProfileName() : Lower(name);
    std::string names;
    for (const Profile& p : Profiles()) {
        if (wanted == p.name) return &p;
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    }
    error = "unknown profile '" + name + "' (available in this build: " + names + ")";
    return nullptr;
}

AgentRunner::AgentRunner(const Profile& profile, SSyncMLCallBack callbacks, bool xmlCodec)
    : profile_(profile), callbacks_(callbacks), xmlCodec_(xmlCodec) {}

SessionOutcome AgentRunner::Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) {
    // Each call makes a new agent, so nothing carries over from an earlier session except what is
    // copied in below.
    std::unique_ptr<HostAgent> host = profile_.make();
    if (!host) return {false, false, "no agent for profile " + std::string(profile_.name)};
    CSyncMLAgent_Recipient& agent = host->Agent();
    // The agent gets the address of the runner's own copy of the callbacks, so the runner has to
    // outlive the session.
    if (!agent.SetCallBack(&callbacks_)) return {false, false, "the transport was refused"};
    if (xmlCodec_) agent.SetXMLCodec();
    // The hook runs before the store is copied in, so it sees the agent's fresh store member.
    if (prepare_) prepare_(agent, datastore);
    CSyncMLDB_CT& member = MemberOf(agent, datastore.kind);
    member = store;  // same class: MakeStore made the datastore's store class
    // A new agent does not know the last anchor; without this every session would run as a slow
    // sync.
    host->SetLastAnchor(store.GetLastAnchor());
    const int ok = RunEntryPoint(agent, datastore.kind);
    // The store is copied back even on failure; by the SessionRunner contract the caller then
    // ignores it.
    store = member;
    SessionOutcome outcome;
    outcome.ok = ok == 1;
    outcome.slowSync = host->SlowSync();
    // The generic agent runs every mode a client asks for; the others two-way or slow.
    if (const auto* generic = dynamic_cast<const CGenericDS_SyncML_Agent*>(&agent)) outcome.mode = generic->GetSyncMode();
    if (!outcome.ok) {
        const int code = agent.GetLastError();
        const std::string why = agent.GetLastErrorText();
        // The message is chosen in order: code 52, then the library's own text, then code 0, then
        // the bare code. For example, code 7 with no text gives "a failing status ended the
        // session (error 7)".
        outcome.error = code == 52      ? "the phone is full (status 420)"
                        : !why.empty() ? why
                        : code == 0    ? "the connection ended or a message could not be read"
                                       : "a failing status ended the session (error " + std::to_string(code) + ")";
    }
    return outcome;
}

}  // namespace syncml::host
