// Encoder and bounds-checked parser of the .dbx store file.
#include "store/dbx_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace syncml::store {

namespace {

// Reads little-endian fields from a byte range, never past its end.
class Reader {
public:
    // The reader does not own the bytes, which must outlive it.
    Reader(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return size_ - offset_; }

    // Bytes are assembled least significant first and cast to signed, so ff ff ff ff reads as -1;
    // when too few bytes remain, the offset does not move.
    bool ReadInt(int32_t& value) {
        if (remaining() < kIntSize) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_ + offset_);
        const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        value = static_cast<int32_t>(u);
        offset_ += kIntSize;
        return true;
    }

    // `length` bytes, when that many remain.
    const char* Take(std::size_t length) {
        // A refused take leaves the offset where it was, so the caller's saved offset still names
        // the field.
        if (remaining() < length) return nullptr;
        const char* at = bytes_ + offset_;
        offset_ += length;
        return at;
    }

    // A stored text of `length` characters and its zero byte; the text ends
    // at the first zero byte among the characters.
    bool TakeText(int32_t length, CxString& text) {
        // Callers pass only lengths already checked to be non-negative, so adding 1 cannot wrap.
        const std::size_t wanted = static_cast<std::size_t>(length) + 1;
        const char* at = Take(wanted);
        if (at == nullptr) return false;
        // Example: length 3 over the bytes 'a', 'b', 0, 0 consumes four bytes and yields a text of
        // length 2.
        text.assign(at, strnlen(at, static_cast<std::size_t>(length)));
        return true;
    }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Writes the two's-complement bits least significant byte first, the inverse of ReadInt.
void PutInt(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    const char b[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24 & 0xFF)};
    out.append(b, 4);
}

// A length above 2147483647 cannot be stored as an int32 length, and the encoder then fails.
bool FitsInt(std::size_t n) {
    return n <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
}

// Length, characters and a zero byte.
bool PutText(std::string& out, const CxString& text) {
    if (!FitsInt(text.size())) return false;
    PutInt(out, static_cast<int32_t>(text.size()));
    out.append(text);
    out.push_back('\0');
    return true;
}

}  // namespace

// Every enumerator has a case; a value outside the enumeration falls through to "unknown".
const char* DbxFaultName(DbxFault fault) {
    switch (fault) {
        case DbxFault::kNone: return "none";
        case DbxFault::kShortCount: return "short item count";
        case DbxFault::kNegativeCount: return "negative item count";
        case DbxFault::kShortAnchorLength: return "short anchor length";
        case DbxFault::kNegativeAnchorLength: return "negative anchor length";
        case DbxFault::kAnchorPastEnd: return "anchor past the end";
        case DbxFault::kEmptyAnchor: return "empty anchor";
        case DbxFault::kShortHandle: return "short handle";
        case DbxFault::kBadHandle: return "handle below 1";
        case DbxFault::kShortUidLength: return "short uid length";
        case DbxFault::kNegativeUidLength: return "negative uid length";
        case DbxFault::kUidPastEnd: return "uid past the end";
        case DbxFault::kEmptyUid: return "empty uid text";
        case DbxFault::kShortDataLength: return "short data length";
        case DbxFault::kNegativeDataLength: return "negative data length";
        case DbxFault::kDataPastEnd: return "data past the end";
        case DbxFault::kShortParentLength: return "short parent length";
        case DbxFault::kNegativeParentLength: return "negative parent length";
        case DbxFault::kParentPastEnd: return "parent past the end";
    }
    return "unknown";
}

// Short and past-end faults mean the file stopped too soon and become kTruncated; negative, empty
// and bad-handle faults become kMalformed.
Error DbxParseResult::ToError() const {
    if (ok()) return {};
    const bool truncated = fault == DbxFault::kShortCount || fault == DbxFault::kShortAnchorLength ||
                           fault == DbxFault::kAnchorPastEnd || fault == DbxFault::kShortHandle ||
                           fault == DbxFault::kShortUidLength || fault == DbxFault::kUidPastEnd ||
                           fault == DbxFault::kShortDataLength || fault == DbxFault::kDataPastEnd ||
                           fault == DbxFault::kShortParentLength || fault == DbxFault::kParentPastEnd;
    return Error(truncated ? ErrorCode::kTruncated : ErrorCode::kMalformed,
                 std::string("store file: ") + DbxFaultName(fault), offset);
}

