// Decoding an item's data after its Format.
#include "model/item_data.h"

#include "model/text.h"
#include "platform/base64.h"
#include "syncml/emt_meta.h"

namespace syncml::model {

// The item's own Meta is tried before the command's, and the first non-empty Format wins. The view
// returned points into that meta entry's stored value, so it stays valid only while the entry is
// unchanged.
std::string_view DataFormat(const CSyncMLEmtMeta* commandMeta, const CSyncMLEmtMeta* itemMeta) {
    for (const CSyncMLEmtMeta* meta : {itemMeta, commandMeta}) {
        if (meta == nullptr) continue;
        const std::string_view format = CString(meta->GetMetInf("Format"));
        if (!format.empty()) return format;
    }
    return {};
}

bool IsBase64Format(std::string_view format) {
    // Only the 'b' ignores case, so "b64" and "B64" match while "b6", "b64x" and "bin" do not.
    return format.size() == 3 && (format[0] == 'b' || format[0] == 'B') && format.substr(1) == "64";
}

Error DecodeData(std::string_view format, std::string_view data, std::string& out) {
    if (!IsBase64Format(format)) {
        out.assign(data);
        return {};
    }
    // This is filled by Base64Decode on failure and passed on as the offset in the returned Error.
    std::size_t errorAt = 0;
    if (!platform::Base64Decode(data, out, errorAt)) {
        return Error(ErrorCode::kMalformed, "item data of format b64", errorAt);
    }
    return {};
}

}  // namespace syncml::model
