// XML text -> WBXML: the encoder of SyncML, MetInf and DevInf documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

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

// The encoded size of a document that grows by elements inserted at one place, each insertion
// costing its own length: the opening is encoded once, each inserted element once, and the
// size is what EncodeDocument would write for the whole text at that moment. For a message
// that is filled with commands until it reaches a size.
class GrowingDocument {
public:
    GrowingDocument();
    ~GrowingDocument();
    GrowingDocument(const GrowingDocument&) = delete;
    GrowingDocument& operator=(const GrowingDocument&) = delete;

    // Starts with the whole document xml, elements to be inserted at offset insertAt: between
    // a '>' and a '<', where what follows closes the open elements with end tags and empty
    // elements only. False when it is not such (or not encodable); the object is then unusable.
    bool Open(std::string_view xml, size_t insertAt, const EncodeOptions& options);
    // Inserts elements (text starting with '<' and ending with '>') after those inserted
    // before. False when they cannot be encoded there; the object is then unusable.
    bool Insert(std::string_view elements);
    // What EncodeDocument writes for the document as it stands; 0 when the object is unusable.
    size_t Size();
    bool usable() const { return state_ != nullptr; }
    // Gives up: the document grew by text the object did not see.
    void Abandon();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace syncml::wbxml
