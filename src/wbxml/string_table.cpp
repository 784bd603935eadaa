// String index (hash map of string views) and the encoder's string-table choice and rewrite.
#include "wbxml/string_table.h"

#include <algorithm>
#include <cstring>

#include "wbxml/wbxml_format.h"

namespace syncml::wbxml {
namespace {

// A multiply-mix hash taking eight bytes per step: the strings are short element texts.
uint32_t Hash(std::string_view s) {
    // The length is mixed into the seed because the tail word is zero-padded. Without it, "ab" and
    // "ab" followed by a zero byte would hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char* p = s.data();
    size_t n = s.size();
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    // A tail of fewer than eight bytes is copied into a zeroed word. An empty string, or one whose
    // length is a multiple of eight, still mixes in one zero word.
    uint64_t w = 0;
    if (n != 0) std::memcpy(&w, p, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

}  // namespace

uint32_t StringIndex::FindOrAdd(std::string_view s, bool& isNew) {
    // The table grows before an insert that would fill more than half the slots. For example, with
    // 32 strings in 64 slots, adding a 33rd gives 66 > 64, so the table rehashes to 128. The slot
    // count starts at 64 and only doubles, so it stays a power of two for the mask. The free slots
    // that remain guarantee that the probe loop below ends.
    if ((strings_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
    const uint32_t h = Hash(s);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const uint32_t slot = slots_[i];
        if (slot == 0) {
            strings_.push_back(s);
            hashes_.push_back(h);
            // The slot stores the index plus one, so 0 can mark a free slot.
            slots_[i] = static_cast<uint32_t>(strings_.size());
            isNew = true;
            return static_cast<uint32_t>(strings_.size() - 1);
        }
        // The stored hash is compared first, so most mismatches skip the string comparison.
        if (hashes_[slot - 1] == h && strings_[slot - 1] == s) {
            isNew = false;
            return slot - 1;
        }
    }
}

void StringIndex::Rehash(size_t count) {
    // Rebuilds from the stored hashes without rehashing any string. count must be a power of two
    // for the mask.
    slots_.assign(count, 0);
    const size_t mask = count - 1;
    for (size_t k = 0; k < strings_.size(); ++k) {
        size_t i = hashes_[k] & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(k + 1);
    }
}

uint32_t StringTable::AddRaw(std::string_view s) {
    // The offset is the table size before the append, and each entry ends with a zero. For
    // example, "abc" in an empty table gets offset 0 and leaves 4 bytes, so the next offset is 4.
    const auto offset = static_cast<uint32_t>(table_.size());
    table_.Append(s);
    table_.Push(0);
    return offset;
}

uint32_t StringTable::LiteralOffset(std::string_view name) {
    bool isNew = false;
    const uint32_t index = literals_.FindOrAdd(name, isNew);
    // literalOffsets_ is indexed like literals_, because both grow in first-seen order.
    if (isNew) literalOffsets_.push_back(AddRaw(name));
    return literalOffsets_[index];
}

void StringTable::RecordString(std::string_view s, size_t bodyOffset) {
    bool isNew = false;
    const uint32_t entry = strings_.FindOrAdd(s, isNew);
    if (isNew) counts_.push_back(0);
    // Only strings that repeat can move to the table; the choice looks at them alone.
    if (++counts_[entry] == 2 && !std::binary_search(repeated_.begin(), repeated_.end(), entry)) {
        repeated_.insert(std::upper_bound(repeated_.begin(), repeated_.end(), entry), entry);
    }
    occurrences_.push_back(Occurrence{bodyOffset, entry});
}

void StringTable::ForgetLastString() {
    if (occurrences_.empty()) return;
    // The string keeps its index entry and its place in repeated_. ForEachChosen skips it while
    // its count is below 2.
    --counts_[occurrences_.back().entry];
    occurrences_.pop_back();
}

template <class Chosen>
void StringTable::ForEachChosen(Chosen&& chosen) const {
    // Chosen strings are placed after what the table already holds, such as literal names and a
    // literal public id.
    uint64_t offset = table_.size();
    for (const uint32_t e : repeated_) {
        const uint64_t count = counts_[e];
        if (count < 2) continue;
        const uint64_t len = strings_.At(e).size();
        // STR_T offsets are mb_u_int32, so the loop stops once an entry would end past 32 bits.
        if (offset > 0xFFFFFFFFu - len - 1) break;
        // Inline: STR_I, the bytes, a zero each time. Table: the bytes and a zero once, then
        // STR_T and the offset each time.
        const uint64_t inlineCost = count * (len + 2);
        // For example, 10 bytes occurring 3 times at offset 0 cost 36 inline and 11 + 3·2 = 17 in
        // the table, so the string is chosen. One byte occurring twice costs 6 either way and
        // stays inline.
        const uint64_t tableCost = len + 1 + count * (1 + MbUInt32Size(static_cast<uint32_t>(offset)));
        if (tableCost >= inlineCost) continue;
        chosen(e, offset);
        // Each offset depends on the earlier choices. Choose and ChosenSizes share this walk, so
        // they agree.
        offset += len + 1;
    }
}

void StringTable::Choose() {
    offsets_.assign(strings_.size(), -1);
    ForEachChosen([this](uint32_t e, uint64_t) {
        offsets_[e] = AddRaw(strings_.At(e));
        anyChosen_ = true;
    });
}

void StringTable::ChosenSizes(uint64_t& tableSize, int64_t& bodyChange) const {
    tableSize = table_.size();
    bodyChange = 0;
    ForEachChosen([&](uint32_t e, uint64_t offset) {
        const auto count = static_cast<int64_t>(counts_[e]);
        const auto len = static_cast<int64_t>(strings_.At(e).size());
        const auto reference = static_cast<int64_t>(MbUInt32Size(static_cast<uint32_t>(offset)));
        // If nothing is chosen, tableSize stays at the current table size.
        tableSize = offset + static_cast<uint64_t>(len) + 1;
        // This is negative for each chosen string, since tableCost < inlineCost implies it.
        bodyChange += count * (1 + reference) - count * (len + 2);
    });
}

void StringTable::WriteBody(const ByteBuffer& body, ByteBuffer& out) const {
    if (!anyChosen_) {
        out.Append(body.data(), body.size());
        return;
    }
    size_t copied = 0;
    // The occurrences come in recording order. Gaps are copied verbatim, and each chosen STR_I is
    // replaced. For example, "abc" at body offset 10 spans 5 bytes, so copying resumes at 15.
    for (const Occurrence& o : occurrences_) {
        const int64_t offset = offsets_[o.entry];
        if (offset < 0) continue;
        out.Append(body.data() + copied, o.bodyOffset - copied);
        out.Push(kStrT);
        out.AppendMbUInt32(static_cast<uint32_t>(offset));
        copied = o.bodyOffset + strings_.At(o.entry).size() + 2;  // STR_I, bytes, zero
    }
    out.Append(body.data() + copied, body.size() - copied);
}

}  // namespace syncml::wbxml
