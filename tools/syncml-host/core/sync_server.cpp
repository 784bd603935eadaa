// The HTTP server of `serve` and its phone sessions.
#include "core/sync_server.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/phone_channel.h"
#include "core/safe_name.h"
#include "core/sync_peek.h"
#include "syncml/data_folder.h"

namespace syncml::host {
namespace {

using Clock = std::chrono::steady_clock;

// How long an HTTP handler waits for the agent's answer to a message.
constexpr std::chrono::milliseconds kReplyLimit{120000};
// How long a new session waits for the previous one to write its folder.
constexpr std::chrono::milliseconds kFinishLimit{10000};
// Most ended sessions whose closing messages are still acknowledged.
constexpr std::size_t kFinishedKept = 4096;
// With --once: how long the server waits for the closing message of the phone after the session.
constexpr std::chrono::milliseconds kClosingGrace{3000};

std::string UtcNow() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Rewrites the SyncML start tag of an XML message as <SyncML xmlns="syncml:SYNCML1.x">,
// keeping the version it names (1.1 when it names none), and every namespace
// attribute quoted with ' as one quoted with "; text before the start tag (the XML
// declaration) is dropped. Text without a SyncML start tag is left as it is.
void CanonicalXml(std::string& xml) {
    for (std::size_t at = 0; (at = xml.find("xmlns='", at)) != std::string::npos;) {
        const std::size_t end = xml.find('\'', at + 7);
        if (end == std::string::npos || xml.find_first_of("<>\"", at + 7) < end) break;
        xml[at + 6] = '"';
        xml[end] = '"';
        at = end + 1;
    }
    const std::size_t open = xml.find("<SyncML");
    if (open == std::string::npos) return;
    const std::size_t close = xml.find('>', open);
    if (close == std::string::npos) return;
    const std::string tag = xml.substr(open, close - open);
    const char* version = tag.find("1.2") != std::string::npos ? "1.2" : "1.1";
    xml.replace(0, close + 1, std::string("<SyncML xmlns=\"syncml:SYNCML") + version + "\">");
}

struct PhoneSession {
    std::string key;
    std::string device;  // the phone's address
    bool challenged = false;  // the agent's last answer challenged the phone's credentials
    std::string peer;  // address and device
    std::filesystem::path data;  // the data folder of this session
    const DatastoreInfo* datastore = nullptr;
    WireCodec codec = WireCodec::Wbxml;
    std::shared_ptr<PhoneChannel> channel;  // shared with the handlers waiting on it
    std::thread thread;
    Clock::time_point start = Clock::now();
};

// True when the agent's answer (as sent) refuses the phone's credentials with
// a challenge: a Status 401 or 407 for the header that carries a Chal.
bool IsChallenge(WireCodec codec, const std::string& bytes) {
    std::string xml, error;
    if (!MessageText(codec, bytes, xml, error)) return false;
    const std::size_t chal = xml.find("<Chal>");
    if (chal == std::string::npos) return false;
    const std::size_t data = xml.find("<Data>", xml.find("</Chal>", chal));
    return data != std::string::npos &&
           (xml.compare(data, 15, "<Data>401</Data") == 0 || xml.compare(data, 15, "<Data>407</Data") == 0);
}

// An agent of the session's profile that expects the configured credentials.
// It starts with the nonce the phone was last given and, when done, hands
// the nonce it gave the phone on for the phone's next session, so that an MD5
// credential is accepted at once instead of after a challenge.
class CheckingAgent final : public HostAgent {
public:
    CheckingAgent(std::unique_ptr<HostAgent> inner, std::function<void(const std::string&)> keepNonce)
        : inner_(std::move(inner)), keepNonce_(std::move(keepNonce)) {}
    ~CheckingAgent() override { keepNonce_(inner_->Agent().GetAuthNonce()); }
    CSyncMLAgent_Recipient& Agent() override { return inner_->Agent(); }
    bool SlowSync() const override { return inner_->SlowSync(); }
    void SetLastAnchor(const char* anchor) override { inner_->SetLastAnchor(anchor); }

private:
    std::unique_ptr<HostAgent> inner_;
    std::function<void(const std::string&)> keepNonce_;
};

// The folder name of a phone: its address made a safe name; when that had to
// change the address (or the address has a '-', as every name with a hash
// has), a hash of the exact address is added, so that two phones never share
// a folder.
std::string PhoneFolderName(const std::string& phone) {
    const std::string stem = SafeStem(phone);
    if (stem == phone && stem.find('-') == std::string::npos) return stem;
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : phone) hash = (hash ^ c) * 16777619u;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return stem + suffix;
}

HttpAnswer Text(int status, std::string body) {
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

}  // namespace

struct SyncServer::Impl {
    ServeConfig config;
    const Profile* profile = nullptr;
    httplib::Server http;
    int port = 0;

    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::string, std::unique_ptr<PhoneSession>> live;  // running sessions by key
    // Keys of the sessions that ended well, oldest first, with when they
    // ended: their phones' closing messages are acknowledged. A key is kept
    // for the idle timeout (a closing message comes sooner or never), however
    // many sessions end meanwhile, up to kFinishedKept keys.
    std::deque<std::pair<std::string, Clock::time_point>> finished;
    bool Finished(const std::string& key) const {
        return std::any_of(finished.begin(), finished.end(), [&](const auto& f) { return f.first == key; });
    }
    void ForgetFinished(const std::string& key) {
        std::erase_if(finished, [&](const auto& f) { return f.first == key; });
    }
    std::deque<std::unique_ptr<PhoneSession>> done;  // ended sessions whose thread is joined later
    int sessionsEnded = 0;
    bool closingAnswered = false;
    bool stopping = false;
    Clock::time_point lastEnd;
    std::mutex nonceMutex;
    std::map<std::string, std::string> nonces;  // phone address -> nonce of its next MD5 credential

