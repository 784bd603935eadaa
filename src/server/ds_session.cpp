// CDS_Session_Server: the transport of a session with several datastores.
// The client's message is split into the part of each datastore (its Alert,
// Sync and Map, the Statuses for its commands, the header for all); each part
// goes to the datastore's agent in turn, and the agents' answers go out as one
// message: the first agent's header and header Status, then every agent's
// commands, Final when every agent's answer was. The agents number their
// commands on one counter, a client's Status goes to the agent that awaits it,
// an agent's changes get the room of the message that the agents before it
// left, and an agent in the middle of a large object answers first and alone
// with changes until its last chunk is out.
#include "syncml/ds_session.h"

#include <algorithm>
#include <new>

#include "engine/access.h"
#include "engine/probe_meter.h"
#include "model/document_fault.h"
#include "server/ds_lane.h"
#include "server/ds_message.h"

using syncml::engine::Access;
using syncml::server::Lane;
using syncml::server::MessageCommand;
using syncml::server::MessageParts;
using syncml::server::Shared;

namespace {

// Largest message size taken from a client's header (the receive buffer is four times it).
constexpr int kLargestPeerMsgSize = 16 * 1024 * 1024;
// Rounds in a row in which neither side gets on before the session fails.
constexpr int kMaxIdleRounds = CGenericDS_SyncML_Agent::kMaxIdleRounds;
constexpr int kNotFound = 404;
// The room left for a datastore's changes while another one's large object is under way.
constexpr int kNoRoom = 1 << 30;

// The Alerts that name a datastore to synchronise (225: resume a session).
// Room kept in a message for the answers of a datastore whose agent comes
// later: a Status for each command of its part (nested ones included) and its
// own Sync. Generous, so that the joined message never exceeds the client's size.
constexpr int kAnswerRoom = 200;
constexpr int kSyncRoom = 256;

int AnswerRoom(const std::vector<const MessageCommand*>& part) {
    int room = kSyncRoom;
    for (const MessageCommand* cmd : part) {
        if (cmd->name == "Status") continue;
        for (std::size_t at = cmd->text.find("<CmdID>"); at != std::string_view::npos; at = cmd->text.find("<CmdID>", at + 7))
            room += kAnswerRoom;
    }
    return room;
}

// Why a message is no SyncML message, with where it went wrong when the text tells.
syncml::Error NotSyncML(const char* which, std::string_view xml) {
    syncml::Error fault = syncml::model::FindDocumentFault(xml);
    if (fault.ok()) fault = syncml::Error(syncml::ErrorCode::kNotSyncML);
    fault.detail = std::string(which) + (fault.detail.empty() ? "" : ": " + fault.detail);
    return fault;
}

using syncml::Error;
using syncml::ErrorCode;

// A failed transfer of `what`, with the transport's own words when they say more than the code.
Error TransportFailure(CSyncMLAgent& wire, ErrorCode code, const std::string& what) {
    const std::string why = wire.GetLastErrorText() != nullptr ? wire.GetLastErrorText() : "";
    if (why.empty() || why == syncml::ErrorMessage(code)) return Error(code, what);
    // A message arrived but its bytes could not be read.
    if (code == ErrorCode::kReceiveFailed) return Error(ErrorCode::kNotSyncML, what + ": " + why);
    return Error(code, what + " (" + why + ")");
}

// Why a datastore's session failed: its agent's words (or that it did not end).
Error LaneFailure(const Lane& lane) {
    return Error(ErrorCode::kDatastoreFailed,
                 "datastore " + lane.uri + ": " + (lane.failure.empty() ? "its session did not complete" : lane.failure));
}

bool IsSyncAlertCode(int code) { return (code >= 200 && code <= 210) || code == 225; }

// True when the client's message only answers and waits (Statuses and Alert 222).
bool ClientIdle(const MessageParts& msg) {
    if (msg.final) return false;
    return std::all_of(msg.commands.begin(), msg.commands.end(), [](const MessageCommand& cmd) {
        return cmd.name == "Status" || (cmd.name == "Alert" && cmd.alertCode == 222);
    });
}

}  // namespace

