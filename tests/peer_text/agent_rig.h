// Every agent class set up for whole sessions against the simulated phone: the classes with
// how their sessions open, and a rig holding one agent, its phone and its store.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "phone_sim.h"
#include "san_push.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

namespace syncml::test {

enum class Opening { ByPhone, ByPc, BySan };

struct AgentCase {
    const char* name;
    std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> make;
    Opening opening;
    int version;    // the phone's SyncML version
    bool messages;  // the message store (SMS) instead of contacts
};

// The agent classes, each with a phone version it speaks.
const std::vector<AgentCase>& AllAgents();

// One agent, its phone and its store, wired together: a session runs with Run().
class AgentRig {
public:
    AgentRig(const AgentCase& agent, sim::PhoneConfig config, bool raw = false);
    sim::SimulatedPhone& Phone() { return phone_; }
    sim::Datastore& Datastore() { return *ds_; }
    CSyncMLDB_CT& Store() { return *store_; }
    CSyncMLAgent_Recipient& Agent() { return *agent_; }
    // A record of the store's kind whose text holds text.
    std::string Record(const std::string& text) const;
    // Runs one session as the agent class opens it; the entry point's result.
    int Run();

private:
    AgentCase case_;
    sim::SimulatedPhone phone_;
    sim::SanPushPhone push_;
    sim::Datastore* ds_ = nullptr;
    std::unique_ptr<CSyncMLAgent_Recipient> agent_;
    CSyncMLDB_CT* store_ = nullptr;
    SSyncMLCallBack callBack_{};
};

// Item texts, sorted (the uids differ between the sides): of the PC's store (a parsed value's
// terminator removed) and of the phone's datastore.
std::vector<std::string> PcTexts(CSyncMLDB_CT& store);
std::vector<std::string> PhoneTexts(const sim::Datastore& ds);
std::vector<std::string> Sorted(std::vector<std::string> texts);

}  // namespace syncml::test
