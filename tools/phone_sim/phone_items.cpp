// The simulated phone's datastore: user changes and items taken from the PC.
#include "phone_items.h"

namespace syncml::sim {

std::string Datastore::Add(std::string data) {
    const std::string uid = Store(std::move(data));
    added.insert(uid);
    return uid;
}

bool Datastore::Replace(const std::string& uid, std::string data) {
    auto it = items.find(uid);
    if (it == items.end()) return false;
    it->second = std::move(data);
    if (!added.count(uid)) replaced.insert(uid);
    return true;
}

bool Datastore::Delete(const std::string& uid) {
    if (!items.erase(uid)) return false;
    replaced.erase(uid);
    // An item added and deleted between two sessions never reaches the PC.
    if (!added.erase(uid)) deleted.insert(uid);
    return true;
}

std::string Datastore::Store(std::string data) {
    std::string uid = std::to_string(nextUid++);
    while (items.count(uid)) uid = std::to_string(nextUid++);
    items[uid] = std::move(data);
    return uid;
}

}  // namespace syncml::sim