struct CDS_Session_Server::Impl {
    Shared shared;
    // The client's side of the transport: receive buffer, WBXML, the size check, diagnostics dumps.
    CSyncMLAgent_Recipient wire;
    syncml::Error failure;    // the session's first failure, kept as a value
    std::string failureText;  // its words, made at the edge (GetLastErrorText)
    std::string devInf;  // the client's device information, once it sent it
    bool haveTransport = false;
    bool begun = false;
    // The one counter of the session's commands on the wire: each agent in
    // turn numbers its commands from where the one before it stopped.
    int nextCmdID = 1;

    int Fail(const syncml::Error& why) {
        std::lock_guard lock(shared.mutex);
        if (failure.ok()) failure = why;
        shared.closed = true;
        shared.cv.notify_all();
        return 0;
    }
    bool Closed() {
        std::lock_guard lock(shared.mutex);
        return shared.closed;
    }
    // The client's next message as XML text; false when none arrived.
    bool Receive(std::string& xml, std::string* raw);
    // Notes the client's device information when msg carries it (decoded
    // from WBXML by the transport, else the XML text); true when it did.
    bool NoteDevInf(const MessageParts& msg);
    // The datastore a command names, or -1.
    int LaneFor(const std::string& target) const;
    // The running datastore whose agent awaits this Status, or null.
    Lane* AwaitedBy(const std::vector<Lane*>& active, const MessageCommand& status) const;
    // Begin's work: the first message read, its datastores listed.
    int Start();
    int RunMulti();
    // One round: the client's message to every datastore, their answers out as one.
    // 1 go on, 0 failed, 2 the session is over.
    int Round(const std::string& xml, int& idle);
};

bool CDS_Session_Server::Impl::Receive(std::string& xml, std::string* raw) {
    int n = 0;
    unsigned char* buf = Access::ReceiveBuffer(wire, n);
    if (buf == nullptr) return false;
    if (raw == nullptr) {
        if (!wire.ReadMsg(buf, n)) return false;
        xml.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        return true;
    }
    // The first message is also kept as received: with one datastore its agent reads it itself.
    SSyncMLCallBack keep = shared.host;
    struct Capture {
        SSyncMLCallBack host;
        std::string* raw;
    } capture{shared.host, raw};
    keep.m_pParam = &capture;
    keep.m_pReceCallBack = [](void* param, unsigned char* b, int* len, const char* type) {
        auto& c = *static_cast<Capture*>(param);
        const int ok = c.host.m_pReceCallBack(c.host.m_pParam, b, len, type);
        if (ok && len != nullptr && *len > 0) c.raw->assign(reinterpret_cast<const char*>(b), static_cast<std::size_t>(*len));
        return ok;
    };
    keep.m_pSendCallBack = [](void* param, unsigned char* d, int len, const char* type) {
        auto& c = *static_cast<Capture*>(param);
        return c.host.m_pSendCallBack(c.host.m_pParam, d, len, type);
    };
    keep.m_pProgressCallBack = nullptr;
    keep.m_pAbortCallBack = nullptr;
    wire.SetCallBack(&keep);
    const bool ok = wire.ReadMsg(buf, n) != 0;
    wire.SetCallBack(&shared.host);
    if (!ok) return false;
    xml.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    return true;
}

int CDS_Session_Server::Impl::LaneFor(const std::string& target) const {
    for (const auto& lane : shared.lanes) {
        if (lane->uri == target) return lane->index;
    }
    return -1;
}

bool CDS_Session_Server::Impl::NoteDevInf(const MessageParts& msg) {
    std::string text = syncml::server::DevInfOf(msg);
    if (text.empty()) return false;
    // The transport puts a marker in place of device information it decoded from WBXML.
    if (!shared.xml && !Access::PeerDevInf(wire).empty()) text = Access::PeerDevInf(wire);
    devInf = std::move(text);
    return true;
}

