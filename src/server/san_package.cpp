// Out-of-line destructors of the notification records, which anchor their vtables in the library.
#include "syncml/san.h"

CSAN_Header::~CSAN_Header() = default;
CSAN_SyncItem::~CSAN_SyncItem() = default;
CSAN_Body::~CSAN_Body() = default;
CSAN_Package::~CSAN_Package() = default;
