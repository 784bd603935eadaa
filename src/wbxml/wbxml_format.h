// Wire constants of WBXML as SyncML, MetInf and DevInf use it: global tokens, public ids, charset.
//
// These values are fixed by the WBXML encodings of SyncML 1.1/1.2 and of the device and meta
// information languages; phones and servers depend on them byte for byte. They never change.
// The tag tokens of each code page are listed in code_pages.cpp; docs/wbxml.md has the layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace syncml::wbxml {

// Header: version byte, public id (mb_u_int32; 0 = literal, then a string-table index),
// charset (mb_u_int32 MIBenum), string-table length (mb_u_int32), string table, body.
inline constexpr uint8_t kVersion11 = 0x01;
inline constexpr uint8_t kVersion12 = 0x02;
inline constexpr uint8_t kVersion13 = 0x03;

inline constexpr uint32_t kPublicIdLiteral = 0x00;  // the public id is a string in the table
inline constexpr uint32_t kPublicIdUnknown = 0x01;
inline constexpr uint32_t kPublicIdSyncML10 = 0x0FD1;
inline constexpr uint32_t kPublicIdDevInf10 = 0x0FD2;
inline constexpr uint32_t kPublicIdSyncML11 = 0x0FD3;
inline constexpr uint32_t kPublicIdDevInf11 = 0x0FD4;
inline constexpr uint32_t kPublicIdSyncML12 = 0x1201;
inline constexpr uint32_t kPublicIdMetInf12 = 0x1202;
inline constexpr uint32_t kPublicIdDevInf12 = 0x1203;

// Formal public identifiers as they appear in DOCTYPE lines and as literal public ids.
inline constexpr char kFpiSyncML10[] = "-//SYNCML//DTD SyncML 1.0//EN";
inline constexpr char kFpiDevInf10[] = "-//SYNCML//DTD DevInf 1.0//EN";
inline constexpr char kFpiSyncML11[] = "-//SYNCML//DTD SyncML 1.1//EN";
inline constexpr char kFpiDevInf11[] = "-//SYNCML//DTD DevInf 1.1//EN";
inline constexpr char kFpiMetInf11[] = "-//SYNCML//DTD MetInf 1.1//EN";
inline constexpr char kFpiSyncML12[] = "-//SYNCML//DTD SyncML 1.2//EN";
inline constexpr char kFpiDevInf12[] = "-//SYNCML//DTD DevInf 1.2//EN";
inline constexpr char kFpiMetInf12[] = "-//SYNCML//DTD MetInf 1.2//EN";

inline constexpr uint32_t kCharsetUtf8 = 0x6A;  // IANA MIBenum 106

// Global tokens, the same on every code page.
inline constexpr uint8_t kSwitchPage = 0x00;  // + one byte: the new page
inline constexpr uint8_t kEnd = 0x01;
inline constexpr uint8_t kEntity = 0x02;      // + mb_u_int32 character code
inline constexpr uint8_t kStrI = 0x03;        // + bytes + 0x00
inline constexpr uint8_t kLiteral = 0x04;     // + mb_u_int32 table index; bits 6/7 as for tags
inline constexpr uint8_t kExtI0 = 0x40;
inline constexpr uint8_t kExtI1 = 0x41;
inline constexpr uint8_t kExtI2 = 0x42;
inline constexpr uint8_t kPi = 0x43;
inline constexpr uint8_t kLiteralC = 0x44;
inline constexpr uint8_t kExtT0 = 0x80;
inline constexpr uint8_t kExtT1 = 0x81;
inline constexpr uint8_t kExtT2 = 0x82;
inline constexpr uint8_t kStrT = 0x83;        // + mb_u_int32 table offset
inline constexpr uint8_t kLiteralA = 0x84;
inline constexpr uint8_t kExt0 = 0xC0;
inline constexpr uint8_t kExt1 = 0xC1;
inline constexpr uint8_t kExt2 = 0xC2;
inline constexpr uint8_t kOpaque = 0xC3;      // + mb_u_int32 length + bytes
inline constexpr uint8_t kLiteralAC = 0xC4;

// A tag byte is the token in the low six bits plus these flags.
inline constexpr uint8_t kTagContent = 0x40;
inline constexpr uint8_t kTagAttributes = 0x80;
inline constexpr uint8_t kTokenMask = 0x3F;
inline constexpr uint8_t kFirstTagToken = 0x05;

// Code pages of the SyncML language; DevInf has page 0 only.
inline constexpr uint8_t kPageSyncML = 0;
inline constexpr uint8_t kPageMetInf = 1;

// SyncML page 0 tokens the converter itself looks at.
inline constexpr uint8_t kTokData = 0x0F;
inline constexpr uint8_t kTokItem = 0x14;
inline constexpr uint8_t kTokLocURI = 0x17;
inline constexpr uint8_t kTokSyncML = 0x2D;
// DevInf page 0 root token.
inline constexpr uint8_t kTokDevInf = 0x0A;

// Not a wire constant but this converter's limit: the deepest element nesting either direction
// accepts (SyncML messages nest about a dozen levels).
inline constexpr int kMaxDepth = 64;

// mb_u_int32: big-endian groups of seven bits, bit 7 set on every byte but the last.
inline constexpr size_t kMaxMbUInt32Bytes = 5;

// Writes value as mb_u_int32 into out (room for kMaxMbUInt32Bytes); returns the byte count.
inline size_t WriteMbUInt32(uint32_t value, uint8_t* out) {
    uint8_t tmp[kMaxMbUInt32Bytes];
    size_t n = 0;
    do {
        tmp[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0x00));
    }
    return n;
}

inline constexpr size_t MbUInt32Size(uint32_t value) {
    size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Reads an mb_u_int32 at data[pos], pos < size not required. Advances pos and returns true;
// false when the bytes end inside the number, it runs past five bytes or exceeds 32 bits.
inline bool ReadMbUInt32(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    uint64_t v = 0;
    for (size_t i = 0; i < kMaxMbUInt32Bytes; ++i) {
        if (pos >= size) return false;
        const uint8_t b = data[pos++];
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            if (v > 0xFFFFFFFFu) return false;
            value = static_cast<uint32_t>(v);
            return true;
        }
    }
    return false;
}

}  // namespace syncml::wbxml
