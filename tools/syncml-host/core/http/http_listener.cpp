// libmicrohttpd's event loop with a bounded pool of workers. A complete
// request is suspended while a worker answers it (MHD_suspend_connection), so
// that the loop goes on serving every other connection meanwhile.
#include "core/http/http_listener.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <map>
#include <vector>

#include "core/http/address_group.h"
#include "core/http/request_screen.h"

namespace syncml::host {

namespace {

using Clock = std::chrono::steady_clock;

// One connection, for the header deadline: since when it waits for a
// request's headers (none while a request is read or answered).
struct Connection {
    int fd = -1;
    std::string group;  // of the client's address, counted in the listener's groups
    std::string local;  // the address the client reached
    Clock::time_point since = Clock::now();
    bool inRequest = false;
    bool cut = false;
};

// One request from its headers to its answer.
struct Request {
    MHD_Connection* connection = nullptr;
    Connection* link = nullptr;
    HttpPost post;
    std::size_t limit = 0;  // of its body
    Clock::time_point start = Clock::now();
    bool queued = false;
    bool ready = false;  // `answer` is there (set by a worker, under the listener's mutex)
    HttpAnswer answer;
};

std::string Header(MHD_Connection* c, const char* name) {
    const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
    return value != nullptr ? value : "";
}

std::string AddressText(const sockaddr* addr) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
    } else if (addr->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
    }
    return text;
}

// The address of this machine that a connection reached.
std::string LocalAddress(int fd) {
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return "";
    return AddressText(reinterpret_cast<const sockaddr*>(&local));
}

std::string RemoteAddress(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) return "";
    return AddressText(info->client_addr);
}

MHD_Result Send(MHD_Connection* c, const HttpAnswer& a) {
    MHD_Response* response =
        MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, a.contentType.c_str());
    if (a.retryAfter > 0) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(a.retryAfter).c_str());
    }
    const MHD_Result result = MHD_queue_response(c, static_cast<unsigned>(a.status), response);
    MHD_destroy_response(response);
    return result;
}

HttpAnswer Plain(int status, const char* text) {
    HttpAnswer a;
    a.status = status;
    a.body = text;
    return a;
}

// A content coding other than the identity: such bodies are refused, never inflated.
bool Encoded(const std::string& coding) {
    std::string c;
    for (char ch : coding) {
        if (ch != ' ' && ch != '\t') c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return !c.empty() && c != "identity";
}

// An announced length beyond the limit (the library itself refuses one that is not a number).
bool TooLong(const std::string& length, std::size_t limit) {
    std::size_t n = 0;
    for (char c : length) {
        if (c < '0' || c > '9') return false;
        if (n > limit) return true;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n > limit;
}

}  // namespace

struct HttpListener::Impl {
    Handler handler;
    HttpLimits limits;
    MHD_Daemon* daemon = nullptr;
    int port = 0;
    bool secure = false;
    std::string cert, key;  // kept alive for the daemon

    std::mutex mutex;
    std::condition_variable cv;
    std::size_t buffered = 0;  // body bytes held by all requests
    int unsent = 0;            // answers made by a worker whose request has not completed yet
    std::mutex connectionsMutex;
    std::vector<Connection*> connections;
    std::map<std::string, int> groups;  // connections open per address group
    bool connectionStarted = false;     // under mutex: a connection started since the sweeper looked
    std::condition_variable sweeperCv;  // its own: a job's notify_one must reach a worker
    std::thread sweeper;  // cuts connections past their header deadline
    std::deque<Request*> jobs;
    bool stopping = false;
    std::vector<std::thread> workers;

    // Called before a connection is taken: refused when its address group holds all it may.
    static MHD_Result Admit(void* cls, const sockaddr* addr, socklen_t) {
        Impl& self = *static_cast<Impl*>(cls);
        std::lock_guard lock(self.connectionsMutex);
        const auto group = self.groups.find(AddressGroup(addr));
        return group != self.groups.end() && group->second >= self.limits.perGroup ? MHD_NO : MHD_YES;
    }
    static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char* data, size_t* size, void** state);
    static void Notify(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
        Impl& self = *static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* link = new Connection;
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            link->fd = info != nullptr ? info->connect_fd : -1;
            link->local = LocalAddress(link->fd);
            const MHD_ConnectionInfo* client = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            link->group = AddressGroup(client != nullptr ? client->client_addr : nullptr);
            {
                // Admit and this run on the loop's thread one connection after the other.
                std::lock_guard lock(self.connectionsMutex);
                self.connections.push_back(link);
                ++self.groups[link->group];
            }
            *context = link;
            // Wakes the sweeper, which sleeps while there is no connection.
            std::lock_guard lock(self.mutex);
            self.connectionStarted = true;
            self.sweeperCv.notify_all();
            return;
        }
        std::lock_guard lock(self.connectionsMutex);
        if (auto* link = static_cast<Connection*>(*context)) {
            // Told before the socket is closed: the sweeper never touches a reused descriptor.
            std::erase(self.connections, link);
            if (--self.groups[link->group] <= 0) self.groups.erase(link->group);
            delete link;
            *context = nullptr;
        }
    }
    static void Completed(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
        auto* request = static_cast<Request*>(*state);
        if (request == nullptr) return;
        Impl& self = *static_cast<Impl*>(cls);
        {
            std::lock_guard lock(self.mutex);
            self.buffered -= request->post.body.size();
            if (request->ready) {
                --self.unsent;
                self.cv.notify_all();
            }
        }
        if (request->link != nullptr) {
            std::lock_guard lock(self.connectionsMutex);
            request->link->inRequest = false;
            request->link->since = Clock::now();
        }
        delete request;
        *state = nullptr;
    }
    void Work();
    void Sweep();
};

