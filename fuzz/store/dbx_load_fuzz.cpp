// Fuzz target: arbitrary bytes as a .dbx store file. Whatever loads must save
// and load back to the same anchor and items, and save to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/dbx_format.h"

namespace {

bool SameItems(const CSyncMLItemList& a, const CSyncMLItemList& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        const SSyncML_CT_Item& x = *a.GetAt(i);
        const SSyncML_CT_Item& y = *b.GetAt(i);
        if (x.handle != y.handle || x.uid != y.uid || x.data != y.data || x.dataLength != y.dataLength ||
            x.parentUid != y.parentUid || x.status != y.status || x.sendOffset != y.sendOffset) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::store;
    CxString anchor;
    CSyncMLItemList items;
    if (!ParseDbx(reinterpret_cast<const char*>(data), size, anchor, items).ok()) return 0;

    std::string saved;
    if (!EncodeDbx(anchor, items, saved)) std::abort();
    CxString anchorAgain;
    CSyncMLItemList itemsAgain;
    const DbxParseResult again = ParseDbx(saved.data(), saved.size(), anchorAgain, itemsAgain);
    if (!again.ok() || again.offset != saved.size()) std::abort();
    if (anchorAgain != anchor || !SameItems(items, itemsAgain)) std::abort();
    std::string savedAgain;
    if (!EncodeDbx(anchorAgain, itemsAgain, savedAgain) || savedAgain != saved) std::abort();
    return 0;
}
