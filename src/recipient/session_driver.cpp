// The session frame of CSyncMLAgent_Recipient: construction, Sync() with the
// backup/removal of the store file, the initial round trip and the engine's
// loop of round trips with the phone.
#include "syncml/agent_recipient.h"

#include <new>

#include "engine/access.h"
#include "engine/cycle.h"
#include "engine/incoming_object.h"

using syncml::engine::Cycle;

CSyncMLAgent_Recipient::CSyncMLAgent_Recipient() : m_nAuthStatus(200), m_nFixedMaxMsgSize(0) {}

CSyncMLAgent_Recipient::CSyncMLAgent_Recipient(const CSyncMLAgent_Recipient& other) = default;

CSyncMLAgent_Recipient& CSyncMLAgent_Recipient::operator=(const CSyncMLAgent_Recipient& other) = default;

CSyncMLAgent_Recipient::~CSyncMLAgent_Recipient() = default;

void CSyncMLAgent_Recipient::SetMaxMsgSize(int n) { m_nFixedMaxMsgSize = n; }

namespace {

// Runs the session's two phases; an exception (memory running out inside the
// standard library, say) ends the session as a failure instead of crossing
// the exported API.
bool RunPhases(CSyncMLAgent_Recipient& agent) {
    try {
        return agent.Initialization() && agent.Synchronization();
    } catch (const std::bad_alloc&) {
        Cycle::Fail(agent, syncml::ErrorCode::kTooLarge, "memory ran out");
    } catch (...) {
        Cycle::Fail(agent, syncml::ErrorCode::kUnsupported, "an internal error");
    }
    return false;
}

}  // namespace

int CSyncMLAgent_Recipient::Sync() {
    syncml::engine::Access::ClearFailure(*this);
    if (m_pCurDB == nullptr) return Cycle::Fail(*this, syncml::ErrorCode::kNoStore);
    m_nLastStatus = 200;
    _ResetProgress();
    syncml::engine::Incoming::Of(*this).Reset();  // no chunked item of an earlier session goes on

    // From here on the store lives in memory and in the backup file. The store
    // file is removed only once its copy to the backup succeeded: a failed copy
    // keeps the file, so the history is never lost. Without a store file,
    // Backup() reads the backup for recovery and there is nothing to remove.
    if (m_pCurDB->Backup()) m_pCurDB->Delete();

    if (RunPhases(*this)) {
        m_pCurDB->UpdateAnchor(m_strPeerNextAnchor);
        // A result that cannot be written (disk full, read-only folder) is no
        // success: the files still hold the last good session, and the agent
        // keeps its anchor so that the next session recovers as a slow sync.
        if (!m_pCurDB->Save()) return Cycle::Fail(*this, syncml::ErrorCode::kStoreNotWritten);
        m_strLastAnchor = m_strPeerNextAnchor;
        return 1;
    }
    // Failure: what was completed goes into the backup only, so that the next
    // session runs as a slow sync and recovers from it. It is written straight
    // to the backup: a store file holding a failed session's state under the old
    // anchor (say, after a crash between a save and the removal) would make the
    // next session a two-way one in which the phone's resent changes became
    // duplicates. When the backup cannot be written, the store file is saved and
    // copied as before, and kept when the copy fails.
    // Whatever ended it without saying why, the last status tells.
    Cycle::Fail(*this, syncml::ErrorCode::kPeerRefused, "the session ended (last status " + std::to_string(m_nLastStatus) + ")");
    if (m_pCurDB->SaveAsBackup()) return 0;
    m_pCurDB->Save();
    if (m_pCurDB->Backup()) m_pCurDB->Delete();
    return 0;
}

int CSyncMLAgent_Recipient::Initialization() {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!Cycle::Receive(*this, buf, len)) return 0;
    return _AnswerInitialMsg(buf, len);
}

int CSyncMLAgent_Recipient::Synchronization() {
    return Cycle::RoundTrips(*this, syncml::engine::RoundTripPolicy{});
}
