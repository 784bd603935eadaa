// Cutting and checking the phone's OBEX packets.
#include "core/obex/obex_framer.h"

namespace syncml::host {
namespace {

// Reads two bytes at `at` as one big-endian number, so the bytes 0x01 0x00 give 256; the caller
// must make sure `at + 1` lies inside `s`.
std::size_t Be16(std::string_view s, std::size_t at) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(s[at])) << 8) | static_cast<unsigned char>(s[at + 1]);
}

}  // namespace

// Walks the headers one by one: each header's id byte decides how long it is, and the walk must
// land exactly on the packet's end, so any header that runs past it fails with `why` set.
bool ObexFramer::HeadersFit(std::string_view packet, std::string& why) const {
    // Three bytes are the response code and the 2-byte packet length; a CONNECT answer adds
    // version, flags and a 2-byte packet size, which makes 7.
    std::size_t at = connectAnswer_ ? 7 : 3;
    if (packet.size() < at) {
        why = "an answer to the CONNECT without its version and packet size";
        return false;
    }
    while (at < packet.size()) {
        const unsigned id = static_cast<unsigned char>(packet[at]);
        std::size_t length = 0;
        // The two high bits of the id give the kind; for example the connection id 0xCB shifted
        // right by 6 is 3, a 4-byte number, so the header takes 5 bytes with its id.
        switch (id >> 6) {
            case 0:  // text
            case 1:  // bytes: the length (2 bytes) counts the header's own 3
                if (packet.size() - at < 3) {
                    why = "a header cut off by the end of its packet";
                    return false;
                }
                length = Be16(packet, at + 1);
                if (length < 3) {
                    why = "a header shorter than its own length field";
                    return false;
                }
                break;
            case 2: length = 2; break;  // a 1-byte number
            default: length = 5; break; // a 4-byte number
        }
        // Written as a subtraction, which cannot wrap because `at` is below the size, so a huge
        // length cannot overflow the sum.
        if (length > packet.size() - at) {
            why = "a header longer than its packet";
            return false;
        }
        at += length;
    }
    return true;
}

// Looks only at the front of `pending_`: reads the code and length, waits until the whole packet
// is there, checks its headers, then moves exactly that many bytes out and leaves any following
// packet's bytes in place.
ObexFramer::Next ObexFramer::Take(std::string& packet, std::string& why) {
    // Three bytes are needed before the code and the length can be read; once the stream is bad,
    // nothing more is parsed.
    if (!bad_ && pending_.size() >= 3) {
        const auto code = static_cast<unsigned char>(pending_[0]);
        const std::size_t length = Be16(pending_, 1);
        if ((code & 0x80) == 0) badWhy_ = "a response code without its final bit";
        else if (length < 3) badWhy_ = "a packet shorter than its own header";
        else if (length > max_)
            badWhy_ = "a packet of " + std::to_string(length) + " bytes, over the " + std::to_string(max_) +
                      " the PC announced";
        else if (pending_.size() >= length) {
            // The view covers this packet only, so bytes that belong to the next packet are not
            // taken as its headers.
            std::string_view whole(pending_.data(), length);
            std::string headers;
            if (!HeadersFit(whole, headers)) {
                badWhy_ = std::move(headers);
            } else {
                packet.assign(whole);
                pending_.erase(0, length);
                // Only the first packet after ExpectConnectAnswer(true) is parsed with the 7-byte
                // prefix; every later packet uses 3.
                connectAnswer_ = false;
                return Next::Packet;
            }
        } else {
            return Next::More;
        }
        // Every failing branch ends here: the buffer is dropped and `badWhy_` is returned by each
        // later call, even if more bytes are added.
        bad_ = true;
        pending_.clear();
    }
    if (!bad_) return Next::More;
    why = badWhy_;
    return Next::Bad;
}

}  // namespace syncml::host
