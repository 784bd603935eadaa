// A host that only sees the installed headers and library: creates a contacts
// store, adds an item and reads the count back through the exported class.
#include <syncml/syncml.h>

#include <cstdio>

int main() {
    CSyncMLDB_CT store;
    const CxString uid = "installed";
    const int handle = store.AddItem("BEGIN:VCARD\r\nEND:VCARD\r\n", 24, &uid);
    const int count = store.GetItemCount();
    std::printf("handle %d, %d item(s)\n", handle, count);
    return handle > 0 && count == 1 ? 0 : 1;
}
