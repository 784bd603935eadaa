// Test helpers for the store: a store that opens its protected parts, a
// scripted tick count, and small builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/store_access.h"
#include "support/fake_environment.h"
#include "syncml/store.h"

namespace syncml::test {

// A contacts store whose protected helpers and lists the tests may reach.
template <typename Base = CSyncMLDB_CT>
class ProbeOf : public Base {
public:
    using Base::_Clear;
    using Base::_FindEntry;
    using Base::_GetBackupFileName;
    using Base::_GetPreActionCount;
    using Base::_GetPreActionItem;
    using Base::_GetSaveFileName;
    using Base::_GetUniqueHandle;
    using Base::_IsFileExist;
    using Base::_Load;
    using Base::_MakeNewUID;
    using Base::_RemoveEntry;
    using Base::_SplitVData;
    using Base::_UpdateEntry;
    using Base::_Verify;

    CSyncMLItemList& items() { return this->m_itemList; }
    CSyncMLItemList& removed() { return this->m_removedList; }
    CSyncMLItemList& backup() { return this->m_backupList; }
    const CxString& fileName() const { return this->m_strFileName; }
};
using StoreProbe = ProbeOf<>;

// A scripted tick count (the given values in order, the last one repeated
// when they run out) for the stores it is put on; they share its handle
// counters as stores of one environment do.
class TickScript {
public:
    explicit TickScript(std::vector<int32_t> ticks) : env_(std::make_shared<ScriptedTicks>(std::move(ticks))) {}

    template <class Store>
    Store& On(Store& db) {
        store::Access::SetEnvironment(db, env_);
        return db;
    }

private:
    std::shared_ptr<ScriptedTicks> env_;
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// prefix followed by the number, e.g. "u7".
inline std::string Numbered(const char* prefix, int n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// The data an item holds, as a string of bytes.
inline std::string DataOf(const SSyncML_CT_Item& item) {
    return std::string(item.data.begin(), item.data.end());
}

}  // namespace syncml::test
