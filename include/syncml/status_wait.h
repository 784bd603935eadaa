// The list of commands the agent has sent and whose Status it still awaits.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "syncml/export.h"
#include "syncml/types.h"

class SYNCML_API CSyncMLStatusWait {
public:
    // Records a sent command. Refuses (false) a second record with the same
    // message id and command id, whatever its name.
    bool Add(int msgID, int cmdID, const CxString& name, int expected = 200);

    // Matches a received Status. The first record with the same command id,
    // exactly the same name and the same message id is removed, and the result
    // says whether status equals the code it expected. No matching record: true.
    bool Check(int msgRef, int cmdRef, const CxString& name, int status);

    // True when a Status for this command of that message is awaited.
    bool Awaits(int msgRef, int cmdRef) const { return m_index.count(Key(msgRef, cmdRef)) != 0; }

    // Number of records still awaiting a Status.
    int GetCount() const { return static_cast<int>(m_records.size()); }

    // Forgets every record.
    void Clear() {
        m_records.clear();
        m_index.clear();
    }

private:
    struct Record {
        int cmdID;
        int msgID;
        CxString name;
        int expected;
    };
    static uint64_t Key(int msgID, int cmdID) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(msgID)) << 32) | static_cast<uint32_t>(cmdID);
    }
    // Records in insertion order, and an index by (message id, command id),
    // which is unique in the list, so that both operations cost O(1).
    std::list<Record> m_records;
    std::unordered_map<uint64_t, std::list<Record>::iterator> m_index;
};
