// Fuzz target: arbitrary bytes parsed as a whole SyncML message by the document root, then
// generated back and parsed again.
#include <cstddef>
#include <cstdint>

#include "syncml/elements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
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
