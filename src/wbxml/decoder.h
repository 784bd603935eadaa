// WBXML -> XML text: the decoder of SyncML, MetInf and DevInf documents.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error.h"
#include "wbxml/byte_buffer.h"
#include "wbxml/code_pages.h"

namespace syncml::wbxml {

struct DecodeOptions {
    Language fallback = Language::SyncML11;  // used when the public id names no known language
    bool indent = false;                     // one element per line, indented
    uint8_t indentWidth = 3;                 // spaces per nesting level when indenting
    bool devinfOnly = false;                 // anything but a DevInf document fails (an embedded
                                             // document: it never embeds one in turn)
};

// Decoded text may be at most this many times the input plus kExpansionSlack bytes: string-table
// references let a small document stand for a huge text, and the decoder refuses such bombs.
inline constexpr size_t kExpansionFactor = 256;
inline constexpr size_t kExpansionSlack = size_t{1} << 20;

// Decodes the size bytes at data into out (appended). False on malformed or unsupported input
// (bad header, truncated numbers, lengths past the end, string-table references out of range,
// unknown tokens or code pages, attributes, processing instructions, extensions, nesting deeper
// than kMaxDepth, text outside the root); out then holds nothing usable. The
// error names the byte at which decoding stopped.
Error DecodeDocument(const uint8_t* data, size_t size, const DecodeOptions& options, ByteBuffer& out);

}  // namespace syncml::wbxml