    void Log(const std::string& line) {
        if (config.log) config.log(UtcNow() + " " + line);
    }

    // The data folder of a phone's sessions.
    std::filesystem::path DataOf(const std::string& phone) const {
        return config.perPhone ? config.data / PhoneFolderName(phone) : config.data;
    }
    // A running session that a new session of `phone` has to wait for: any
    // session by default, one on the same folder with perPhone. Caller holds the lock.
    PhoneSession* Blocking(const std::string& phone) {
        const std::filesystem::path data = DataOf(phone);
        for (auto& [key, s] : live) {
            if (!config.perPhone || s->data == data) return s.get();
        }
        return nullptr;
    }
    // With perPhone: as many sessions run as may. Caller holds the lock.
    bool Full() const {
        return config.perPhone && static_cast<int>(live.size()) >= std::max(1, config.maxSessions);
    }
    // The running session of `device` that challenged its credentials and waits
    // for its new try. Caller holds the lock.
    PhoneSession* Challenged(const std::string& device) {
        for (auto& [key, s] : live) {
            if (s->challenged && s->device == device) return s.get();
        }
        return nullptr;
    }
    void CloseAll() {
        for (auto& [key, s] : live) s->channel->Close();
    }

    HttpAnswer Answer(const HttpPost& post);
    void RunSession(PhoneSession* session);
    // The profile of one session: the server's, with the credentials check when configured.
    Profile SessionProfile(const std::string& device);
};

HttpAnswer SyncServer::Impl::Answer(const HttpPost& post) {
    const WireCodec codec = CodecOf(post.contentType, post.body);
    std::string xml, error;
    MessagePeek peek;
    if (!MessageText(codec, post.body, xml, error) || !PeekMessage(xml, peek)) {
        return Text(400, "not a SyncML message" + (error.empty() ? "" : ": " + error) + "\n");
    }
    // XML text is handed to the agent with its namespaces in the library's own
    // spelling (a client may write the root's in another case, or quote them with ').
    std::string body = post.body;
    if (codec == WireCodec::Xml) CanonicalXml(body);
    const std::string key = peek.sourceUri + "\n" + peek.sessionId;
    const std::string peer = post.remoteAddr + " " + peek.sourceUri;
    auto reply = [&](int code, const std::string& why) {
        HttpAnswer a;
        if (!MessageBytes(codec, RefusalReply(peek, code), a.body)) return Text(500, "");
        a.contentType = ContentTypeOf(codec);
        if (!why.empty()) Log("peer=" + peer + " datastore=" + peek.alertTarget + " result=refused(" + why + ")");
        return a;
    };

    std::shared_ptr<PhoneChannel> channel;
    {
        std::unique_lock lock(mutex);
        if (stopping) return Text(503, "");
        // A phone's first message (MsgID 1 with a sync Alert) always opens a
        // new session, even under the SessionID of one that ended: a client
        // killed mid-session starts its next one under the same SessionID.
        const bool opening = peek.msgId == "1" && peek.hasAlert;
        if (opening) ForgetFinished(key);
        const auto running = live.find(key);
        const bool late = !opening && ((running != live.end() && running->second->channel->Ended()) ||
                                       Finished(key));
        if (late) {
            // The phone's closing message after the PC's final package: acknowledged.
            peek.hasAlert = false;
            closingAnswered = true;
            cv.notify_all();
            return reply(200, "");
        } else if (PhoneSession* waiting = peek.hasAlert ? Challenged(peek.sourceUri) : nullptr) {
            // The phone's new try after a challenge, also when it starts over
            // with a new SessionID (as some clients do): it belongs to the
            // session that challenged it, which waits for it.
            if (waiting->key != key) {
                auto node = live.extract(waiting->key);
                node.key() = key;
                waiting->key = key;
                live.insert(std::move(node));
            }
            waiting->challenged = false;
            channel = waiting->channel;
        } else if (running != live.end() && !opening) {
            running->second->challenged = false;
            channel = running->second->channel;
        } else if (!peek.hasAlert) {
            return Text(400, "no session: the first message of a session carries a sync Alert\n");
        } else {
            const DatastoreInfo* datastore = DatastoreForUri(peek.alertTarget);
            if (datastore == nullptr) return reply(404, "unknown datastore");
            // The phone gave up its running session and opens a new one: the old
            // one ends as failed (its store is put back) before the new one starts.
            if (running != live.end()) {
                running->second->channel->Close();
                cv.wait_for(lock, kFinishLimit, [&] { return live.find(key) == live.end(); });
            }
            // A session whose agent is done only writes the folder: wait for
            // it, when it holds this phone's folder or the last free place.
            cv.wait_for(lock, kFinishLimit, [&] {
                PhoneSession* other = Blocking(peek.sourceUri);
                if (other != nullptr) return !other->channel->Ended();
                if (!Full()) return true;
                for (auto& [k, s] : live) {
                    if (s->channel->Ended()) return false;
                }
                return true;
            });
            if (stopping) return Text(503, "");
            if (Blocking(peek.sourceUri) != nullptr) {
                return reply(503, config.perPhone ? "another session of this phone is running"
                                                  : "another session is running");
            }
            if (Full()) return reply(503, "too many sessions");
            if (config.once && sessionsEnded > 0) return reply(503, "the server is stopping");
            // The old session put its key among the ended ones only now: the
            // new session's messages are not late messages of that one.
            ForgetFinished(key);
            closingAnswered = false;
            auto session = std::make_unique<PhoneSession>();
            session->key = key;
            session->device = peek.sourceUri;
            session->peer = peer;
            session->data = DataOf(peek.sourceUri);
            session->datastore = datastore;
            session->codec = codec;
            session->channel = std::make_shared<PhoneChannel>(config.idleTimeout);
            channel = session->channel;
            PhoneSession* raw = session.get();
            live.emplace(key, std::move(session));
            raw->thread = std::thread([this, raw] { RunSession(raw); });
        }
        channel->Post(std::move(body));
    }
    std::string out;
    switch (channel->AwaitReply(out, kReplyLimit)) {
        case PhoneChannel::Await::Reply: {
            if (IsChallenge(codec, out)) {
                std::lock_guard lock(mutex);
                for (auto& [k, s] : live) {
                    if (s->channel == channel) s->challenged = true;
                }
            }
            HttpAnswer a;
            a.body = std::move(out);
            a.contentType = ContentTypeOf(codec);
            return a;
        }
        case PhoneChannel::Await::Ended:
            if (channel->EndedOk()) {  // the phone's closing message, after the agent's last answer
                peek.hasAlert = false;
                {
                    std::lock_guard lock(mutex);
                    closingAnswered = true;
                    cv.notify_all();
                }
                return reply(200, "");
            }
            return Text(500, "the session ended without an answer to this message\n");
        case PhoneChannel::Await::Timeout: break;
    }
    return Text(504, "the session did not answer in time\n");
}

// The agent's session, and the channel told as soon as the agent is done
// (before the folder is written), so that a late message is answered at once.
class ChannelRunner : public SessionRunner {
public:
    ChannelRunner(const Profile& profile, PhoneChannel& channel, bool xml)
        : inner_(profile, channel.CallBack(), xml), channel_(channel) {}
    SessionOutcome Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) override {
        SessionOutcome outcome = inner_.Run(datastore, store);
        channel_.End(outcome.ok);
        return outcome;
    }

private:
    AgentRunner inner_;
    PhoneChannel& channel_;
};

