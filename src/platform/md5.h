// MD5 message digest (RFC 1321), used for notification digests and MD5 credentials.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace syncml::platform {

using Md5Hash = std::array<uint8_t, 16>;

// Incremental MD5: feed any number of Update calls, then Final once. Final
// leaves the object spent; start a new one for the next message.
class Md5 {
public:
    Md5();
    void Update(const void* data, std::size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    Md5Hash Final();

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_length = 0;        // bytes fed so far
    uint8_t m_buffer[64] = {};    // the pending partial block
};

// The 16-byte MD5 hash of length bytes at data (data may be null when length is 0).
Md5Hash Md5Digest(const void* data, std::size_t length);
inline Md5Hash Md5Digest(std::string_view text) { return Md5Digest(text.data(), text.size()); }

}  // namespace syncml::platform
