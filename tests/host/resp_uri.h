// Where a client posts its next message to `serve`: the path of the RespURI
// in the server's answer, as a standard client takes it.
#pragma once

#include <string>

#include "core/http/sync_peek.h"

namespace syncml::test {

// The path of the RespURI in an answer (XML text or WBXML), or `current`
// when the answer has none.
inline std::string NextPath(const std::string& answer, const std::string& current) {
    std::string xml, error;
    const auto codec = !answer.empty() && answer[0] == '<' ? syncml::host::WireCodec::Xml : syncml::host::WireCodec::Wbxml;
    if (!syncml::host::MessageText(codec, answer, xml, error)) return current;
    const std::size_t open = xml.find("<RespURI>");
    const std::size_t close = xml.find("</RespURI>");
    if (open == std::string::npos || close == std::string::npos || close < open) return current;
    const std::string uri = xml.substr(open + 9, close - open - 9);
    const std::size_t scheme = uri.find("://");
    const std::size_t path = uri.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? current : uri.substr(path);
}

}  // namespace syncml::test
