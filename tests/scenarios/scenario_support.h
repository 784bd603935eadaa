// Support of the end-to-end scenarios: a recipient agent with its limits opened, a view of
// the store's item states, and one session run between agent and phone.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "phone_sim.h"
#include "support/store_view.h"
#include "support/temp_home.h"
#include "syncml/agent_recipient.h"
#include "syncml/store.h"

namespace syncml::scenario {

// The agent with the members a host cannot reach opened for the scenarios.
class Agent : public CSyncMLAgent_Recipient {
public:
    using CSyncMLAgent_Recipient::m_dbPB;
    using CSyncMLAgent_Recipient::m_nLastStatus;
    using CSyncMLAgent_Recipient::m_nMaxAddItem;
    using CSyncMLAgent_Recipient::m_nMaxDeleteItem;
    using CSyncMLAgent_Recipient::m_nMaxMsgSize;
    using CSyncMLAgent_Recipient::m_nMaxObjSize;
    using CSyncMLAgent_Recipient::m_nMaxReplaceItem;
    using CSyncMLAgent_Recipient::m_strLastAnchor;
};

// One stored item as the scenarios compare it.
struct StoredItem {
    std::string data;  // without the terminator a parsed value carries
    int state = 0;     // SYNCML_CT_ITEM_STATUS
    bool operator==(const StoredItem&) const = default;
};

// uid -> item of every live item of a store.
std::map<std::string, StoredItem> Items(CSyncMLDB_CT& store);
// The handle of the item with the uid, -1 when there is none.
int HandleOf(CSyncMLDB_CT& store, const std::string& uid);

// The store files and their contents, as every session test reads them.
using test::BackupFile;
using test::Data;
using test::FileContents;
using test::ReadStoreFile;
using test::StoreFile;

enum class Entry { Read, Write };

// Runs one session that the phone opens for its contacts: gives the agent the phone's
// callbacks and codec, then calls SyncReadPB or SyncWritePB. The result of the entry point.
int RunSession(Agent& agent, sim::SimulatedPhone& phone, Entry entry);

// A vCard of `size` bytes (or just its frame when `size` is smaller), its name line saying `name`.
std::string Card(const std::string& name, std::size_t size = 0);
// "prefix" followed by the number (built by appending: the compiler warns about some concatenations).
std::string Named(const char* prefix, int n);

}  // namespace syncml::scenario
