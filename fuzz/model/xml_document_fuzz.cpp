// Fuzz target: arbitrary bytes parsed as a whole SyncML message by the document root, then
// generated back and parsed again; and the same bytes searched for their first structural fault
// (which must lie inside them).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/document_fault.h"
#include "syncml/elements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const syncml::Error fault =
        syncml::model::FindDocumentFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.ok() && fault.offset > size) __builtin_trap();
    CSyncMLEmtSyncML root;
    if (!root.Parse(data, static_cast<int>(size))) return 0;
    int n = 0;
    const char* xml = root.MakeXML(n);
    if (!xml) __builtin_trap();  // generation only fails when memory runs out
    CSyncMLEmtSyncML again;
    again.Parse(reinterpret_cast<const unsigned char*>(xml), n - 1);
    again.MakeXML(n);
    return 0;
}
