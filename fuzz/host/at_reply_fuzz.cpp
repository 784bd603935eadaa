// Fuzz target: the answer of a phone's modem port to the switch to OBEX. A
// verdict of CONNECT needs a CONNECT line, a refusing line is one the phone sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/obex/tty_modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    const std::string received(reinterpret_cast<const char*>(data), size);
    std::string line;
    const AtReply reply = ScanAtReply(received, line);
    if (reply == AtReply::Connect && received.find("CONNECT") == std::string::npos) std::abort();
    if (reply == AtReply::Refused && size <= kMaxAtAnswer && received.find(line) == std::string::npos) std::abort();
    if (reply == AtReply::Incomplete && size > kMaxAtAnswer) std::abort();
    return 0;
}