Profile SyncServer::Impl::SessionProfile(const std::string& device) {
    Profile out = *profile;
    if (config.user.empty()) return out;
    out.make = [this, base = profile, device]() -> std::unique_ptr<HostAgent> {
        std::unique_ptr<HostAgent> agent = base->make();
        if (!agent) return agent;
        agent->Agent().SetAuthentication(config.user.c_str(), config.password.c_str(), config.auth);
        {
            std::lock_guard lock(nonceMutex);
            const auto it = nonces.find(device);
            if (it != nonces.end()) agent->Agent().SetAuthNonce(it->second.c_str());
        }
        return std::make_unique<CheckingAgent>(std::move(agent), [this, device](const std::string& nonce) {
            std::lock_guard lock(nonceMutex);
            nonces[device] = nonce;
        });
    };
    return out;
}

void SyncServer::Impl::RunSession(PhoneSession* session) {
    const Profile sessionProfile = SessionProfile(session->device);
    ChannelRunner runner(sessionProfile, *session->channel, session->codec == WireCodec::Xml);
    DatastoreSyncReport report;
    std::string error;
    bool ok = false;
    if (config.perPhone) {
        // This thread's stores live in the phone's own folder.
        std::error_code ec;
        const auto stores = std::filesystem::absolute(StoresFolder(session->data), ec);
        if (!ec) std::filesystem::create_directories(stores, ec);
        if (!ec) std::filesystem::create_directories(session->data / session->datastore->name, ec);
        if (ec) {
            error = "cannot create " + session->data.string() + ": " + ec.message();
        } else {
            SyncMLSetThreadDataFolder(stores.c_str());
            ok = SyncDatastore(runner, session->data, *session->datastore, report, error);
            SyncMLSetThreadDataFolder(nullptr);
        }
    } else {
        ok = SyncDatastore(runner, config.data, *session->datastore, report, error);
    }
    session->channel->End(false);  // no-op when the runner ended it; else the session never ran

    const auto traffic = session->channel->Traffic();
    const double seconds = std::chrono::duration<double>(Clock::now() - session->start).count();
    std::string result = ok ? "ok" : "failed";
    if (!ok && session->channel->TimedOut()) {
        result += "(the phone stopped answering for " + std::to_string(config.idleTimeout.count() / 1000) + " s)";
    } else if (!ok) {
        result += "(" + error + ")";
    }
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fs", seconds);
    Log("peer=" + session->peer + " datastore=" + session->datastore->name +
        " mode=" + (report.outcome.slowSync ? "slow" : "two-way") + " result=" + result +
        " sent=" + std::to_string(report.plan.added + report.plan.modified + report.plan.deleted) +
        " received=" + std::to_string(report.finish.written.size()) +
        " deleted=" + std::to_string(report.finish.removed.size()) +
        " conflicts=" + std::to_string(report.finish.conflicts.size()) + " messages=" +
        std::to_string(traffic.messagesIn) + "/" + std::to_string(traffic.messagesOut) + " bytes=" +
        std::to_string(traffic.bytesIn) + "/" + std::to_string(traffic.bytesOut) + " duration=" + duration);

    std::lock_guard lock(mutex);
    // Only a session that ended well has a closing message to acknowledge; a
    // later message of a failed one (say, of a phone that was refused) is not
    // answered as if the session had succeeded.
    const auto now = Clock::now();
    while (!finished.empty() && (now - finished.front().second > config.idleTimeout || finished.size() >= kFinishedKept)) {
        finished.pop_front();
    }
    if (ok) finished.emplace_back(session->key, now);
    const auto it = live.find(session->key);
    done.push_back(std::move(it->second));  // joined by Run or the destructor
    live.erase(it);
    sessionsEnded++;
    lastEnd = Clock::now();
    cv.notify_all();
}

