// The list of commands awaiting a Status.
#include "syncml/status_wait.h"

bool CSyncMLStatusWait::Add(int msgID, int cmdID, const CxString& name, int expected) {
    const uint64_t key = Key(msgID, cmdID);
    if (m_index.count(key) != 0) return false;
    m_records.push_back(Record{cmdID, msgID, name, expected});
    m_index.emplace(key, std::prev(m_records.end()));
    return true;
}

bool CSyncMLStatusWait::Check(int msgRef, int cmdRef, const CxString& name, int status) {
    // At most one record carries this message id and command id; it matches
    // only when its name is exactly the same.
    const auto found = m_index.find(Key(msgRef, cmdRef));
    if (found == m_index.end() || found->second->name != name) return true;
    const bool matches = status == found->second->expected;
    m_records.erase(found->second);
    m_index.erase(found);
    return matches;
}
