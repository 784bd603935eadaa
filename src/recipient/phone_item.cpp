// Reading one item of the phone's Add or Replace, and adding it to the store.
#include "recipient/phone_item.h"

#include <algorithm>
#include <string_view>

#include "model/item_data.h"
#include "recipient/recipient_text.h"

namespace syncml::recipient {

// The uid and parent are the LocURIs of the item's Source and SourceParent. raw points at the
// element's own value, so the result must not outlive the item.
PhoneItem ReadItem(CSyncMLEmtItem& item, const CSyncMLEmtMeta* commandMeta) {
    PhoneItem out;
    out.uid = LocURIOf(item.m_pSource.get());
    out.parent = LocURIOf(item.m_pSourceParent.get());
    if (item.m_pData) {
        int n = 0;
        const char* value = item.m_pData->GetValue(n);
        // A null or zero-length value leaves raw null and length 0, so the base64 step below is
        // skipped.
        if (value != nullptr && n > 0) {
            out.raw = value;
            out.length = n;  // a parsed value counts the terminating zero, as the store expects
        }
    }
    out.more = item.m_bMoreData;
    const std::string_view format = syncml::model::DataFormat(commandMeta, item.m_pMeta.get());
    if (out.raw != nullptr && syncml::model::IsBase64Format(format)) {
        std::string_view text(out.raw, static_cast<std::size_t>(out.length));
        // raw being non-null implies n > 0, so back() has a character to inspect.
        if (text.back() == '\0') text.remove_suffix(1);
        // Example: 9 raw bytes including the terminator give 8 base64 characters, which decode to
        // 6 bytes. After the appended terminator, length is 7. On failure, raw and its length
        // stay, but undecodable tells the caller.
        if (!syncml::model::DecodeData(format, text, out.decoded).ok()) {
            out.undecodable = true;
            return out;
        }
        out.decoded.push_back('\0');
        out.fromDecoded = true;
        out.length = static_cast<int>(out.decoded.size());
    }
    return out;
}

Arrival Reassemble(engine::IncomingObject& incoming, bool add, const PhoneItem& in, const CSyncMLEmtItem& item,
                   const CSyncMLEmtMeta* commandMeta) {
    using Step = engine::IncomingObject::Step;
    // With no data the view is empty, whatever length holds.
    const std::string_view bytes(in.Data(), in.Data() != nullptr ? static_cast<std::size_t>(in.length) : 0);
    const char* parent = in.parent.empty() ? nullptr : in.parent.c_str();
    // kBuffered answers 213 and leaves the store untouched. kWhole hands over incoming's
    // reassembled buffer. kSingle falls through to the item's own bytes and parent.
    switch (incoming.Take(add, in.uid, bytes, in.more, engine::AnnouncedSize(item, commandMeta), parent)) {
        case Step::kBuffered: return {213};
        case Step::kSizeMismatch: return {engine::kSizeMismatch};
        case Step::kIncomplete: return {engine::kIncomplete};
        case Step::kWhole: return {0, incoming.Data(), incoming.Length(), incoming.Parent()};
        case Step::kSingle: break;
    }
    return {0, in.Data(), in.length, parent};
}

int AddPhoneItem(CSyncMLDB_CT& db, const char* data, int length, const CxString* uid, const char* parent,
                 bool& replaced) {
    replaced = false;
    const int count = db.GetItemCount();
    const int handle = db.AddItem(data, length, uid, false, parent);
    // A failed add, a missing uid, or a grown item count means a genuinely new item, so its handle
    // is returned as is. An unchanged count means the store reused a recovered handle.
    if (handle == -1 || uid == nullptr || db.GetItemCount() == count) return handle;
    char* held = nullptr;
    int heldLength = 0;
    db.GetItem(handle, held, heldLength);
    // Two empty items count as equal without comparing bytes.
    const bool same = heldLength == length && (length == 0 || std::equal(held, held + length, data));
    // The copy from GetItem is freed here with delete[].
    delete[] held;
    if (same) return handle;
    // A new item already holds these bytes, so putting them in again changes nothing for it.
    db.ModifyItem(handle, CxString(data, static_cast<std::size_t>(length)));
    // Tells the caller to complete the item as a replace rather than an add.
    replaced = true;
    return handle;
}

}  // namespace syncml::recipient