SyncServer::SyncServer(ServeConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->profile = impl_->config.profile ? impl_->config.profile : &Profiles().front();
    impl_->http.set_payload_max_length(16u * 1024 * 1024);
    impl_->http.set_keep_alive_timeout(2);  // stopping waits for idle kept-alive connections
    impl_->http.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const HttpAnswer a = impl_->Answer({req.get_header_value("Content-Type"), req.body, req.remote_addr});
        res.status = a.status;
        if (!a.body.empty() || a.status == 200) res.set_content(a.body, a.contentType);
    });
}

SyncServer::~SyncServer() {
    Stop();
    std::unique_lock lock(impl_->mutex);
    impl_->CloseAll();
    // Each session thread moves its session to `done` before it ends.
    impl_->cv.wait(lock, [this] { return impl_->live.empty(); });
    auto done = std::move(impl_->done);
    lock.unlock();
    for (auto& s : done) {
        if (s->thread.joinable()) s->thread.join();
    }
}

bool SyncServer::Prepare(std::string& error) {
    if (!impl_->config.perPhone) return UseStoresOf(impl_->config.data, error);
    std::error_code ec;
    std::filesystem::create_directories(impl_->config.data, ec);
    if (ec) error = "cannot create " + impl_->config.data.string() + ": " + ec.message();
    return !ec;
}

