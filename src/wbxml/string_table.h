// StringTable: the encoder's WBXML string table: literal tag names and strings that repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "wbxml/byte_buffer.h"

namespace syncml::wbxml {

// Maps strings to dense indices in first-seen order. The views must outlive the index.
// Open addressing with linear probing; lookups and inserts cost O(length) on average.
class StringIndex {
public:
    // Returns the index of s, adding it when new; isNew tells which.
    uint32_t FindOrAdd(std::string_view s, bool& isNew);
    std::string_view At(uint32_t index) const { return strings_[index]; }
    size_t size() const { return strings_.size(); }

private:
    void Rehash(size_t slots);

    std::vector<std::string_view> strings_;
    std::vector<uint32_t> hashes_;
    std::vector<uint32_t> slots_;  // index + 1; 0 = free
};

// Strings are first written inline (STR_I) into the body and recorded; Finish() then moves the
// ones that pay for themselves into the table and rewrites their occurrences as STR_T. Both the
// recording and the rewrite are single linear passes.
class StringTable {
public:
    // Puts s at the next table offset (used for a literal public id before anything else).
    uint32_t AddRaw(std::string_view s);
    // Table offset of a tag name written by LITERAL; each name is stored once.
    uint32_t LiteralOffset(std::string_view name);
    // Records that the body holds s as STR_I starting at bodyOffset (s has no zero byte).
    void RecordString(std::string_view s, size_t bodyOffset);
    // Withdraws the most recent RecordString (its string grew and stays inline).
    void ForgetLastString();
    // How many strings are recorded.
    size_t recorded() const { return occurrences_.size(); }

    // Chooses the repeated strings that shrink the document and appends them to the table.
    void Choose();
    // What Choose() would do, without doing it: the table size after it, and how much the
    // rewrite of the chosen strings' occurrences changes the body (never positive).
    void ChosenSizes(uint64_t& tableSize, int64_t& bodyChange) const;
    // The table bytes (valid after Choose()).
    const ByteBuffer& bytes() const { return table_; }
    // Appends body to out, with every occurrence of a chosen string as STR_T.
    void WriteBody(const ByteBuffer& body, ByteBuffer& out) const;

private:
    struct Occurrence {
        size_t bodyOffset;
        uint32_t entry;
    };

    // Calls chosen(entry, offset) for each string that pays for itself in the table, in table
    // order, offset being its table offset.
    template <class Chosen>
    void ForEachChosen(Chosen&& chosen) const;

    ByteBuffer table_;
    StringIndex literals_;
    std::vector<uint32_t> literalOffsets_;
    StringIndex strings_;
    std::vector<uint32_t> counts_;
    std::vector<uint32_t> repeated_;  // entries that were ever recorded twice, ascending
    std::vector<int64_t> offsets_;  // table offset of a chosen string, else -1
    std::vector<Occurrence> occurrences_;
    bool anyChosen_ = false;
};

}  // namespace syncml::wbxml