Lane* CDS_Session_Server::Impl::AwaitedBy(const std::vector<Lane*>& active, const MessageCommand& status) const {
    for (Lane* lane : active) {
        if (Access::AwaitsStatus(*lane->agent, status.msgRef, status.cmdRef)) return lane;
    }
    return nullptr;
}

CDS_Session_Server::CDS_Session_Server() : m_pImpl(std::make_unique<Impl>()) {}

CDS_Session_Server::~CDS_Session_Server() = default;

int CDS_Session_Server::SetCallBack(SSyncMLCallBack* callBack) {
    if (callBack == nullptr || callBack->m_pParam == nullptr || callBack->m_pSendCallBack == nullptr ||
        callBack->m_pReceCallBack == nullptr)
        return 0;
    m_pImpl->shared.host = *callBack;
    m_pImpl->haveTransport = m_pImpl->wire.SetCallBack(callBack) != 0;
    return m_pImpl->haveTransport ? 1 : 0;
}

void CDS_Session_Server::SetXMLCodec() {
    m_pImpl->shared.xml = true;
    m_pImpl->wire.SetXMLCodec();
}

int CDS_Session_Server::Begin() {
    try {
        return m_pImpl->Start();
    } catch (const std::bad_alloc&) {
        return m_pImpl->Fail(Error(ErrorCode::kTooLarge, "memory ran out"));
    } catch (...) {
        return m_pImpl->Fail(Error(ErrorCode::kUnsupported, "an internal error"));
    }
}

int CDS_Session_Server::Impl::Start() {
    Impl& s = *this;
    if (!s.haveTransport || s.begun) return s.Fail(Error(ErrorCode::kNotReady, "no transport, or the session has begun already"));
    s.begun = true;
    std::string xml, raw;
    if (!s.Receive(xml, &raw)) {
        return s.Fail(TransportFailure(s.wire, ErrorCode::kReceiveFailed, "the client's first message"));
    }
    MessageParts msg;
    if (!syncml::server::ReadMessage(xml, msg)) return s.Fail(NotSyncML("the client's first message", xml));
    if (msg.maxMsgSize > 0) Access::UsePeerMessageSize(s.wire, std::min(msg.maxMsgSize, kLargestPeerMsgSize));
    s.NoteDevInf(msg);
    for (const MessageCommand& cmd : msg.commands) {
        if (cmd.name != "Alert" || !IsSyncAlertCode(cmd.alertCode) || cmd.target.empty()) continue;
        if (s.LaneFor(cmd.target) != -1 || s.shared.lanes.size() >= syncml::server::kMaxDatastores) continue;
        auto lane = std::make_unique<Lane>();
        lane->shared = &s.shared;
        lane->index = static_cast<int>(s.shared.lanes.size());
        lane->uri = cmd.target;
        s.shared.lanes.push_back(std::move(lane));
    }
    if (s.shared.lanes.empty()) return s.Fail(Error(ErrorCode::kNoDatastore, "the client's first message names none"));
    s.shared.multi = s.shared.lanes.size() > 1;
    s.shared.firstMessage = s.shared.multi ? xml : raw;
    return 1;
}

int CDS_Session_Server::GetDatastoreCount() const { return static_cast<int>(m_pImpl->shared.lanes.size()); }

const char* CDS_Session_Server::GetDatastoreURI(int i) const {
    const auto& lanes = m_pImpl->shared.lanes;
    return i >= 0 && i < static_cast<int>(lanes.size()) ? lanes[static_cast<std::size_t>(i)]->uri.c_str() : "";
}

int CDS_Session_Server::Attach(int i, CDS_Datastore_Agent& agent) {
    Shared& s = m_pImpl->shared;
    std::lock_guard lock(s.mutex);
    if (i < 0 || i >= static_cast<int>(s.lanes.size())) return 0;
    Lane& lane = *s.lanes[static_cast<std::size_t>(i)];
    if (lane.decided) return 0;
    lane.decided = true;
    lane.agent = &agent;
    agent.m_pLane = &lane;
    // Every datastore's agent learns what the client's device information says.
    Access::TakePeerDevInf(agent, m_pImpl->devInf);
    SSyncMLCallBack cb = syncml::server::LaneCallBack(lane);
    agent.SetCallBack(&cb);
    // Each agent of a shared session dumps its part of the messages under a name of its own.
    syncml::engine::Access::Env(agent).dumpPrefix = s.multi ? "Datastore" + std::to_string(i + 1) + "_" : "";
    if (s.multi) {
        // The agents' answers are joined as text, and the datastores number their commands apart.
        agent.SetXMLCodec();
    } else if (s.xml) {
        agent.SetXMLCodec();
    }
    s.cv.notify_all();
    return 1;
}

