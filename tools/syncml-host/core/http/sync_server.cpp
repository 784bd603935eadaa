// The HTTP server of `serve` and its phone sessions.
#include "core/http/sync_server.h"

#include <condition_variable>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "core/text/log_escape.h"
#include "core/http/phone_channel.h"
#include "core/folders/folder_owner.h"
#include "core/folders/safe_name.h"
#include "core/http/serve_gate.h"
#include "core/http/sync_peek.h"
#include "syncml/data_folder.h"
#include "syncml/ds_session.h"

namespace syncml::host {
namespace {

using Clock = std::chrono::steady_clock;

// How long an HTTP handler waits for the agent's answer to a message: the
// agent works through the phone's message (a large first sync can take
// minutes on a loaded machine) and answers, or ends; this only bounds an
// agent that would hang.
constexpr std::chrono::milliseconds kReplyLimit{std::chrono::hours(1)};
// How long a new session waits for the previous one to write its folder.
constexpr std::chrono::milliseconds kFinishLimit{10000};
// How long a phone's new session waits for the phone's previous one to end by
// itself before that one is ended as a given-up session.
constexpr std::chrono::milliseconds kGiveUpGrace{1000};
// Most ended sessions whose closing messages are still acknowledged.
constexpr std::size_t kFinishedKept = 4096;
// The largest body taken where no session is (a session's first message).
constexpr std::size_t kFirstMessageLimit = 1024 * 1024;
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
    std::string token;  // the session's own address: /sync/<token>
    std::string key;    // the phone's address and SessionID
    std::string device;  // the phone's address
    std::string respUri;  // the full address handed to the phone
    std::string nonce;    // the nonce the phone's credential was made with (MD5)
    std::string peer;  // address and device, escaped for the log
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

// The log's name of a sync mode (200..205).
const char* ModeName(int mode) {
    switch (mode) {
        case 201: return "slow";
        case 202: return "one-way-from-phone";
        case 203: return "refresh-from-phone";
        case 204: return "one-way-from-server";
        case 205: return "refresh-from-server";
        default: return "two-way";
    }
}

// 128 bits from the system's random source, as hex: a session's address.
std::string NewToken() {
    std::random_device source;
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 8; ++i) {
        const unsigned v = source();
        for (int b = 0; b < 4; ++b) token += kHex[(v >> (4 * b)) & 15];
    }
    return token;
}

// The session address in a request path: its last segment when that has the
// form of a token (32 hex digits), else "".
std::string TokenOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.size() != 32) return "";
    for (char c : last) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
    }
    return last;
}

// A Host header that can go into a RespURI as it is (a host name or address and a port).
bool PlainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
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
    std::unique_ptr<ServeGate> gate;
    std::unique_ptr<HttpListener> http;
    int port = 0;

    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::string, std::unique_ptr<PhoneSession>> live;  // running sessions by token
    // Tokens of the sessions that ended well, oldest first, with when they
    // ended: their phones' closing messages are acknowledged. A token is kept
    // for the idle timeout (a closing message comes sooner or never), however
    // many sessions end meanwhile, up to kFinishedKept tokens.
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
    // The running session of a phone's address and SessionID. Caller holds the lock.
    PhoneSession* WithKey(const std::string& key) {
        for (auto& [token, s] : live) {
            if (s->key == key) return s.get();
        }
        return nullptr;
    }
    void CloseAll() {
        for (auto& [key, s] : live) s->channel->Close();
    }

    HttpAnswer Answer(const HttpPost& post);
    // The datastore a first message opens a session for: its first Alert's;
    // with datastore agents (several datastores a session) the first one
    // known of its Alerts. Null: none is served.
    const DatastoreInfo* SessionDatastore(const MessagePeek& peek) const {
        const DatastoreInfo* first = DatastoreForUri(peek.alertTarget);
        if (first != nullptr || !profile->datastoreAgents) return first;
        for (const std::string& target : peek.alertTargets) {
            if (const DatastoreInfo* known = DatastoreForUri(target)) return known;
        }
        return nullptr;
    }
    // A session for a first message that passed the gate; null channel with `refusal` set when none can start.
    std::shared_ptr<PhoneChannel> Open(const HttpPost& post, const MessagePeek& peek, const std::string& nonce,
                                       std::unique_lock<std::mutex>& lock, HttpAnswer& refusal,
                                       const std::function<HttpAnswer(int, const std::string&)>& reply);
    void RunSession(PhoneSession* session);
    // What became of one datastore of a session.
    struct Served {
        const DatastoreInfo* datastore = nullptr;
        DatastoreSyncReport report;
        std::string error;
        bool ok = false;
    };
    // A session of a profile with datastore agents: every datastore the client names. true when all completed.
    bool RunDatastores(PhoneSession* session, std::vector<Served>& served);
    bool InSessionFolder(const PhoneSession& session, const DatastoreInfo& datastore, std::string& error,
                         const std::function<bool()>& work);
    void LogDatastore(const PhoneSession& session, const std::string& name, const Served& served);
    // The profile of one session: the server's, with its address and, when
    // configured and asked for, the credentials check.
    Profile SessionProfile(const PhoneSession& session, bool checksCredentials);
};

