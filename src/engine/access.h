// The engine's door into an agent: the agent classes keep their members
// protected, and the message cycle, the profiles and the tests reach them
// through here instead of through friends of their own.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/environment.h"
#include "platform/error.h"
#include "syncml/agent.h"

namespace syncml::engine {

struct Access {
    static platform::Environment& Env(CSyncMLAgent& agent) { return *agent.m_pEnv; }
    // Hands the agent another environment (a test's fake clock, say); null is ignored.
    static void SetEnvironment(CSyncMLAgent& agent, std::shared_ptr<platform::Environment> env) {
        if (env) agent.m_pEnv = std::move(env);
    }
    // Hands the agent the engine's failure in words (the agent keeps its first). Returns 0.
    static int Fail(CSyncMLAgent& agent, const Error& error) { return agent._RecordFailure(error.Text()); }
    // The agent's receive buffer (made at four times its message size); n its size.
    static unsigned char* ReceiveBuffer(CSyncMLAgent& agent, int& n) { return agent._PrepareRevBuf(n); }
    // The peer's message size becomes the agent's (its buffers are made anew).
    static void UsePeerMessageSize(CSyncMLAgent& agent, int size) {
        agent.m_nMaxMsgSize = size;
        agent._ResetBuf();
    }
    // The CmdID the agent's next command takes.
    static int NextCmdID(const CSyncMLAgent& agent) { return agent.m_nCmdID; }
    // True while a large object of the agent's is part sent (its next chunk is due).
    static bool SendingChunks(const CSyncMLAgent& agent) { return agent.m_bMoreData; }
    // True when the agent awaits a Status for this command of that message.
    static bool AwaitsStatus(const CSyncMLAgent& agent, int msgRef, int cmdRef) {
        return agent.m_statusWait.Awaits(msgRef, cmdRef);
    }
    // The peer's device information as the agent's transport decoded it from WBXML ("" when none).
    static const std::string& PeerDevInf(const CSyncMLAgent& agent) { return agent.m_strDevInf; }
    // Hands the agent the peer's device information read elsewhere (by the
    // session of several datastores): a peer that does not list
    // SupportNumberOfChanges gets no NumberOfChanges.
    static void TakePeerDevInf(CSyncMLAgent& agent, const std::string& devInf) {
        if (devInf.empty()) return;
        agent.m_strDevInf = devInf;
        if (devInf.find("SupportNumberOfChanges") == std::string::npos) agent.SetNoSupportNumberOfChanged();
    }
    // Forgets the last session's failure (a session starts).
    static void ClearFailure(CSyncMLAgent& agent) { agent._ClearFailure(); }
};

}  // namespace syncml::engine
