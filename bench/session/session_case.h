// One whole session between a recipient agent and the simulated phone, in process, for the
// session benchmarks: PC->phone (the host's new items go to the phone) or phone->PC (the
// phone's new items come to the host). The setup (a scratch data folder, one empty session so
// that both sides share anchors, then n new items on one side) stays outside what is measured.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "phone_sim.h"
#include "syncml/agent_recipient.h"

namespace syncml::bench {

enum class Direction { PcToPhone, PhoneToPc };

// "pc2phone" / "phone2pc"; false for any other name.
bool ParseDirection(const std::string& name, Direction& out);
const char* DirectionName(Direction d);

// A vCard of about 400 bytes, different for every i.
std::string Contact(int i);

// Points XDG_DATA_HOME / XDG_STATE_HOME at a fresh temporary folder while it lives, and
// removes the folder afterwards.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    std::filesystem::path root_;
};

// What one measured session did.
struct SessionResult {
    bool ok = false;             // the session completed and both sides hold the n items
    std::string failure;         // why not, when !ok
    int messages = 0;            // messages both ways
    std::size_t wireBytes = 0;   // bytes both ways
    std::size_t logBytes = 0;    // what the phone's session log holds (bytes and text of every message)
};

// The agent with the members a host cannot reach opened.
class BenchAgent : public CSyncMLAgent_Recipient {
public:
    using CSyncMLAgent_Recipient::m_dbPB;
    using CSyncMLAgent_Recipient::m_nMaxAddItem;
    using CSyncMLAgent_Recipient::m_nMaxDeleteItem;
    using CSyncMLAgent_Recipient::m_nMaxReplaceItem;
};

// Agent and phone prepared for one session of n new items in one direction. Prepare() does
// everything but the session; Run() is the session alone; Check() verifies its outcome.
class SessionCase {
public:
    SessionCase(Direction direction, int items, int maxMsgSize = 16384);
    ~SessionCase();

    // The scratch folder, the empty first session and the n new items. False when the
    // empty session failed.
    bool Prepare();
    // The measured session; the entry point's result.
    int Run();
    // Both sides hold the n items, the phone completed, nothing was found wrong.
    SessionResult Check(int runResult) const;

private:
    Direction direction_;
    int items_;
    std::unique_ptr<ScratchHome> home_;
    std::unique_ptr<sim::SimulatedPhone> phone_;
    std::unique_ptr<BenchAgent> agent_;
    SSyncMLCallBack callBack_{};
};

}  // namespace syncml::bench
