// The OBEX client of SyncML sessions.
#include "core/obex/obex_client.h"
#include "core/obex/obex_headers.h"

#include <poll.h>
#include <sys/socket.h>

namespace syncml::host {
namespace {

// Names the request in error messages; any other command is called "a request".
const char* CommandName(int command) {
    switch (command) {
        case OBEX_CMD_CONNECT: return "CONNECT";
        case OBEX_CMD_DISCONNECT: return "DISCONNECT";
        case OBEX_CMD_PUT: return "PUT";
        case OBEX_CMD_GET: return "GET";
    }
    return "a request";
}

// Falls back to the numeric code when openobex has no text for the response.
std::string ResponseText(int response) {
    const char* text = OBEX_ResponseToString(response);
    return text != nullptr ? std::string(text) : "response " + std::to_string(response);
}

}  // namespace

// Destroying the client sends DISCONNECT if the link is up and closes the link.
ObexClient::~ObexClient() {
    Disconnect();
}

// openobex's event callback: the client is found through the user data passed as `this` when the
// link was opened, and events update whichever Request Run has in progress; events with no request
// running are dropped.
void ObexClient::OnEvent(obex_t* handle, obex_object_t* object, int /*mode*/, int event, int command, int response) {
    auto* self = static_cast<ObexClient*>(OBEX_GetUserData(handle));
    Request* r = self != nullptr ? self->current_ : nullptr;
    if (r == nullptr) return;
    // The phone's body is taken as a stream so that its size is checked as it arrives;
    // streaming has to be asked for once the request is under way.
    if (r->command == OBEX_CMD_GET && !r->streaming && object != nullptr && event == OBEX_EV_PROGRESS)
        r->streaming = OBEX_ObjectReadStream(handle, object, nullptr) == 0;
    switch (event) {
        case OBEX_EV_STREAMAVAIL: {
            const std::uint8_t* data = nullptr;
            const int n = OBEX_ObjectReadStream(handle, object, &data);
            if (n <= 0 || data == nullptr || r->tooLarge) break;
            // The check comes before appending, so the body never exceeds the limit: with a
            // 1,048,576-byte limit, 1,048,000 bytes held and a 1,000-byte chunk give 1,049,000,
            // which marks the request too large and done, and later chunks are ignored.
            if (r->body.size() + static_cast<std::size_t>(n) > r->limit) {
                r->tooLarge = true;
                r->done = true;
                break;
            }
            r->body.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
            // Each accepted chunk counts as progress, which restarts Run's no-progress timer.
            ++r->progress;
            break;
        }
        case OBEX_EV_PROGRESS: {
            // Each CONTINUE to a PUT or CONNECT took a packet of the PC's; one
            // to a GET moves it on only with body bytes (counted above).
            if (r->command != OBEX_CMD_GET) ++r->progress;
            break;
        }
        // The request is finished: the response code is kept, and the headers are scanned for Who
        // and the connection id, which the phone sends in its answer to CONNECT.
        case OBEX_EV_REQDONE: {
            r->response = response;
            std::uint8_t hi = 0;
            obex_headerdata_t hv{};
            std::uint32_t size = 0;
            while (object != nullptr && OBEX_ObjectGetNextHeader(handle, object, &hi, &hv, &size) > 0) {
                if (hi == obex_header::kWho && hv.bs != nullptr) r->who.assign(reinterpret_cast<const char*>(hv.bs), size);
                if (hi == obex_header::kConnection) {
                    r->hasId = true;
                    r->id = hv.bq4;
                }
            }
            r->done = true;
            break;
        }
        case OBEX_EV_LINKERR:
            r->linkLost = true;
            r->done = true;
            break;
        case OBEX_EV_PARSEERR:
        case OBEX_EV_ABORT:
            r->garbled = true;
            r->done = true;
            break;
        default: break;
    }
    (void)command;
}

// Sends one request and pumps the link in one-second polls until OnEvent marks it done, or until
// the peer closes, the poll fails, the link's deadline passes or no progress is seen for the
// timeout.
bool ObexClient::Run(obex_object_t* object, Request& request, std::string& error) {
    const char* name = CommandName(request.command);
    if (object == nullptr) {
        error = std::string("cannot build the OBEX ") + name;
        return false;
    }
    current_ = &request;
    // openobex did not take the object, so it is deleted here and the link is marked down.
    if (OBEX_Request(link_.handle, object) < 0) {
        OBEX_ObjectDelete(link_.handle, object);
        current_ = nullptr;
        error = std::string("openobex refused the ") + name;
        up_ = false;
        return false;
    }
    auto lastProgress = limits_.now();
    int seen = request.progress;
    bool timedOut = false, pastDeadline = false;
    while (!request.done) {
        // A framed link sees the end of the stream itself, after the packets before it.
        if (link_.feed < 0 && PeerClosed(link_.fd >= 0 ? link_.fd : OBEX_GetFD(link_.handle))) {
            request.linkLost = true;
            break;
        }
        const int r = PollObexLink(link_, std::chrono::seconds(1), request.why);
        // A poll result of -2 counts as an answer that is not valid OBEX; any other negative
        // result counts as a lost link.
        if (r == -2) {
            request.garbled = true;
            break;
        }
        if (r < 0) {
            request.linkLost = !request.done;  // openobex also fails the call that ends a refused CONNECT
            break;
        }
        const auto now = limits_.now();
        // end_ is set once per link in Connected, so the deadline bounds the whole exchange rather
        // than one request; a zero deadline disables it.
        if (limits_.deadline.count() > 0 && now >= end_) {
            pastDeadline = !request.done;
            break;
        }
        // The timeout counts from the last progress, not from the start, so a long transfer that
        // keeps moving is never cut off by it.
        if (request.progress != seen) {
            seen = request.progress;
            lastProgress = now;
        } else if (now - lastProgress >= limits_.timeout) {
            timedOut = true;
            break;
        }
    }
    current_ = nullptr;
    // Rounded up to whole seconds: a 1500 ms timeout is reported as 2 s.
    const std::string seconds = std::to_string((limits_.timeout.count() + 999) / 1000);
    // The order picks one cause when several are set; a clean finish with a non-success response
    // fails the call but leaves the link up for further requests.
    if (pastDeadline)
        error = std::string("the phone kept the link open past its deadline of ") +
                std::to_string((limits_.deadline.count() + 999) / 1000) + " s (during the " + name + ")";
    else if (timedOut) error = std::string("the phone did not answer the ") + name + " within " + seconds + " s";
    else if (request.linkLost) error = std::string("the link to the phone was lost during the ") + name;
    else if (request.garbled)
        error = std::string("the phone's answer to the ") + name + " was not valid OBEX" +
                (request.why.empty() ? "" : " (" + request.why + ")");
    else if (request.tooLarge)
        error = "the phone's message is larger than " + std::to_string(request.limit) + " bytes";
    else if (request.response != OBEX_RSP_SUCCESS)
        error = std::string("the phone answered the ") + name + " with '" + ResponseText(request.response) + "'";
    else return true;
    // A request that did not end in order leaves the link unusable.
    if (pastDeadline || timedOut || request.linkLost || request.garbled || request.tooLarge) up_ = false;
    return false;
}

// Builds a request object with the connection id and, when given, the type; NewRequest returning
// null makes Run report that the request could not be built.
obex_object_t* ObexClient::NewRequest(int command, std::string_view type) {
    obex_object_t* object = OBEX_ObjectNew(link_.handle, static_cast<std::uint8_t>(command));
    if (object == nullptr) return nullptr;
    obex_headerdata_t hv{};
    // The connection id comes first in every request of the connection.
    if (hasId_) {
        hv.bq4 = connectionId_;
        OBEX_ObjectAddHeader(link_.handle, object, obex_header::kConnection, hv, 4, OBEX_FL_FIT_ONE_PACKET);
    }
    if (!type.empty()) {
        // The type is an ASCII text ending with a zero byte.
        std::string text(type);
        hv.bs = reinterpret_cast<const std::uint8_t*>(text.c_str());
        OBEX_ObjectAddHeader(link_.handle, object, obex_header::kType, hv, static_cast<std::uint32_t>(text.size() + 1),
                             OBEX_FL_FIT_ONE_PACKET);
    }
    return object;
}

bool ObexClient::Connect(const ObexAddress& address, std::string& error) {
    Disconnect();
    if (!OpenObexLink(address, limits_.timeout, &ObexClient::OnEvent, this, link_, error)) return false;
    return Connected(error);
}

bool ObexClient::ConnectOnFd(int fd, std::string& error) {
    Disconnect();
    if (!OpenObexOnFd(fd, &ObexClient::OnEvent, this, link_, error)) return false;
    return Connected(error);
}

bool ObexClient::Connected(std::string& error) {
    // The deadline runs from this CONNECT; up_ is set first so the Disconnect below, after a wrong
    // Who, still sends DISCONNECT, and hasId_ is cleared so no old connection id rides on this
    // CONNECT.
    end_ = limits_.now() + limits_.deadline;
    up_ = true;
    hasId_ = false;
    Request request;
    request.command = OBEX_CMD_CONNECT;
    obex_object_t* object = OBEX_ObjectNew(link_.handle, OBEX_CMD_CONNECT);
    if (object != nullptr) {
        obex_headerdata_t hv{};
        hv.bs = reinterpret_cast<const std::uint8_t*>(kSyncMLTarget.data());
        OBEX_ObjectAddHeader(link_.handle, object, obex_header::kTarget, hv, static_cast<std::uint32_t>(kSyncMLTarget.size()),
                             OBEX_FL_FIT_ONE_PACKET);
    }
    if (!Run(object, request, error)) {
        if (request.response == OBEX_RSP_NOT_FOUND || request.response == OBEX_RSP_SERVICE_UNAVAILABLE)
            error += " (the phone offers no SyncML service on this link)";
        // The link is closed directly rather than through Disconnect, so no DISCONNECT follows a
        // CONNECT that failed.
        CloseObexLink(link_);
        up_ = false;
        return false;
    }
    // An answer without a Who is accepted; only a Who naming a different service is refused.
    if (!request.who.empty() && request.who != kSyncMLTarget) {
        error = "the phone connected another service than SyncML";
        Disconnect();
        return false;
    }
    // From here on NewRequest puts this id first in every request.
    hasId_ = request.hasId;
    connectionId_ = request.id;
    return true;
}

bool ObexClient::Put(std::string_view type, std::string_view body, std::string& error) {
    if (!up_) {
        error = "the link to the phone is not open";
        return false;
    }
    Request request;
    request.command = OBEX_CMD_PUT;
    obex_object_t* object = NewRequest(OBEX_CMD_PUT, type);
    if (object != nullptr) {
        obex_headerdata_t hv{};
        // A Length header with the body's size precedes the body itself.
        hv.bq4 = static_cast<std::uint32_t>(body.size());
        OBEX_ObjectAddHeader(link_.handle, object, obex_header::kLength, hv, 4, 0);
        hv.bs = reinterpret_cast<const std::uint8_t*>(body.data());
        OBEX_ObjectAddHeader(link_.handle, object, obex_header::kBody, hv, static_cast<std::uint32_t>(body.size()), 0);
    }
    return Run(object, request, error);
}

bool ObexClient::Get(std::string_view type, std::size_t limit, std::string& body, std::string& error) {
    if (!up_) {
        error = "the link to the phone is not open";
        return false;
    }
    Request request;
    request.command = OBEX_CMD_GET;
    // The caller's limit is clamped to the client's maxBody.
    request.limit = limit < limits_.maxBody ? limit : limits_.maxBody;
    if (!Run(NewRequest(OBEX_CMD_GET, type), request, error)) return false;
    // A GET that succeeds with an empty body still fails, since a SyncML exchange always expects a
    // message back.
    if (request.body.empty()) {
        error = "the phone answered the GET without a message";
        return false;
    }
    body = std::move(request.body);
    return true;
}

void ObexClient::Disconnect() {
    // The DISCONNECT's result is ignored and the link is closed either way; with up_ then false, a
    // second call only closes an already closed link.
    if (up_ && link_.handle != nullptr) {
        Request request;
        request.command = OBEX_CMD_DISCONNECT;
        std::string ignored;
        Run(NewRequest(OBEX_CMD_DISCONNECT, {}), request, ignored);
    }
    up_ = false;
    CloseObexLink(link_);
}

}  // namespace syncml::host
