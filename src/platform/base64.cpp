// Base64 encoding and decoding (RFC 4648 standard alphabet).
#include "platform/base64.h"

#include <array>
#include <cstdint>

namespace syncml::platform {

namespace {

// The position of each character in this string is its 6-bit value. The encoder indexes it
// directly, and MakeDecodeTable inverts it into kDecode.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The markers are negative, so they can never collide with a 6-bit value from 0 to 63. Every byte
// that MakeDecodeTable does not set stays kInvalid.
constexpr int8_t kInvalid = -1;
constexpr int8_t kSkip = -2;
constexpr int8_t kPad = -3;

// Character class of every byte: its 6-bit value, or one of the markers above.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kSkip;
    table['='] = kPad;
    return table;
}

// Built at compile time. It is indexed by the byte taken as unsigned char, so bytes at 0x80 and
// above land inside the 256 entries.
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(const void* data, std::size_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out;
    // Every started group of three bytes yields four characters. For example, 4 bytes reserve (4 +
    // 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make 24 bits, which are cut from the top into four 6-bit alphabet indices.
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero. For example, one byte 0x4D gives group 0x4D0000, which
        // writes indices 19 and 16 ("TQ") and then "==".
        const uint32_t group = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
    std::size_t errorAt = 0;
    return Base64Decode(text, out, errorAt);
}

bool Base64Decode(std::string_view text, std::string& out, std::size_t& errorAt) {
    out.clear();
    // Upper bound on the decoded size, so appending never reallocates.
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;       // characters in the current group of four
    int padding = 0;     // '=' seen so far; once non-zero only more '=' or white space may follow
    const auto fail = [&](std::size_t at) {
        out.clear();
        errorAt = at;
        return false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int8_t value = kDecode[static_cast<unsigned char>(text[i])];
        if (value == kSkip) continue;
        if (value == kPad) {
            // Padding completes a group of two (==) or three (=) characters.
            if (count + padding < 2 || count + padding >= 4) return fail(i);
            ++padding;
            continue;
        }
        // A data character after any '=' fails, so nothing may follow the padding but white space.
        if (value == kInvalid || padding > 0) return fail(i);
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<char>(group >> 16));
            out.push_back(static_cast<char>(group >> 8));
            out.push_back(static_cast<char>(group));
            group = 0;
            count = 0;
        }
    }
    // When padding is 0 this check is skipped, which is how unpadded text is accepted.
    if (padding > 0 && count + padding != 4) return fail(text.size());  // "xx=" lacks its second '='
    switch (count) {
        case 0:
            return true;
        case 1:  // six bits cannot make a byte
            return fail(text.size());
        // Two characters carry 12 bits: the top 8 form one byte and the low 4 are dropped. Three
        // characters carry 18 bits: two bytes, with the low 2 dropped.
        case 2:
            out.push_back(static_cast<char>(group >> 4));
            return true;
        default:
            out.push_back(static_cast<char>(group >> 10));
            out.push_back(static_cast<char>(group >> 2));
            return true;
    }
}

}  // namespace syncml::platform