void CDS_Session_Server::Detach(int i) {
    Shared& s = m_pImpl->shared;
    std::lock_guard lock(s.mutex);
    if (i < 0 || i >= static_cast<int>(s.lanes.size())) return;
    Lane& lane = *s.lanes[static_cast<std::size_t>(i)];
    if (lane.agent != nullptr && !lane.ended) {
        // Its entry point returned without running the session (no store, say).
        lane.ended = true;
        lane.ok = false;
        if (lane.failure.empty()) lane.failure = "the agent of datastore " + lane.uri + " did not run";
    }
    // The agent itself may be gone by now: it is never looked at again.
    lane.decided = true;
    s.cv.notify_all();
}

int CDS_Session_Server::Run() {
    Impl& s = *m_pImpl;
    if (!s.begun || s.shared.lanes.empty()) return s.Fail(Error(ErrorCode::kNotReady, "the session has not begun"));
    {
        // Every datastore is attached (and its agent waits for its part) or left out.
        std::unique_lock lock(s.shared.mutex);
        s.shared.cv.wait(lock, [&] {
            if (s.shared.closed) return true;
            return std::all_of(s.shared.lanes.begin(), s.shared.lanes.end(), [](const auto& lane) {
                return lane->decided && (lane->agent == nullptr || lane->ended || lane->started);
            });
        });
        if (s.shared.closed) return 0;
        const bool any = std::any_of(s.shared.lanes.begin(), s.shared.lanes.end(),
                                     [](const auto& lane) { return lane->agent != nullptr; });
        if (!any) {
            lock.unlock();
            return s.Fail(Error(ErrorCode::kNoDatastore, "none of the client's datastores is served"));
        }
    }
    int result = 0;
    // Memory running out inside the standard library, say, fails the session
    // (its agents end) instead of crossing the exported API.
    try {
        result = s.shared.multi ? s.RunMulti() : 1;
    } catch (const std::bad_alloc&) {
        result = s.Fail(Error(ErrorCode::kTooLarge, "memory ran out"));
    } catch (...) {
        result = s.Fail(Error(ErrorCode::kUnsupported, "an internal error"));
    }
    std::unique_lock lock(s.shared.mutex);
    if (!s.shared.multi) {
        s.shared.cv.wait(lock, [&] { return s.shared.closed || s.shared.lanes.front()->ended; });
    }
    for (const auto& lane : s.shared.lanes) {
        if (lane->agent == nullptr) continue;
        if (!lane->ended || !lane->ok) {
            result = 0;
            if (s.failure.ok()) s.failure = LaneFailure(*lane);
        }
    }
    return result;
}

int CDS_Session_Server::Impl::RunMulti() {
    std::string xml = shared.firstMessage;
    int idle = 0;
    for (;;) {
        const int round = Round(xml, idle);
        if (round != 1) return round == 2 ? 1 : 0;
        if (shared.host.m_pAbortCallBack != nullptr && shared.host.m_pAbortCallBack(shared.host.m_pParam) != 0)
            return Fail(Error(ErrorCode::kAborted, "between two messages"));
        if (!Receive(xml, nullptr)) {
            return Fail(TransportFailure(wire, ErrorCode::kReceiveFailed, "the client's next message"));
        }
    }
}