HttpAnswer SyncServer::Answer(const HttpPost& post) {
    return impl_->Answer(post);
}

bool SyncServer::Bind(std::string& error) {
    if (!Prepare(error)) return false;
    if (impl_->config.port == 0) {
        impl_->port = impl_->http.bind_to_any_port(impl_->config.bind);
    } else if (impl_->http.bind_to_port(impl_->config.bind, impl_->config.port)) {
        impl_->port = impl_->config.port;
    }
    if (impl_->port <= 0) {
        error = "cannot listen on " + impl_->config.bind + ":" + std::to_string(impl_->config.port);
        return false;
    }
    return true;
}

int SyncServer::Port() const {
    return impl_->port;
}

void SyncServer::Run() {
    std::thread listener([this] { impl_->http.listen_after_bind(); });
    {
        std::unique_lock lock(impl_->mutex);
        for (;;) {
            // Ended sessions' threads are joined here, outside the lock.
            while (!impl_->done.empty()) {
                auto s = std::move(impl_->done.front());
                impl_->done.pop_front();
                lock.unlock();
                if (s->thread.joinable()) s->thread.join();
                lock.lock();
            }
            if (impl_->stopping) break;
            if (impl_->config.once && impl_->sessionsEnded > 0 &&
                (impl_->closingAnswered || Clock::now() - impl_->lastEnd >= kClosingGrace))
                break;
            impl_->cv.wait_for(lock, std::chrono::milliseconds(200));
        }
        impl_->stopping = true;
        impl_->CloseAll();
    }
    impl_->http.stop();
    listener.join();
}

void SyncServer::Stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->CloseAll();
    impl_->cv.notify_all();
}

int SyncServer::SessionsEnded() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessionsEnded;
}

}  // namespace syncml::host
