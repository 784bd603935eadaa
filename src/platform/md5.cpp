// MD5 (RFC 1321): four rounds of sixteen steps over 64-byte blocks, little-endian words.
#include "platform/md5.h"

#include <cstring>

namespace syncml::platform {

namespace {

// Per-step left rotations, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 * abs(sin(i + 1))).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n is always a kShift value between 4 and 23, so neither shift reaches the word width.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Builds the word low byte first, so the result does not depend on the host's byte order.
uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

// The fixed starting state that MD5 defines; the length and buffer start zeroed through their
// member initialisers.
Md5::Md5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Transform(const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        // Each round has its own mixing function f and word order k: round 0 takes words in order,
        // round 1 steps by 5 from 1, round 2 by 3 from 5, round 3 by 7 from 0; e.g. step 17 reads
        // word (5*17+1)%16 = 6.
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = i; break;
            case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        // The four working words shift one place per step, so each new value lands in b.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding instead of assigning chains this block onto the result of every earlier one.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::Update(const void* data, std::size_t length) {
    if (length == 0) return;  // data may then be null, which memcpy must not see
    const auto* in = static_cast<const uint8_t*>(data);
    // used is the count of bytes already waiting in m_buffer, taken from the total before this
    // call adds to it.
    std::size_t used = static_cast<std::size_t>(m_length % 64);
    m_length += length;
    if (used > 0) {
        const std::size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_buffer + used, in, take);
        used += take;
        in += take;
        length -= take;
        // Still short of a full block, so nothing is hashed yet; e.g. 10 pending bytes plus a
        // 20-byte update leave 30 pending.
        if (used < 64) return;
        Transform(m_buffer);
    }
    // Whole blocks are hashed straight from the caller's memory; the remainder, under 64 bytes,
    // waits in m_buffer.
    for (; length >= 64; in += 64, length -= 64) Transform(in);
    if (length > 0) std::memcpy(m_buffer, in, length);
}

Md5Hash Md5::Final() {
    // Padding: one 0x80 byte, zeros up to 56 mod 64, then the bit length (little-endian, 64 bits).
    const uint64_t bits = m_length * 8;
    static const uint8_t kPad[64] = {0x80};
    const std::size_t used = static_cast<std::size_t>(m_length % 64);
    // Example: 10 bytes pending take 46 pad bytes to reach 56; 60 pending would underflow 56 -
    // used, so 60 pad bytes carry into the next block, reaching 120, which is 56 mod 64.
    Update(kPad, used < 56 ? 56 - used : 120 - used);
    // The bit length was taken before the padding, which Update also adds to m_length.
    uint8_t tail[8];
    StoreLe32(tail, static_cast<uint32_t>(bits));
    StoreLe32(tail + 4, static_cast<uint32_t>(bits >> 32));
    Update(tail, 8);
    Md5Hash hash;
    for (int i = 0; i < 4; ++i) StoreLe32(hash.data() + 4 * i, m_state[i]);
    return hash;
}

Md5Hash Md5Digest(const void* data, std::size_t length) {
    Md5 md5;
    md5.Update(data, length);
    return md5.Final();
}

}  // namespace syncml::platform
