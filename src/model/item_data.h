// The data of an item as its sender meant it: the Format meta of the item, else of its command,
// says how the bytes travel ("b64": base64 text; "bin", "chr" or none: as they are).
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

class CSyncMLEmtMeta;

namespace syncml::model {

// The Format an item's data is written in: its own Meta Format, else its command's; empty when
// neither names one. Either Meta may be null.
std::string_view DataFormat(const CSyncMLEmtMeta* commandMeta, const CSyncMLEmtMeta* itemMeta);

// True for the format "b64" (in any case).
bool IsBase64Format(std::string_view format);

// The bytes the data stands for: for format "b64" the base64 text decoded (white space
// anywhere is skipped, as the text often arrives wrapped), for any other format the data as it
// is. A b64 data that is no base64 gives kMalformed with the offset in data of the first byte
// that cannot stand there (the data's length when it ends inside a group), and out empty.
Error DecodeData(std::string_view format, std::string_view data, std::string& out);

}  // namespace syncml::model