DbxParseResult ParseDbx(const char* bytes, std::size_t size, CxString& anchor, CSyncMLItemList& items) {
    Reader in(bytes, size);
    DbxParseResult result;
    // Each failure returns a copy of result, so the records already appended are reported along
    // with the fault.
    auto fail = [&result](DbxFault fault, std::size_t at) {
        result.fault = fault;
        result.offset = at;
        return result;
    };

    int32_t count = 0;
    // A file shorter than four bytes, an empty one included, fails here at offset 0.
    if (!in.ReadInt(count)) return fail(DbxFault::kShortCount, 0);
    if (count < 0) return fail(DbxFault::kNegativeCount, 0);

    int32_t anchorLength = 0;
    std::size_t at = in.offset();
    if (!in.ReadInt(anchorLength)) return fail(DbxFault::kShortAnchorLength, at);
    if (anchorLength < 0) return fail(DbxFault::kNegativeAnchorLength, at);
    at = in.offset();
    CxString anchorText;
    if (!in.TakeText(anchorLength, anchorText)) return fail(DbxFault::kAnchorPastEnd, at);
    // The caller's anchor is replaced as soon as its bytes are present, so after kEmptyAnchor it
    // is empty.
    anchor = std::move(anchorText);
    if (anchor.empty()) return fail(DbxFault::kEmptyAnchor, at);

    // N is only a promise: room is made for no more records than the bytes
    // left could hold, and records are read only while bytes remain.
    items.Reserve(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count),
                                                         in.remaining() / kMinRecordSize)));
    // Example: N of 1000000 with 170 bytes left reserves only 10 slots, and the loop stops at the
    // first record the bytes cannot hold.
    for (int32_t i = 0; i < count; ++i) {
        // The item is built fully before Append; a record that fails partway is freed with its
        // unique_ptr and never reaches the list.
        auto item = std::make_unique<SSyncML_CT_Item>();

        at = in.offset();
        if (!in.ReadInt(item->handle)) return fail(DbxFault::kShortHandle, at);
        // Handles start at 1; 0 and negative values are refused.
        if (item->handle < 1) return fail(DbxFault::kBadHandle, at);

        int32_t uidLength = 0;
        at = in.offset();
        if (!in.ReadInt(uidLength)) return fail(DbxFault::kShortUidLength, at);
        if (uidLength < 0) return fail(DbxFault::kNegativeUidLength, at);
        at = in.offset();
        if (!in.TakeText(uidLength, item->uid)) return fail(DbxFault::kUidPastEnd, at);
        // A uid written as empty (U = 0) loads back; a non-empty one that
        // starts with a zero byte is damage.
        if (uidLength > 0 && item->uid.empty()) return fail(DbxFault::kEmptyUid, at);

        int32_t dataLength = 0;
        at = in.offset();
        if (!in.ReadInt(dataLength)) return fail(DbxFault::kShortDataLength, at);
        if (dataLength < 0) return fail(DbxFault::kNegativeDataLength, at);
        // With D of 0 no bytes are consumed, and data and dataLength stay as constructed.
        if (dataLength > 0) {
            at = in.offset();
            const char* data = in.Take(static_cast<std::size_t>(dataLength));
            if (data == nullptr) return fail(DbxFault::kDataPastEnd, at);
            item->data.assign(data, data + dataLength);
            item->dataLength = dataLength;
        }

        int32_t parentLength = 0;
        at = in.offset();
        if (!in.ReadInt(parentLength)) return fail(DbxFault::kShortParentLength, at);
        if (parentLength < 0) return fail(DbxFault::kNegativeParentLength, at);
        // P of 0 is written with no text and no zero byte, so nothing more is read for it.
        if (parentLength > 0) {
            at = in.offset();
            if (!in.TakeText(parentLength, item->parentUid)) return fail(DbxFault::kParentPastEnd, at);
        }

        // Every loaded record is marked synced, the only state EncodeDbx writes, with sendOffset
        // -1.
        item->sendOffset = -1;
        item->status = SYNCML_CT_ITEM_SYNCED;
        items.Append(std::move(item));
        ++result.records;
    }
    // On success the offset reports the bytes consumed; any trailing bytes after it are left
    // unread.
    result.offset = in.offset();
    return result;
}

// out is cleared first, so a false return leaves only a partial encoding in it.
bool EncodeDbx(const CxString& anchor, const CSyncMLItemList& items, std::string& out) {
    out.clear();
    // The count comes from CountInState while the loop below picks the records; both select state
    // SYNCML_CT_ITEM_SYNCED.
    PutInt(out, items.CountInState(SYNCML_CT_ITEM_SYNCED));
    if (!PutText(out, anchor)) return false;
    const int count = items.GetCount();
    for (int i = 0; i < count; ++i) {
        const SSyncML_CT_Item& item = *items.GetAt(i);
        if (item.status != SYNCML_CT_ITEM_SYNCED) continue;
        const std::size_t dataLength = item.data.size();
        if (!FitsInt(dataLength)) return false;
        PutInt(out, item.handle);
        if (!PutText(out, item.uid)) return false;
        PutInt(out, static_cast<int32_t>(dataLength));
        if (dataLength > 0) out.append(item.data.data(), dataLength);
        // An empty parent is written as a lone 0 length with no zero byte, which ParseDbx reads
        // back as empty.
        if (item.parentUid.empty()) {
            PutInt(out, 0);
        } else if (!PutText(out, item.parentUid)) {
            return false;
        }
    }
    return true;
}

}  // namespace syncml::store