HttpAnswer SyncServer::Impl::Answer(const HttpPost& post) {
    const WireCodec codec = CodecOf(post.contentType, post.body);
    std::string xml, error;
    MessagePeek peek;
    if (!MessageText(codec, post.body, xml, error)) return Text(400, "not a SyncML message: " + error + "\n");
    if (!PeekMessage(xml, peek)) return Text(400, "not a SyncML message: " + PeekFault(xml) + "\n");
    // XML text is handed to the agent with its namespaces in the library's own
    // spelling (a client may write the root's in another case, or quote them with ').
    std::string body = post.body;
    if (codec == WireCodec::Xml) CanonicalXml(body);
    const std::string key = peek.sourceUri + "\n" + peek.sessionId;
    const std::string peer = LogField(post.remoteAddr) + " " + LogField(peek.sourceUri);
    auto reply = [&](int code, const std::string& why, int headerCode = 200, const std::string& chal = "") {
        HttpAnswer a;
        if (!MessageBytes(codec, RefusalReply(peek, code, headerCode, chal), a.body)) return Text(500, "");
        a.contentType = ContentTypeOf(codec);
        if (!why.empty()) {
            Log("peer=" + peer + " datastore=" + LogField(peek.alertTarget) + " result=refused(" + LogText(why) + ")");
        }
        return a;
    };
    // A phone's first message (MsgID 1 with a sync Alert) always opens a new
    // session, also at the address of one that ended: a client killed
    // mid-session starts its next one under the same SessionID.
    // Only a sync Alert opens a session (not an Alert 222 asking for the next message, say).
    const int alert = std::atoi(peek.alertCode.c_str());
    const bool opening = peek.msgId == "1" && peek.hasAlert && ((alert >= 200 && alert <= 210) || alert == 225);
    const std::string token = TokenOf(post.path);

    std::shared_ptr<PhoneChannel> channel;
    {
        std::unique_lock lock(mutex);
        if (stopping) return Text(503, "");
        const auto running = token.empty() ? live.end() : live.find(token);
        if (running != live.end() && running->second->key != key) {
            // The session's address with another phone's or session's header:
            // it neither joins nor ends the session.
            return Text(400, "the message does not belong to the session at this address\n");
        }
        const bool late = !opening && ((running != live.end() && running->second->channel->Ended()) ||
                                       (!token.empty() && Finished(token)));
        if (late) {
            // The phone's closing message after the PC's final package: acknowledged.
            peek.hasAlert = false;
            closingAnswered = true;
            cv.notify_all();
            return reply(200, "");
        }
        if (running != live.end() && !opening) {
            channel = running->second->channel;
            if (channel->IsRepeat(peek.msgId)) {
                // The phone sent its last message again: it gets the same
                // answer, and the agent never sees the message twice.
                lock.unlock();
                std::string again;
                if (channel->AwaitRepeat(again, kReplyLimit) != PhoneChannel::Await::Reply)
                    return Text(500, "the session ended without an answer to this message\n");
                HttpAnswer a;
                a.body = std::move(again);
                a.contentType = ContentTypeOf(codec);
                return a;
            }
        } else if (!token.empty() && !opening) {
            return Text(404, "no session at this address: it has ended\n");
        } else if (!peek.hasAlert) {
            return Text(400, "no session: the first message of a session carries a sync Alert, later messages "
                             "go to the session's address (RespURI)\n");
        } else {
            if (SessionDatastore(peek) == nullptr) return reply(404, "unknown datastore");
            lock.unlock();
            const ServeGate::Verdict verdict = gate->Check(post.remoteAddr, peek);
            switch (verdict.kind) {
                case ServeGate::Verdict::Pass: break;
                case ServeGate::Verdict::Challenge:
                case ServeGate::Verdict::Refuse:
                    return reply(verdict.code, verdict.why, verdict.code, verdict.chal);
                case ServeGate::Verdict::Wait: {
                    Log("peer=" + peer + " datastore=" + LogField(peek.alertTarget) + " result=refused(" +
                        verdict.why + ")");
                    HttpAnswer a = Text(429, "too many wrong credentials: try again later\n");
                    a.retryAfter = verdict.retryAfter;
                    return a;
                }
            }
            lock.lock();
            HttpAnswer refusal;
            channel = Open(post, peek, verdict.nonce, lock, refusal, [&](int code, const std::string& why) {
                return reply(code, why);
            });
            if (!channel) return refusal;
        }
        channel->Post(std::move(body), peek.msgId);
    }
    std::string out;
    switch (channel->AwaitReply(out, kReplyLimit)) {
        case PhoneChannel::Await::Reply: {
            // A session whose agent refused the phone's credentials after all
            // holds no place: it ends now (the phone starts over).
            if (IsChallenge(codec, out)) channel->Close();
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

std::shared_ptr<PhoneChannel> SyncServer::Impl::Open(const HttpPost& post, const MessagePeek& peek,
                                                     const std::string& nonce, std::unique_lock<std::mutex>& lock,
                                                     HttpAnswer& refusal,
                                                     const std::function<HttpAnswer(int, const std::string&)>& reply) {
    const std::string key = peek.sourceUri + "\n" + peek.sessionId;
    // A session in the way (of this phone, or on the folder or place the new
    // one needs) that is done only writes its folder: it is waited for. One
    // that still runs gets a moment, as its last answer may just have gone
    // out. After that, a session of the same phone under another SessionID was
    // given up by the phone (a phone opens a new session only when it is done
    // with its last one): it ends as a failure, nothing of it committed, and
    // the new session goes on. One under the same SessionID is not ended by a
    // message from outside its address (a replayed first message, say).
    const auto start = Clock::now();
    bool gaveUp = false;
    for (;;) {
        if (stopping) break;
        const bool graceOver = Clock::now() - start >= kGiveUpGrace;
        if (graceOver && !gaveUp) {
            gaveUp = true;
            for (auto& [token, s] : live) {
                if (s->device != peek.sourceUri || s->key == key || s->channel->Ended()) continue;
                Log("peer=" + s->peer + " result=ended(the phone started a new session)");
                s->channel->Close();
            }
        }
        bool wait = false;  // a session in the way is ending, or may be
        const bool full = Full();
        PhoneSession* blocking = Blocking(peek.sourceUri);
        for (auto& [token, s] : live) {
            const bool ending = s->channel->Ended() || s->channel->Closed();
            if (s->device == peek.sourceUri || full) wait = wait || ending || !graceOver;
            if (s.get() == blocking) wait = wait || ending;
        }
        if (!wait || Clock::now() - start >= kFinishLimit) break;
        cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!stopping && WithKey(key) != nullptr) {
        refusal = reply(503, "a session with this SessionID is running");
        return nullptr;
    }
    if (stopping) {
        refusal = Text(503, "");
        return nullptr;
    }
    if (Blocking(peek.sourceUri) != nullptr) {
        refusal = reply(503, config.perPhone ? "another session of this phone is running" : "another session is running");
        return nullptr;
    }
    if (Full()) {
        refusal = reply(503, "too many sessions");
        return nullptr;
    }
    if (config.once && sessionsEnded > 0) {
        refusal = reply(503, "the server is stopping");
        return nullptr;
    }
    // Without --per-phone the folder is the first phone's; another is refused.
    if (std::string owner; !config.perPhone) {
        const FolderClaim claim = ClaimFolder(config.data, peek.sourceUri, owner);
        if (claim != FolderClaim::Yours) {
            refusal = reply(claim == FolderClaim::Others ? 403 : 500,
                            claim == FolderClaim::Others
                                ? "the folder is synced with the phone " + owner +
                                      "; serve --per-phone gives each phone a folder of its own"
                                : owner);
            return nullptr;
        }
    }
    auto session = std::make_unique<PhoneSession>();
    session->token = NewToken();
    // The old session put its address among the ended ones only now: not a closing message's.
    ForgetFinished(session->token);
    closingAnswered = false;
    session->key = key;
    session->device = peek.sourceUri;
    const std::string host =
        PlainHost(post.host) ? post.host : (config.bind.find(':') != std::string::npos ? "[" + config.bind + "]" : config.bind) +
                                               ":" + std::to_string(port > 0 ? port : config.port);
    session->respUri = std::string(post.secure ? "https" : "http") + "://" + host + "/sync/" + session->token;
    session->nonce = nonce;
    session->peer = LogField(post.remoteAddr) + " " + LogField(peek.sourceUri);
    session->data = DataOf(peek.sourceUri);
    session->datastore = SessionDatastore(peek);
    session->codec = CodecOf(post.contentType, post.body);
    session->channel = std::make_shared<PhoneChannel>(config.idleTimeout);
    std::shared_ptr<PhoneChannel> channel = session->channel;
    PhoneSession* raw = session.get();
    live.emplace(raw->token, std::move(session));
    raw->thread = std::thread([this, raw] { RunSession(raw); });
    return channel;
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

Profile SyncServer::Impl::SessionProfile(const PhoneSession& session, bool checksCredentials) {
    Profile out = *profile;
    out.make = [this, base = profile, respUri = session.respUri, nonce = session.nonce, device = session.device,
                checksCredentials]() -> std::unique_ptr<HostAgent> {
        std::unique_ptr<HostAgent> agent = base->make();
        if (!agent) return agent;
        agent->Agent().SetRespURI(respUri.c_str());
        if (config.user.empty() || !checksCredentials) return agent;
        // The agent checks the credentials again, with the nonce they were made with.
        agent->Agent().SetAuthentication(config.user.c_str(), config.password.c_str(), config.auth);
        agent->Agent().SetAuthNonce(nonce.c_str());
        return std::make_unique<CheckingAgent>(std::move(agent), [this, device](const std::string& next) {
            gate->KeepNonce(device, next);
        });
    };
    return out;
}

// Runs `work` with this thread's stores in the session's folder (with
// perPhone, the phone's own); false with `error` when the folders cannot be made.
bool SyncServer::Impl::InSessionFolder(const PhoneSession& session, const DatastoreInfo& datastore, std::string& error,
                                       const std::function<bool()>& work) {
    if (!config.perPhone) return work();
    std::error_code ec;
    const auto stores = std::filesystem::absolute(StoresFolder(session.data), ec);
    if (!ec) MakePrivateFolders(stores, ec);
    if (!ec) MakePrivateFolders(session.data / datastore.name, ec);
    if (ec) {
        error = "cannot create " + session.data.string() + ": " + ec.message();
        return false;
    }
    SyncMLSetThreadDataFolder(stores.c_str());
    const bool ok = work();
    SyncMLSetThreadDataFolder(nullptr);
    return ok;
}

void SyncServer::Impl::LogDatastore(const PhoneSession& session, const std::string& name, const Served& served) {
    const auto traffic = session.channel->Traffic();
    const double seconds = std::chrono::duration<double>(Clock::now() - session.start).count();
    const DatastoreSyncReport& report = served.report;
    std::string result = served.ok ? "ok" : "failed";
    if (!served.ok && session.channel->TimedOut()) {
        result += "(the phone stopped answering for " + std::to_string(config.idleTimeout.count() / 1000) + " s)";
    } else if (!served.ok) {
        result += "(" + LogText(served.error) + ")";
    } else if (!report.finish.keptFromMassDelete.empty()) {
        result += "(the phone's deletion of " + std::to_string(report.finish.keptFromMassDelete.size()) +
                  " files refused: more than half of the folder; they go back to the phone, --allow-mass-delete "
                  "lets them go)";
    }
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fs", seconds);
    Log("peer=" + session.peer + " datastore=" + name + " mode=" + ModeName(SessionMode(report.outcome)) +
        " result=" + result + " sent=" + std::to_string(report.plan.added + report.plan.modified + report.plan.deleted) +
        " received=" + std::to_string(report.finish.written.size()) +
        " deleted=" + std::to_string(report.finish.removed.size()) +
        " conflicts=" + std::to_string(report.finish.conflicts.size()) + " messages=" +
        std::to_string(traffic.messagesIn) + "/" + std::to_string(traffic.messagesOut) + " bytes=" +
        std::to_string(traffic.bytesIn) + "/" + std::to_string(traffic.bytesOut) + " duration=" + duration);
}

// One agent of the session's profile for a datastore; with the first datastore
// served (whose answer carries the header Status) it checks the credentials.
bool SyncServer::Impl::RunDatastores(PhoneSession* session, std::vector<Served>& served) {
    SSyncMLCallBack transport = session->channel->CallBack();
    CDS_Session_Server server;
    if (!server.SetCallBack(&transport)) return false;
    if (session->codec == WireCodec::Xml) server.SetXMLCodec();
    if (!server.Begin()) {
        served.push_back({session->datastore, {}, server.GetLastErrorText(), false});
        return false;
    }
    const int count = server.GetDatastoreCount();
    served.resize(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const DatastoreInfo* datastore = DatastoreForUri(server.GetDatastoreURI(i));
        // Two names of one datastore would share its folder and store: the later one is not served.
        const bool twice = std::any_of(served.begin(), served.end(), [&](const Served& s) { return s.datastore == datastore; });
        if (datastore == nullptr || twice) {
            server.Detach(i);
            continue;
        }
        served[static_cast<std::size_t>(i)].datastore = datastore;
        const Profile profile = SessionProfile(*session, first);
        first = false;
        threads.emplace_back([this, session, &server, &served, &transport, profile, i] {
            Served& mine = served[static_cast<std::size_t>(i)];
            AgentRunner runner(profile, transport, session->codec == WireCodec::Xml);
            runner.SetPrepare([&server, i](CSyncMLAgent_Recipient& agent, const DatastoreInfo&) {
                if (auto* own = dynamic_cast<CDS_Datastore_Agent*>(&agent)) server.Attach(i, *own);
            });
            mine.ok = InSessionFolder(*session, *mine.datastore, mine.error, [&] {
                return SyncDatastore(runner, session->data, *mine.datastore, mine.report, mine.error);
            });
            server.Detach(i);
        });
    }
    bool ok = server.Run() == 1;
    // The agents are done: a late message of the phone is answered at once,
    // while the datastores' folders are written.
    session->channel->End(ok);
    for (std::thread& t : threads) t.join();
    for (Served& s : served) {
        if (s.datastore == nullptr) continue;
        ok = ok && s.ok;
        if (!s.ok && s.error.empty()) s.error = server.GetLastErrorText();
    }
    std::erase_if(served, [](const Served& s) { return s.datastore == nullptr; });
    return ok;
}

void SyncServer::Impl::RunSession(PhoneSession* session) {
    std::vector<Served> served;
    bool ok = false;
    if (profile->datastoreAgents) {
        ok = RunDatastores(session, served);
    } else {
        // One datastore, the agent on the client's transport.
        const Profile sessionProfile = SessionProfile(*session, true);
        ChannelRunner runner(sessionProfile, *session->channel, session->codec == WireCodec::Xml);
        Served one{session->datastore, {}, {}, false};
        one.ok = InSessionFolder(*session, *session->datastore, one.error, [&] {
            return SyncDatastore(runner, session->data, *session->datastore, one.report, one.error);
        });
        ok = one.ok;
        served.push_back(std::move(one));
    }
    session->channel->End(false);  // no-op when the runner ended it; else the session never ran
    for (const Served& s : served) LogDatastore(*session, s.datastore ? s.datastore->name : "-", s);

    std::lock_guard lock(mutex);
    // Only a session that ended well has a closing message to acknowledge; a
    // later message of a failed one (say, of a phone that was refused) is not
    // answered as if the session had succeeded.
    const auto now = Clock::now();
    while (!finished.empty() && (now - finished.front().second > config.idleTimeout || finished.size() >= kFinishedKept)) {
        finished.pop_front();
    }
    if (ok) finished.emplace_back(session->token, now);
    const auto it = live.find(session->token);
    done.push_back(std::move(it->second));  // joined by Run or the destructor
    live.erase(it);
    sessionsEnded++;
    lastEnd = Clock::now();
    cv.notify_all();
}

SyncServer::SyncServer(ServeConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->profile = impl_->config.profile ? impl_->config.profile : &Profiles().front();
    impl_->gate = std::make_unique<ServeGate>(impl_->config.user, impl_->config.password, impl_->config.auth);
    HttpLimits limits = impl_->config.http;
    // Large bodies only at the address of a running session: a first message
    // (an Alert and the phone's device information) is small.
    limits.bodyLimit = [this, full = limits.maxBody](const std::string& path) {
        const std::string token = TokenOf(path);
        std::lock_guard lock(impl_->mutex);
        return !token.empty() && impl_->live.count(token) != 0 ? full : kFirstMessageLimit;
    };
    // A worker waits for a session's answer: one for each session that may
    // run, and some for the quick answers (refusals, closing messages).
    limits.workers = std::max(limits.workers, (impl_->config.perPhone ? std::max(1, impl_->config.maxSessions) : 1) + 3);
    impl_->http = std::make_unique<HttpListener>([this](const HttpPost& post) { return impl_->Answer(post); }, limits);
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
    impl_->http->Stop();
}

bool SyncServer::Prepare(std::string& error) {
    if (!impl_->config.perPhone) return UseStoresOf(impl_->config.data, error);
    std::error_code ec;
    MakePrivateFolders(impl_->config.data, ec);
    if (ec) error = "cannot create " + impl_->config.data.string() + ": " + ec.message();
    return !ec;
}

HttpAnswer SyncServer::Answer(const HttpPost& post) {
    return impl_->Answer(post);
}

bool SyncServer::Bind(std::string& error) {
    if (!Prepare(error)) return false;
    if (!impl_->http->Start(impl_->config.bind, impl_->config.port, impl_->config.tlsCert, impl_->config.tlsKey, error))
        return false;
    impl_->port = impl_->http->Port();
    return true;
}

int SyncServer::Port() const {
    return impl_->port;
}

void SyncServer::Run() {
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
            // Woken by an ended session, a closing answer or Stop; after a
            // --once session no later than its grace ends.
            if (impl_->config.once && impl_->sessionsEnded > 0)
                impl_->cv.wait_until(lock, impl_->lastEnd + kClosingGrace);
            else
                impl_->cv.wait(lock);
        }
        impl_->stopping = true;
        impl_->CloseAll();
    }
    impl_->http->Stop();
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