MHD_Result HttpListener::Impl::Access(void* cls, MHD_Connection* c, const char* url, const char* method,
                                      const char*, const char* data, size_t* size, void** state) {
    Impl& self = *static_cast<Impl*>(cls);
    auto* request = static_cast<Request*>(*state);
    if (request == nullptr) {
        // The headers are in: refuse what can be refused before any body is read.
        if (std::strcmp(method, MHD_HTTP_METHOD_POST) != 0) return Send(c, Plain(405, "only POST is served\n"));
        if (Encoded(Header(c, MHD_HTTP_HEADER_CONTENT_ENCODING)))
            return Send(c, Plain(415, "compressed request bodies are not taken\n"));
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* link = info != nullptr ? static_cast<Connection*>(info->socket_context) : nullptr;
        const Screened screened = ScreenRequest(Header(c, MHD_HTTP_HEADER_HOST), Header(c, "Origin"),
                                                Header(c, MHD_HTTP_HEADER_CONTENT_TYPE),
                                                link != nullptr ? link->local : "", self.limits.hostNames);
        if (screened.status != 0) return Send(c, Plain(screened.status, screened.text.c_str()));
        const std::string path = url != nullptr ? url : "";
        const std::size_t limit =
            std::min(self.limits.maxBody, self.limits.bodyLimit ? self.limits.bodyLimit(path) : self.limits.maxBody);
        if (TooLong(Header(c, MHD_HTTP_HEADER_CONTENT_LENGTH), limit))
            return Send(c, Plain(413, "the message is too large\n"));
        request = new Request;
        request->limit = limit;
        if (link != nullptr) {
            request->link = link;
            std::lock_guard links(self.connectionsMutex);
            request->link->inRequest = true;
        }
        request->connection = c;
        request->post.contentType = Header(c, MHD_HTTP_HEADER_CONTENT_TYPE);
        request->post.host = Header(c, MHD_HTTP_HEADER_HOST);
        request->post.path = path;
        request->post.remoteAddr = RemoteAddress(c);
        request->post.secure = self.secure;
        *state = request;
        return MHD_YES;
    }
    if (*size > 0) {
        // Whatever the framing (a chunked body announces nothing), the body
        // stays within the limit and arrives in time; else the connection is closed.
        if (request->post.body.size() + *size > request->limit || Clock::now() - request->start > self.limits.requestLimit)
            return MHD_NO;
        {
            std::lock_guard lock(self.mutex);
            if (self.buffered + *size > self.limits.maxBuffered) return MHD_NO;
            self.buffered += *size;
        }
        request->post.body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    std::unique_lock lock(self.mutex);
    if (request->ready) {
        lock.unlock();
        return Send(c, request->answer);
    }
    if (request->queued) return MHD_YES;  // resumed before the answer was set: cannot happen, kept safe
    if (self.stopping) return Send(c, Plain(503, "the server is stopping\n"));
    if (self.jobs.size() >= self.limits.queued) return Send(c, Plain(503, "the server is busy\n"));
    request->queued = true;
    self.jobs.push_back(request);
    // Suspended until a worker has the answer; the loop serves the other connections.
    MHD_suspend_connection(c);
    self.cv.notify_one();
    return MHD_YES;
}

void HttpListener::Impl::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        cv.wait(lock, [&] { return !jobs.empty() || stopping; });
        if (jobs.empty()) return;
        Request* request = jobs.front();
        jobs.pop_front();
        lock.unlock();
        HttpAnswer answer = handler(request->post);
        lock.lock();
        request->answer = std::move(answer);
        request->ready = true;
        ++unsent;
        // Resumed outside the lock: the loop may wait for it in Access or Completed.
        lock.unlock();
        MHD_resume_connection(request->connection);
        lock.lock();
    }
}

