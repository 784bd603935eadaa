// Fuzz target: a session record read back from the history folder. A record
// that is taken stays within the limits and reads the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/history/session_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    SessionRecord record, again;
    std::string error;
    if (!RecordFromJson(json, record, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (record.datastores.size() > kMaxDatastoresKept) std::abort();
    for (const DatastoreRecord& d : record.datastores) {
        for (const auto* names : {&d.toPhone.added, &d.fromPhone.deleted, &d.conflicts}) {
            if (names->size() > kMaxNamesKept) std::abort();
        }
        if (d.error.size() > kMaxTextKept + 3) std::abort();
    }
    const nlohmann::json written = RecordJson(record);
    if (!RecordFromJson(written, again, error) || RecordJson(again) != written) std::abort();
    return 0;
}
