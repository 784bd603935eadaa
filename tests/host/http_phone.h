// A simulated phone's session carried over HTTP to `serve`, the way a
// standard client does it: the first message to the server's URL, every
// later one to the RespURI of the server's last answer.
#pragma once

#include <gtest/gtest.h>

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

#include "host/resp_uri.h"
#include "phone_sim.h"

namespace syncml::test {

using syncml::sim::SimulatedPhone;

// The phone's next message (after BeginPhoneSession: its first), as the codec spells it.
inline std::string NextMessage(SimulatedPhone& phone) {
    std::vector<unsigned char> buf(1 << 20);
    int len = static_cast<int>(buf.size());
    SimulatedPhone::Receive(&phone, buf.data(), &len, syncml::sim::ContentTypeOf(phone.Config().codec));
    return std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
}

// The phone's side of one session carried over HTTP.
struct Exchange {
    std::vector<int> httpStatus;
    std::vector<std::string> paths;  // where each message was posted
    bool closingAcknowledged = false;
};

// Posts the phone's messages and hands the answers back to it until the
// phone has seen the session complete (its closing message is posted too) or
// has nothing more to say. `stopAfter` > 0: the phone falls silent after that
// many messages.
// `respell`, when given, rewrites each message before it is posted.
inline Exchange Drive(SimulatedPhone& phone, httplib::Client& client, int stopAfter = 0,
               const std::function<std::string(std::string)>& respell = nullptr) {
    Exchange ex;
    const char* type = syncml::sim::ContentTypeOf(phone.Config().codec);
    std::string path = "/sync";  // then the session's address, as the server's answers name it
    for (int i = 0; i < 40; ++i) {
        if (stopAfter > 0 && i == stopAfter) break;
        std::vector<unsigned char> buf(1 << 20);
        int len = static_cast<int>(buf.size());
        if (!SimulatedPhone::Receive(&phone, buf.data(), &len, type)) break;
        const bool closing = phone.SessionComplete();
        std::string body(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
        if (respell) body = respell(body);
        auto res = client.Post(path.c_str(), body, type);
        if (!res) {
            ex.httpStatus.push_back(-1);
            break;
        }
        ex.paths.push_back(path);
        ex.httpStatus.push_back(res->status);
        if (closing) {
            ex.closingAcknowledged = res->status == 200;
            break;
        }
        if (res->status != 200) {
            ADD_FAILURE() << "HTTP " << res->status << ": " << res->body;
            break;
        }
        path = syncml::test::NextPath(res->body, path);
        SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(res->body.data()), static_cast<int>(res->body.size()),
                             type);
    }
    return ex;
}

}  // namespace syncml::test
