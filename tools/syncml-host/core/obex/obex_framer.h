// The phone's OBEX packets cut from its byte stream before openobex sees
// them. openobex reads a response into a buffer of the size the PC announced
// and trusts the lengths in it, so a phone that sends a longer packet, or
// headers that run past their packet, would make it read and write outside
// that buffer. Here every packet is checked first: a response code with the
// final bit, a length of at least 3 and at most the announced size, and every
// header inside the packet. Only a whole, checked packet is handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace syncml::host {

class ObexFramer {
public:
    enum class Next { More, Packet, Bad };

    // `maxPacket`: the largest packet the PC announced it takes.
    explicit ObexFramer(std::size_t maxPacket) : max_(maxPacket) {}

    // The answer to a CONNECT carries 4 bytes (version, flags, packet size) before its headers.
    void ExpectConnectAnswer(bool yes) { connectAnswer_ = yes; }
    // Bytes as they arrive from the phone.
    void Add(std::string_view bytes) { pending_.append(bytes); }
    // Packet: `packet` holds the next whole packet. More: not all of it is
    // there yet. Bad: the stream is not valid OBEX (`why` says how); it stays bad.
    Next Take(std::string& packet, std::string& why);
    // Bytes received that are not a whole packet yet.
    std::size_t Pending() const { return pending_.size(); }

private:
    bool HeadersFit(std::string_view packet, std::string& why) const;

    std::size_t max_;
    bool connectAnswer_ = false;
    bool bad_ = false;
    std::string badWhy_;
    std::string pending_;
};

}  // namespace syncml::host
