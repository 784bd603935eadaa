// Support of the end-to-end scenarios: store views and one session run.
#include "scenario_support.h"

#include <gtest/gtest.h>

#include "support/phone_link.h"

namespace syncml::scenario {
namespace {

// Reaches the store's item records (for their states) through a protected member pointer.
struct StoreAccess : CSyncMLDB_CT {
    static const SSyncML_CT_Item* Find(CSyncMLDB_CT& store, int handle) {
        // Taking the member pointer through the derived class is what allows a call to the
        // protected _FindEntry; the pointer is then applied to a plain store, not a StoreAccess.
        SSyncML_CT_Item* (CSyncMLDB_CT::*find)(int) = &StoreAccess::_FindEntry;
        return (store.*find)(handle);
    }
};

}  // namespace

std::map<std::string, StoredItem> Items(CSyncMLDB_CT& store) {
    std::map<std::string, StoredItem> out;
    test::ForEachItem(store, [&](const std::string& uid, int handle, const std::string& data) {
        const SSyncML_CT_Item* item = StoreAccess::Find(store, handle);
        // An item without a record gets state 0, and the data is stripped so it compares equal to
        // parsed values.
        out[uid] = StoredItem{test::Strip(data), item ? static_cast<int>(item->status) : 0};
    });
    return out;
}

int HandleOf(CSyncMLDB_CT& store, const std::string& uid) {
    int found = -1;
    test::ForEachItem(store, [&](const std::string& each, int handle, const std::string&) {
        // The found == -1 check keeps the first matching handle if a uid occurs more than once.
        if (found == -1 && each == uid) found = handle;
    });
    return found;
}

int RunSession(Agent& agent, sim::SimulatedPhone& phone, Entry entry) {
    EXPECT_TRUE(test::Attach(agent, phone));
    EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
    // Attach and BeginPhoneSession are only EXPECTed, so the entry point still runs when either
    // fails.
    return entry == Entry::Read ? agent.SyncReadPB() : agent.SyncWritePB();
}

std::string Card(const std::string& name, std::size_t size) {
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\n";
    const std::string end = "END:VCARD\r\n";
    std::string note = "NOTE:";
    // The note is added only if the size leaves room for "NOTE:" and its CRLF. For example, name
    // "One" gives a 33-byte head and an 11-byte end, so size 100 makes fill 54 and the card
    // exactly 100 bytes.
    if (size >= card.size() + note.size() + 2 + end.size()) {
        const std::size_t fill = size - card.size() - end.size() - 2;
        while (note.size() < fill) note += static_cast<char>('a' + note.size() % 26);
        note.resize(fill);
        card += note + "\r\n";
    }
    return card + end;
}

std::string Named(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

}  // namespace syncml::scenario
