// Wire layout of the Server Alerted Notification package. These values are the
// package format shared with every phone; they never change.
//
//   offset 0   16 bytes  digest
//          16  10 bits   version (10, 11, 12)   | 2 bits UI mode | 1 bit initiator
//                                                 | 27 bits future use (bytes 17..20)
//          21  16 bits   session id (big-endian)
//          23  8 bits    length L of the server identifier
//          24  L bytes   server identifier (no NUL)
//      24 + L  4 bits    number of syncs N      | 4 bits future use
//   N times:   4 bits    sync type - 200        | 4 bits future use
//              24 bits   content type (big-endian)
//              8 bits    length U of the server URI
//              U bytes   server URI (no NUL)
//   then       the rest  vendor-specific data
//
// Bit fields fill each byte from its most significant bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace syncml::server::san {

inline constexpr std::size_t kDigestSize = 16;
inline constexpr std::size_t kHeaderOffset = 16;       // first byte after the digest
inline constexpr std::size_t kHeaderFixedSize = 8;     // version .. identifier length
inline constexpr std::size_t kSessionIdOffset = 21;
inline constexpr std::size_t kServerIdLengthOffset = 23;
inline constexpr std::size_t kServerIdOffset = 24;
inline constexpr std::size_t kBodyFixedSize = 1;       // number of syncs and future use
inline constexpr std::size_t kSyncFixedSize = 5;       // type, content type, URI length
inline constexpr std::size_t kMinPackageSize = kDigestSize + kHeaderFixedSize + kBodyFixedSize;  // 25

inline constexpr std::size_t kMaxTextLength = 255;     // identifiers and URIs: an 8-bit length
inline constexpr int kMaxSyncs = 15;                   // the 4-bit number of syncs

// Byte 16 holds the version's high eight bits; byte 17 its low two bits, then
// the UI mode, the initiator and the top three future-use bits.
inline constexpr int kVersionHighShift = 2;
inline constexpr int kVersionLowShift = 6;
inline constexpr int kUIModeShift = 4;
inline constexpr unsigned kUIModeMask = 0x3;
inline constexpr int kInitiatorShift = 3;
inline constexpr uint32_t kHeaderFutureUseMask = 0x07FFFFFF;  // low 27 bits of bytes 17..20

// Number of syncs and sync types sit in the high nibble, future use in the low one.
inline constexpr int kNibbleShift = 4;
inline constexpr unsigned kNibbleMask = 0xF;

// Versions: 10 = SyncML 1.0, 11 = 1.1, 12 = 1.2.
inline constexpr int kVersion10 = 10;
inline constexpr int kVersion11 = 11;
inline constexpr int kVersion12 = 12;

// Sync types are alert codes stored as code - 200. A package may carry only the
// server-alerted ones, 206 to 210; the encoder admits 200 to 210.
inline constexpr int kSyncTypeBase = 200;
inline constexpr int kEncoderSyncTypeMax = 210;
inline constexpr int kDecoderSyncTypeMin = 206;
inline constexpr int kDecoderSyncTypeMax = 210;

// Content-type codes a sync item may carry.
inline constexpr int kContentNotSpecified = 0x00;
inline constexpr int kContentPlainText = 0x03;
inline constexpr int kContentVCalendar = 0x06;
inline constexpr int kContentVCard = 0x07;

}  // namespace syncml::server::san
