// The OBEX header identifiers the tool sends and reads, as the bytes they are
// on the wire (the two high bits give the kind: text, bytes, 1-byte or
// 4-byte number). openobex's OBEX_HDR_* macros combine two enumerations,
// which C++20 deprecates; these values never change.
#pragma once

#include <cstdint>

namespace syncml::host::obex_header {

inline constexpr std::uint8_t kType = 0x42;        // bytes: the content type, an ASCII text ending with a zero byte
inline constexpr std::uint8_t kTarget = 0x46;      // bytes: the service a CONNECT asks for
inline constexpr std::uint8_t kBody = 0x48;        // bytes: a part of the body
inline constexpr std::uint8_t kWho = 0x4A;         // bytes: the service that answered a CONNECT
inline constexpr std::uint8_t kLength = 0xC3;      // 4-byte number: the body's length
inline constexpr std::uint8_t kConnection = 0xCB;  // 4-byte number: the connection id

}  // namespace syncml::host::obex_header
