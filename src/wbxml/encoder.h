// XML text -> WBXML: the encoder of SyncML, MetInf and DevInf documents.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wbxml/byte_buffer.h"

namespace syncml::wbxml {

struct EncodeOptions {
    uint8_t version = 0x02;        // version byte written into the header (and embedded documents)
    bool keepWhiteSpace = false;   // keep white space between elements as strings
    bool useStringTable = false;   // move strings that repeat into the string table
};

// Encodes the size bytes of XML at xml into out (appended). False on malformed or unsupported
// input; out then holds nothing usable. The cost is linear in size.
bool EncodeDocument(const uint8_t* xml, size_t size, const EncodeOptions& options, ByteBuffer& out);

}  // namespace syncml::wbxml