void HttpListener::Impl::Sweep() {
    std::unique_lock lock(mutex);
    for (;;) {
        // Every 200 ms while there are connections; else asleep until one starts.
        bool any = false;
        {
            std::lock_guard links(connectionsMutex);
            any = !connections.empty();
        }
        if (any)
            sweeperCv.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping; });
        else
            sweeperCv.wait(lock, [&] { return stopping || connectionStarted; });
        connectionStarted = false;
        if (stopping) break;
        const auto now = Clock::now();
        std::lock_guard links(connectionsMutex);
        for (Connection* link : connections) {
            if (link->inRequest || link->cut || link->fd < 0 || now - link->since <= limits.headerLimit) continue;
            // The loop then reads the end of the stream and closes the connection itself.
            ::shutdown(link->fd, SHUT_RDWR);
            link->cut = true;
        }
    }
}

HttpListener::HttpListener(Handler handler, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->limits = limits;
}

HttpListener::~HttpListener() {
    Stop();
}

bool HttpListener::Start(const std::string& bind, int port, const std::string& certPem, const std::string& keyPem,
                         std::string& error) {
    Impl& self = *impl_;
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* addr = nullptr;
    // poll(), level-triggered: a request that arrived while its connection was
    // suspended is still seen once the connection is resumed.
    unsigned flags = MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    const std::string address = bind == "localhost" ? "127.0.0.1" : bind;
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        addr = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        addr = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        error = "cannot listen on " + bind + ": not an IPv4 or IPv6 address";
        return false;
    }
    self.secure = !certPem.empty() || !keyPem.empty();
    if (self.secure) {
        if (certPem.empty() || keyPem.empty()) {
            error = "HTTPS needs both a certificate and its key";
            return false;
        }
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            error = "this libmicrohttpd has no TLS";
            return false;
        }
        flags |= MHD_USE_TLS;
        self.cert = certPem;
        self.key = keyPem;
    }
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(addr)},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(self.limits.maxConnections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(self.limits.perAddress), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(self.limits.idleSeconds), nullptr},
        // The headers of one request (request line included) fit in half of this.
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(32 * 1024), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::Completed), &self},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Impl::Notify), &self},
    };
    if (self.secure) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, self.cert.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, self.key.data()});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(self.limits.tlsPriority.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    self.daemon = MHD_start_daemon(flags, 0, &Impl::Admit, &self, &Impl::Access, &self, MHD_OPTION_ARRAY, options.data(),
                                   MHD_OPTION_END);
    if (self.daemon == nullptr) {
        const int why = errno;  // what the socket calls said (bind: an address not up yet, a port taken)
        error = "cannot listen on " + bind + ":" + std::to_string(port) +
                (why != 0 ? ": " + std::string(std::strerror(why)) : "") +
                (self.secure ? " (or the certificate, key or TLS priority string cannot be used)" : "");
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(self.daemon, MHD_DAEMON_INFO_BIND_PORT);
    self.port = info != nullptr ? info->port : port;
    for (int i = 0; i < std::max(1, self.limits.workers); ++i) self.workers.emplace_back([this] { impl_->Work(); });
    self.sweeper = std::thread([this] { impl_->Sweep(); });
    return true;
}

int HttpListener::Port() const {
    return impl_->port;
}

void HttpListener::Stop() {
    Impl& self = *impl_;
    {
        std::lock_guard lock(self.mutex);
        self.stopping = true;
        self.cv.notify_all();
        self.sweeperCv.notify_all();
    }
    // The workers answer every queued request (resuming its connection) and then end.
    for (auto& t : self.workers) t.join();
    self.workers.clear();
    {
        // The loop sends the answers made (a phone's closing message's among them) before it stops.
        std::unique_lock lock(self.mutex);
        self.cv.wait_for(lock, std::chrono::seconds(2), [&] { return self.unsent == 0; });
    }
    if (self.sweeper.joinable()) self.sweeper.join();
    if (self.daemon != nullptr) MHD_stop_daemon(self.daemon);
    self.daemon = nullptr;
}

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace syncml::host
