// The .dbx store file: its layout constants and the encoder and parser that
// turn a store's anchor and items into file bytes and back.
//
// The layout never changes (files written by earlier versions must load):
//   int32 N                      number of item records (items in state 1)
//   int32 A, A bytes, 0          anchor text
//   N times:
//     int32 handle               > 0
//     int32 U, U bytes, 0        uid (the zero byte is there even when U is 0)
//     int32 D, D bytes           data, no terminator, nothing when D is 0
//     int32 P [, P bytes, 0]     parent uid; text and zero byte only when P > 0
// All integers are 32-bit signed little-endian; texts are 8-bit, unconverted.
// There is no magic number, version, checksum or trailer. See docs/dbx-format.md.
#pragma once

#include <cstddef>

#include "platform/error.h"
#include <string>

#include "syncml/store_item_list.h"
#include "syncml/types.h"

namespace syncml::store {

inline constexpr std::size_t kIntSize = 4;
// The smallest record: handle, U = 0, zero byte, D = 0, P = 0.
inline constexpr std::size_t kMinRecordSize = 4 * kIntSize + 1;

// Why a parse stopped.
enum class DbxFault {
    kNone,
    kShortCount,           // fewer than 4 bytes for N
    kNegativeCount,        // N < 0
    kShortAnchorLength,    // fewer than 4 bytes for A
    kNegativeAnchorLength, // A < 0
    kAnchorPastEnd,        // A + 1 bytes are not there
    kEmptyAnchor,          // the anchor text is empty
    kShortHandle,          // the file ends where a record should begin
    kBadHandle,            // handle < 1
    kShortUidLength,
    kNegativeUidLength,
    kUidPastEnd,
    kEmptyUid,             // U > 0 but the text starts with a zero byte
    kShortDataLength,
    kNegativeDataLength,
    kDataPastEnd,
    kShortParentLength,
    kNegativeParentLength,
    kParentPastEnd,
};

struct DbxParseResult {
    DbxFault fault = DbxFault::kNone;
    std::size_t offset = 0;  // where the faulty field starts (bytes used when ok)
    int records = 0;         // complete records appended to the list

    bool ok() const { return fault == DbxFault::kNone; }
    // The library's error for it: truncated or malformed, the field named, its offset.
    Error ToError() const;
};

const char* DbxFaultName(DbxFault fault);

// Parses store file bytes. Every length is checked against the bytes that
// remain before anything is read or allocated. Complete records are appended
// to `items` (in state 1, sendOffset -1) as they are read, so on a fault the
// records before it stay. `anchor` is set once the anchor's bytes are all
// there (also when empty, which is then the fault). Trailing bytes after the
// N-th record are ignored. Nothing is emptied first.
DbxParseResult ParseDbx(const char* bytes, std::size_t size, CxString& anchor, CSyncMLItemList& items);

// Encodes the anchor and the items of `items` in state 1, in list order, into
// `out`. False (out unspecified) when a length does not fit a 32-bit int.
bool EncodeDbx(const CxString& anchor, const CSyncMLItemList& items, std::string& out);

}  // namespace syncml::store
