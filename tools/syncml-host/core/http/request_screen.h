// What `serve` refuses of a request from its headers alone, before any body
// is read: a Host header that names neither the address the client reached
// nor a name the server was given (a page whose site name was made to
// resolve to this machine), an Origin header (a request made by a web page),
// and the content types a browser sends to any site without asking first.
#pragma once

#include <string>
#include <vector>

namespace syncml::host {

// Whether a request that reached `local` (an address as text) may carry Host
// header `host` ("name", "name:port", "[v6]:port"): it names `local` itself,
// "localhost" when `local` is a loopback address, or one of `names` (without
// regard to case). An empty header (HTTP/1.0) names nothing and passes.
bool HostAllowed(const std::string& host, const std::string& local, const std::vector<std::string>& names);

// A content type a web page may post to any site: a form's or text/plain.
bool FormContentType(const std::string& contentType);

struct Screened {
    int status = 0;  // 0: the request passes; else the HTTP status to answer
    std::string text;
};
Screened ScreenRequest(const std::string& host, const std::string& origin, const std::string& contentType,
                       const std::string& local, const std::vector<std::string>& names);

}  // namespace syncml::host
