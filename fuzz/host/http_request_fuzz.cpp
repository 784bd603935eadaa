// Fuzz target: the POST handling of `syncml-host serve`, in process and
// without sockets. The first byte picks the Content-Type (bits 0-1), the
// folder-per-phone mode (bit 2), whether the POSTs alternate between two
// peer addresses (bit 3), whether they ignore the session address the
// answers name (bit 4: always the base path, as a stranger would post) and
// whether credentials are required (bit 5); the rest is split at "\n%%\n"
// into at most 24 POST bodies, handed one after the other to
// SyncServer::Answer, each posted where the last answer's RespURI says. Sessions the
// bodies open run on the server's own threads against a small data folder;
// a session whose phone falls silent ends after a short idle timeout. Every
// answer must carry one of the statuses the server gives; the server must
// never crash, hang or leak, whatever the bodies hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/sync_server.h"
#include "host/resp_uri.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kContentTypes[] = {
    "application/vnd.syncml+wbxml",
    "application/vnd.syncml+xml",
    "",
    "text/plain; charset=utf-8",
};
constexpr std::size_t kMaxPosts = 24;

// The server's folders belong to this process, never to the user.
fs::path Root() {
    static const fs::path root = [] {
        std::string templ = (fs::temp_directory_path() / "syncml-fuzz-http-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        const fs::path dir = made ? made : fs::temp_directory_path() / "syncml-fuzz-http";
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        return dir;
    }();
    return root;
}

// A fresh data folder with one contact on the PC's side.
fs::path FreshData() {
    const fs::path data = Root() / "data";
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data / "contacts", ec);
    std::ofstream(data / "contacts" / "ada.vcf") << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nEND:VCARD\r\n";
    return data;
}

bool KnownStatus(int status) {
    switch (status) {
        case 200: case 400: case 404: case 429: case 500: case 503: case 504: return true;
        default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string_view> bodies;
    constexpr std::string_view kSeparator = "\n%%\n";
    for (std::size_t from = 0; bodies.size() < kMaxPosts;) {
        const std::size_t at = input.find(kSeparator, from);
        bodies.push_back(input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + kSeparator.size();
    }

    syncml::host::ServeConfig serve;
    serve.data = FreshData();
    serve.port = 0;
    serve.idleTimeout = std::chrono::milliseconds(30);
    serve.perPhone = (config & 4) != 0;
    serve.maxSessions = 2;
    if (config & 32) {
        serve.user = "guest";
        serve.password = "s3cret";
    }
    syncml::host::SyncServer server(serve);
    std::string error;
    if (!server.Prepare(error)) __builtin_trap();
    std::string path = "/sync";
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        syncml::host::HttpPost post;
        post.path = path;
        post.contentType = kContentTypes[config & 3];
        post.body.assign(bodies[i]);
        post.remoteAddr = (config & 8) && (i & 1) ? "127.0.0.2" : "127.0.0.1";
        const syncml::host::HttpAnswer answer = server.Answer(post);
        if (!KnownStatus(answer.status)) __builtin_trap();
        // A 200 always carries a SyncML message back.
        if (answer.status == 200 && answer.body.empty()) __builtin_trap();
        if ((config & 16) == 0 && answer.status == 200) path = syncml::test::NextPath(answer.body, path);
    }
    return 0;  // the server's destructor ends the sessions and joins their threads
}
