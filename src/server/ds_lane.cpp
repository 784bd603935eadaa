// The datastore agent's side of a session with several datastores: its
// transport (its part of each client message in, its answer out, both through
// the session server) and what it tells the session server.
#include "server/ds_lane.h"

#include <cstring>

#include "engine/access.h"
#include "syncml/ds_session.h"

namespace syncml::server {
namespace {

Lane& LaneOf(void* param) { return *static_cast<Lane*>(param); }

// Copies a message into the agent's receive buffer; 0 when it does not fit.
int Deliver(const std::string& message, unsigned char* buf, int* len) {
    if (buf == nullptr || len == nullptr || *len < 0 || message.size() > static_cast<std::size_t>(*len)) return 0;
    std::memcpy(buf, message.data(), message.size());
    *len = static_cast<int>(message.size());
    return 1;
}

int Receive(void* param, unsigned char* buf, int* len, const char* contentType) {
    Lane& lane = LaneOf(param);
    Shared& s = *lane.shared;
    std::unique_lock lock(s.mutex);
    if (!s.multi) {
        // One datastore: its agent reads the client's messages itself; only
        // the first one was read already (to learn the datastores).
        if (s.closed) return 0;
        if (!lane.firstTaken) {
            lane.firstTaken = true;
            return Deliver(s.firstMessage, buf, len);
        }
        lock.unlock();
        return s.host.m_pReceCallBack(s.host.m_pParam, buf, len, contentType);
    }
    lane.waiting = true;
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return lane.hasInbox || s.over || s.closed; });
    lane.waiting = false;
    if (!lane.hasInbox) return 0;
    lane.hasInbox = false;
    return Deliver(lane.inbox, buf, len);
}

int Send(void* param, unsigned char* data, int len, const char* contentType) {
    Lane& lane = LaneOf(param);
    Shared& s = *lane.shared;
    std::unique_lock lock(s.mutex);
    if (s.closed || data == nullptr || len < 0) return 0;
    if (!s.multi) {
        lock.unlock();
        return s.host.m_pSendCallBack(s.host.m_pParam, data, len, contentType);
    }
    lane.outbox.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    lane.hasOutbox = true;
    // Read here, on the agent's own thread: the agent may be gone once the session looks.
    if (lane.agent != nullptr) {
        lane.nextCmdID = engine::Access::NextCmdID(*lane.agent);
        lane.sendingChunks = engine::Access::SendingChunks(*lane.agent);
    }
    s.cv.notify_all();
    return 1;
}

void Progress(void* param, SSyncMLProgress* progress) {
    Shared& s = *LaneOf(param).shared;
    // Several agents at once would report from several threads: only one datastore's progress is told.
    if (!s.multi && s.host.m_pProgressCallBack != nullptr) s.host.m_pProgressCallBack(s.host.m_pParam, progress);
}

int Abort(void* param) {
    Shared& s = *LaneOf(param).shared;
    {
        std::lock_guard lock(s.mutex);
        if (s.closed) return 1;
        if (s.multi) return 0;  // the session server polls the host between messages
    }
    return s.host.m_pAbortCallBack != nullptr ? s.host.m_pAbortCallBack(s.host.m_pParam) : 0;
}

}  // namespace

SSyncMLCallBack LaneCallBack(Lane& lane) {
    SSyncMLCallBack cb{};
    cb.m_pParam = &lane;
    cb.m_pSendCallBack = Send;
    cb.m_pReceCallBack = Receive;
    cb.m_pProgressCallBack = Progress;
    cb.m_pAbortCallBack = Abort;
    return cb;
}

void LaneStarted(Lane& lane, const CxString& type, const CxString& version) {
    std::lock_guard lock(lane.shared->mutex);
    lane.started = true;
    lane.type = type;
    lane.version = version;
    profiles::UseCurrentFormat(lane.type, lane.version);
    lane.shared->cv.notify_all();
}

void LaneEnded(Lane& lane, int result, const std::string& failure) {
    std::lock_guard lock(lane.shared->mutex);
    lane.ended = true;
    lane.ok = result == 1;
    lane.failure = failure;
    lane.shared->cv.notify_all();
}

bool LaneSessionOver(Lane& lane) {
    std::lock_guard lock(lane.shared->mutex);
    return lane.shared->over;
}

bool LaneIsMulti(Lane& lane) {
    std::lock_guard lock(lane.shared->mutex);
    return lane.shared->multi;
}

int LaneReserved(Lane& lane) {
    std::lock_guard lock(lane.shared->mutex);
    return lane.reserved;
}

std::vector<profiles::DevInfDatastore> LaneDatastores(Lane& lane) {
    std::lock_guard lock(lane.shared->mutex);
    std::vector<profiles::DevInfDatastore> stores;
    for (const auto& other : lane.shared->lanes) {
        if (other->started) stores.push_back({CxString(other->uri), other->type, other->version});
    }
    return stores;
}

}  // namespace syncml::server
