// Byte-level helpers around CDATA sections and raw received messages: raw-mode
// extraction and restoration, wide-character packing and narrowing, and the
// repairs applied to received WBXML bytes.
#pragma once

#include <string>
#include <vector>

namespace syncml::agent {

// Raw mode, before encoding: copies the contents of every "<![CDATA[" ... "]]>"
// section (in order) and overwrites them in xml with '$' characters; the
// markers stay. The walk resumes after each "]]>" and ends at the first
// opening marker without a closing one.
std::vector<std::string> ExtractCDataBlocks(unsigned char* xml, int len);

// Raw mode, after encoding: for each block in order, the first run of '$'
// characters as long as the block (searched from the start of the encoding)
// receives the block's bytes. A block whose run is not found is dropped.
void RestoreCDataBlocks(std::string& encoding, const std::vector<std::string>& blocks);

// Wraps item data in a CDATA section. With wide set, the data is read as text
// up to its first zero byte and converted to UTF-16LE (no byte-order mark, no
// terminator); text that yields no characters gives an empty result.
std::string PackCData(const unsigned char* data, int len, bool wide);

// Converts the contents of the index-th CDATA section (counting from 0) of a
// decoded message from UTF-16LE to the 8-bit character set, in place. False
// when there is no such section; true otherwise, also when the contents gave
// no characters (then the text is left as it was).
bool NarrowCDataSection(std::string& text, int index);

// Applies NarrowCDataSection with index 0, 1, 2, ... until no section is left.
void NarrowCDataSections(std::string& text);

// Repairs opaque item data that a phone terminates with a zero byte: wherever
// a Data element with content (0x4F) is followed by OPAQUE (0xC3), the byte
// after it is taken as the length L (one byte only; a longer length is taken as
// its first byte) and the last data byte, L places after the length byte, is
// changed from 0x00 to 0x0A. Positions outside the message and empty data
// (L = 0) change nothing.
void PatchOpaqueTerminators(unsigned char* buf, int len);

// True when a received message starts with a stray byte before the WBXML
// version byte 2 (the first byte is not 2 and the second is).
bool HasLeadingByte(const unsigned char* buf, int len);

}  // namespace syncml::agent
