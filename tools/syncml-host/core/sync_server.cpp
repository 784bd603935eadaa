// The HTTP server of `serve` and its phone sessions.
#include "core/sync_server.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/phone_channel.h"
#include "core/sync_peek.h"

namespace syncml::host {
namespace {

using Clock = std::chrono::steady_clock;

// How long an HTTP handler waits for the agent's answer to a message.
constexpr std::chrono::milliseconds kReplyLimit{120000};
// How long a new session waits for the previous one to write its folder.
constexpr std::chrono::milliseconds kFinishLimit{10000};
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

}  // namespace

struct SyncServer::Impl {
    ServeConfig config;
    const Profile* profile = nullptr;
    httplib::Server http;
    int port = 0;

    std::mutex mutex;
    std::condition_variable cv;
    std::unique_ptr<PhoneSession> live;           // the running session, if any
    std::deque<std::string> finished;             // keys of the last sessions that ended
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

    void Handle(const httplib::Request& req, httplib::Response& res);
    void RunSession(PhoneSession* session);
    // The profile of one session: the server's, with the credentials check when configured.
    Profile SessionProfile(const std::string& device);
};

void SyncServer::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
    const WireCodec codec = CodecOf(req.get_header_value("Content-Type"), req.body);
    std::string xml, error;
    MessagePeek peek;
    if (!MessageText(codec, req.body, xml, error) || !PeekMessage(xml, peek)) {
        res.status = 400;
        res.set_content("not a SyncML message" + (error.empty() ? "" : ": " + error) + "\n", "text/plain");
        return;
    }
    // XML text is handed to the agent with its namespaces in the library's own
    // spelling (a client may write the root's in another case, or quote them with ').
    std::string body = req.body;
    if (codec == WireCodec::Xml) CanonicalXml(body);
    const std::string key = peek.sourceUri + "\n" + peek.sessionId;
    const std::string peer = req.remote_addr + " " + peek.sourceUri;
    auto reply = [&](int code, const std::string& why) {
        std::string bytes;
        if (!MessageBytes(codec, RefusalReply(peek, code), bytes)) {
            res.status = 500;
            return;
        }
        res.set_content(bytes, ContentTypeOf(codec));
        if (!why.empty()) Log("peer=" + peer + " datastore=" + peek.alertTarget + " result=refused(" + why + ")");
    };

    std::shared_ptr<PhoneChannel> channel;
    {
        std::unique_lock lock(mutex);
        if (stopping) {
            res.status = 503;
            return;
        }
        // A phone's first message (MsgID 1 with a sync Alert) always opens a
        // new session, even under the SessionID of one that ended: a client
        // killed mid-session starts its next one under the same SessionID.
        const bool opening = peek.msgId == "1" && peek.hasAlert;
        if (opening) finished.erase(std::remove(finished.begin(), finished.end(), key), finished.end());
        const bool late = !opening && ((live && live->key == key && live->channel->Ended()) ||
                                       std::find(finished.begin(), finished.end(), key) != finished.end());
        if (late) {
            // The phone's closing message after the PC's final package: acknowledged.
            peek.hasAlert = false;
            reply(200, "");
            closingAnswered = true;
            cv.notify_all();
            return;
        } else if (live && live->challenged && live->device == peek.sourceUri && peek.hasAlert) {
            // The phone's new try after a challenge, also when it starts over
            // with a new SessionID (as some clients do): it belongs to the
            // session that challenged it, which waits for it.
            live->key = key;
            live->challenged = false;
            channel = live->channel;
        } else if (live && live->key == key && !opening) {
            live->challenged = false;
            channel = live->channel;
        } else if (!peek.hasAlert) {
            res.status = 400;
            res.set_content("no session: the first message of a session carries a sync Alert\n", "text/plain");
            return;
        } else {
            const DatastoreInfo* datastore = DatastoreForUri(peek.alertTarget);
            if (datastore == nullptr) return reply(404, "unknown datastore");
            // The phone gave up its running session and opens a new one: the old
            // one ends as failed (its store is put back) before the new one starts.
            if (live && live->key == key) {
                live->channel->Close();
                cv.wait_for(lock, kFinishLimit, [this] { return !live; });
            }
            // A session whose agent is done only writes the folder: wait for it.
            cv.wait_for(lock, kFinishLimit, [this] { return !live || !live->channel->Ended(); });
            if (live) return reply(503, "another session is running");
            if (config.once && sessionsEnded > 0) return reply(503, "the server is stopping");
            // The old session put its key among the ended ones only now: the
            // new session's messages are not late messages of that one.
            finished.erase(std::remove(finished.begin(), finished.end(), key), finished.end());
            closingAnswered = false;
            live = std::make_unique<PhoneSession>();
            live->key = key;
            live->device = peek.sourceUri;
            live->peer = peer;
            live->datastore = datastore;
            live->codec = codec;
            live->channel = std::make_shared<PhoneChannel>(config.idleTimeout);
            channel = live->channel;
            PhoneSession* session = live.get();
            session->thread = std::thread([this, session] { RunSession(session); });
        }
        channel->Post(std::move(body));
    }
    std::string out;
    switch (channel->AwaitReply(out, kReplyLimit)) {
        case PhoneChannel::Await::Reply:
            if (IsChallenge(codec, out)) {
                std::lock_guard lock(mutex);
                if (live && live->channel == channel) live->challenged = true;
            }
            res.set_content(out, ContentTypeOf(codec));
            break;
        case PhoneChannel::Await::Ended:
            if (channel->EndedOk()) {  // the phone's closing message, after the agent's last answer
                peek.hasAlert = false;
                reply(200, "");
                std::lock_guard lock(mutex);
                closingAnswered = true;
                cv.notify_all();
                break;
            }
            res.status = 500;
            res.set_content("the session ended without an answer to this message\n", "text/plain");
            break;
        case PhoneChannel::Await::Timeout:
            res.status = 504;
            res.set_content("the session did not answer in time\n", "text/plain");
            break;
    }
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
    const bool ok = SyncDatastore(runner, config.data, *session->datastore, report, error);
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
    if (ok) finished.push_back(session->key);
    if (finished.size() > 16) finished.pop_front();
    done.push_back(std::move(live));  // joined by Run or the destructor
    sessionsEnded++;
    lastEnd = Clock::now();
    cv.notify_all();
}

SyncServer::SyncServer(ServeConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->profile = impl_->config.profile ? impl_->config.profile : &Profiles().front();
    impl_->http.set_payload_max_length(16u * 1024 * 1024);
    impl_->http.set_keep_alive_timeout(2);  // stopping waits for idle kept-alive connections
    impl_->http.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->Handle(req, res); });
}

SyncServer::~SyncServer() {
    Stop();
    std::unique_lock lock(impl_->mutex);
    if (impl_->live) impl_->live->channel->Close();
    // The session thread moves its session to `done` before it ends.
    impl_->cv.wait(lock, [this] { return !impl_->live; });
    auto done = std::move(impl_->done);
    lock.unlock();
    for (auto& s : done) {
        if (s->thread.joinable()) s->thread.join();
    }
}

bool SyncServer::Bind(std::string& error) {
    if (!UseStoresOf(impl_->config.data, error)) return false;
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
        if (impl_->live) impl_->live->channel->Close();
    }
    impl_->http.stop();
    listener.join();
}

void SyncServer::Stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    if (impl_->live) impl_->live->channel->Close();
    impl_->cv.notify_all();
}

int SyncServer::SessionsEnded() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessionsEnded;
}

}  // namespace syncml::host