int CDS_Session_Server::Impl::Round(const std::string& xml, int& idle) {
    MessageParts msg;
    if (!syncml::server::ReadMessage(xml, msg)) return Fail(NotSyncML("a message of the client", xml));

    const bool newDevInf = NoteDevInf(msg);
    std::vector<Lane*> active;
    {
        // Every running agent waits for its part (its table of commands
        // awaiting a status is looked at, its next CmdID set).
        std::unique_lock lock(shared.mutex);
        shared.cv.wait(lock, [&] {
            return shared.closed || std::all_of(shared.lanes.begin(), shared.lanes.end(), [](const auto& l) {
                       return !l->Active() || l->waiting;
                   });
        });
        if (shared.closed) return 0;
        for (const auto& lane : shared.lanes) {
            if (lane->Active()) active.push_back(lane.get());
        }
    }
    if (active.empty()) return 2;
    // A datastore in the middle of a large object answers first: its next
    // chunk follows the last one with nothing of another datastore between.
    std::stable_partition(active.begin(), active.end(), [](Lane* l) { return l->sendingChunks; });
    const bool chunkDue = active.front()->sendingChunks;
    Lane* const header = active.front();

    // Each command to the datastore it belongs to; those of datastores not
    // served (or no longer running) are answered here.
    std::vector<std::vector<const MessageCommand*>> parts(shared.lanes.size());
    std::vector<const MessageCommand*> unserved;
    for (const MessageCommand& cmd : msg.commands) {
        if (cmd.name == "Status") {
            if (cmd.cmdRef == 0) {
                for (Lane* lane : active) parts[static_cast<std::size_t>(lane->index)].push_back(&cmd);
                continue;
            }
            // To the agent that awaits it; one that no agent awaits (for a
            // command of an agent that has ended, say) asks nothing.
            if (Lane* owner = AwaitedBy(active, cmd)) parts[static_cast<std::size_t>(owner->index)].push_back(&cmd);
            continue;
        }
        // An Alert belongs to a datastore when it opens one (a sync Alert) or names one; an
        // Alert 222 addressed to the server itself (as standard clients send it) does not.
        const bool addressed =
            cmd.name == "Sync" || cmd.name == "Map" ||
            (cmd.name == "Alert" && !cmd.target.empty() && (IsSyncAlertCode(cmd.alertCode) || LaneFor(cmd.target) >= 0));
        if (!addressed) {
            parts[static_cast<std::size_t>(header->index)].push_back(&cmd);
            continue;
        }
        const int k = LaneFor(cmd.target);
        const bool running = k >= 0 && std::find(active.begin(), active.end(), shared.lanes[static_cast<std::size_t>(k)].get()) != active.end();
        if (running) {
            parts[static_cast<std::size_t>(k)].push_back(&cmd);
        } else {
            unserved.push_back(&cmd);
        }
    }

    // The room the answers of the datastores after each one need (and the
    // Statuses for the commands of datastores not served).
    const int unservedRoom = kAnswerRoom * static_cast<int>(unserved.size());
    std::vector<int> roomAfter(active.size(), unservedRoom);
    for (std::size_t i = active.size() - 1; i-- > 0;) {
        roomAfter[i] = roomAfter[i + 1] + AnswerRoom(parts[static_cast<std::size_t>(active[i + 1]->index)]);
    }

    std::vector<std::string> answers;  // kept: the joined parts point into them
    answers.reserve(active.size());
    std::string head, tail, body;
    bool final = true;
    bool quiet = true;
    bool sendsNothing = true;  // no datastore sent a change (empty Syncs do not count)
    bool any = false;
    // Set once a datastore's answer carries a chunk that is not the last: the
    // others then send no change in this message.
    bool floorTaken = false;
    for (std::size_t n = 0; n < active.size(); ++n) {
        Lane* lane = active[n];
        {
            std::unique_lock lock(shared.mutex);
            // The WBXML of the joined message may exceed its text by a few
            // bytes; the agents before this one took body, those after it
            // need room for their answers. While another datastore's large
            // object is under way, none is left for changes.
            const bool held = floorTaken || (chunkDue && n > 0);
            lane->reserved = held ? kNoRoom
                                  : syncml::recipient::kWbxmlSlack + static_cast<int>(body.size()) + roomAfter[n];
            // Its commands go on from the last of the one before it; one that
            // is not first answers the header too (its Status is left out of
            // the joined message), with the number the next command takes.
            const int first = any ? nextCmdID - 1 : nextCmdID;
            lane->agent->m_nFirstCmdID = first;
            lane->agent->m_nCmdID = first;
            if (newDevInf) Access::TakePeerDevInf(*lane->agent, devInf);
            lane->inbox = syncml::server::Compose(msg, parts[static_cast<std::size_t>(lane->index)]);
            lane->hasInbox = true;
            shared.cv.notify_all();
            shared.cv.wait(lock, [&] { return lane->hasOutbox || lane->ended || shared.closed; });
            if (shared.closed) return 0;
            if (!lane->hasOutbox) {
                if (lane->ok) continue;  // its session ended without a word: it had nothing more to say
                lock.unlock();
                return Fail(LaneFailure(*lane));
            }
            answers.push_back(std::move(lane->outbox));
            lane->hasOutbox = false;
            nextCmdID = std::max(nextCmdID, lane->nextCmdID);
            floorTaken = floorTaken || lane->sendingChunks;
        }
        MessageParts answer;
        if (!syncml::server::ReadMessage(answers.back(), answer)) return Fail(NotSyncML(("an answer of datastore " + lane->uri).c_str(), answers.back()));
        if (!any) {
            head = std::string(answer.head);
            tail = std::string(answer.tail);
        }
        for (const MessageCommand& cmd : answer.commands) {
            if (any && syncml::server::IsHeaderStatus(cmd)) continue;
            body.append(cmd.text);
        }
        quiet = quiet && syncml::server::StatusesOnly(answer);
        sendsNothing = sendsNothing && syncml::server::NoChanges(answer);
        final = final && answer.final;
        any = true;
    }
    if (!any) return 2;  // every agent ended: nothing more to answer
    for (const MessageCommand* cmd : unserved) body += syncml::server::StatusText(nextCmdID++, msg.msgID, *cmd, kNotFound);

    std::string out = head + body + (final ? "<Final/>" : "") + tail;
    if (!wire.WriteMsg(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()))) {
        return Fail(TransportFailure(wire, ErrorCode::kSendFailed, "the answer of " + std::to_string(out.size()) + " bytes"));
    }

    // Each agent now waits for its next part or has ended.
    std::unique_lock lock(shared.mutex);
    shared.cv.wait(lock, [&] {
        return shared.closed || std::all_of(active.begin(), active.end(), [](Lane* l) { return l->waiting || l->ended; });
    });
    if (shared.closed) return 0;
    for (Lane* lane : active) {
        if (lane->ended && !lane->ok) {
            lock.unlock();
            return Fail(LaneFailure(*lane));
        }
    }
    if (final && quiet && msg.final) {
        // The answer asks nothing of the client, whose package was complete: the session is over.
        shared.over = true;
        shared.cv.notify_all();
        shared.cv.wait(lock, [&] {
            return shared.closed || std::all_of(active.begin(), active.end(), [](Lane* l) { return l->ended; });
        });
        return 2;
    }
    if (std::all_of(active.begin(), active.end(), [](Lane* l) { return l->ended; })) return 2;
    // A round in which the client only waits and no datastore sends a change
    // gets nothing on (a change that never finds room, say): bounded.
    idle = ClientIdle(msg) && sendsNothing ? idle + 1 : 0;
    if (idle > kMaxIdleRounds) {
        lock.unlock();
        return Fail(Error(ErrorCode::kNoProgress, std::to_string(idle) + " rounds in a row"));
    }
    return 1;
}

void CDS_Session_Server::Stop() { m_pImpl->Fail(Error(ErrorCode::kAborted, "the session was stopped")); }

const char* CDS_Session_Server::GetLastErrorText() const {
    Impl& s = *m_pImpl;
    std::lock_guard lock(s.shared.mutex);
    s.failureText = s.failure.ok() ? std::string() : s.failure.Text();
    return s.failureText.c_str();
}
