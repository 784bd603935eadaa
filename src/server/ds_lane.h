// The slot of one datastore in a session with several datastores, and the
// state its agent and the session server share. Everything here is guarded by
// Shared::mutex; the agent's side runs on the host's thread of that agent,
// the server's side on the thread that runs CDS_Session_Server::Run.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "profiles/server_devinf.h"
#include "syncml/callback.h"
#include "syncml/types.h"

class CDS_Datastore_Agent;

namespace syncml::server {

// Datastores served in one session.
inline constexpr int kMaxDatastores = 100;

struct Shared;

struct Lane {
    Shared* shared = nullptr;
    int index = 0;
    std::string uri;  // the datastore as the client's Alert names it

    bool decided = false;  // attached, or detached
    CDS_Datastore_Agent* agent = nullptr;
    bool started = false;  // its session runs (type known)
    CxString type, version;
    bool waiting = false;  // in its receive callback, waiting for its part of the next message
    bool ended = false;
    bool ok = false;
    std::string failure;

    std::string inbox;  // its part of the client's message
    bool hasInbox = false;
    std::string outbox;  // its answer
    bool hasOutbox = false;
    int reserved = 0;  // bytes of the message the datastores before it took
    // Told by the agent with each answer: the CmdID its next command would
    // take, and whether a large object of its is part sent (its next chunk
    // must follow in the next message, nothing of another datastore between).
    int nextCmdID = 1;
    bool sendingChunks = false;
    bool firstTaken = false;  // one datastore: the first message was handed over

    bool Active() const { return agent != nullptr && !ended; }
};

struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    SSyncMLCallBack host{};  // the client's transport
    bool xml = false;        // the client's messages are XML text
    bool multi = false;      // several datastores: messages are split and joined
    bool over = false;       // the session ended well: waiting agents end
    bool closed = false;     // the session failed or was stopped: waiting agents fail
    std::string firstMessage;  // the client's first message as received
    std::vector<std::unique_ptr<Lane>> lanes;
};

// The agent's side (src/server/ds_lane.cpp).
// The transport of a lane's agent.
SSyncMLCallBack LaneCallBack(Lane& lane);
void LaneStarted(Lane& lane, const CxString& type, const CxString& version);
void LaneEnded(Lane& lane, int result, const std::string& failure);
// True when the session ended well and the lane should stop waiting.
bool LaneSessionOver(Lane& lane);
bool LaneIsMulti(Lane& lane);
int LaneReserved(Lane& lane);
// The datastores of the session for the device information (those whose agents run).
std::vector<profiles::DevInfDatastore> LaneDatastores(Lane& lane);

}  // namespace syncml::server
