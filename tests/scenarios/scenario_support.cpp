// Support of the end-to-end scenarios: store views, store files and one session run.
#include "scenario_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace syncml::scenario {
namespace {

// Reaches the store's item records (for their states) through a protected member pointer.
struct StoreAccess : CSyncMLDB_CT {
    static const SSyncML_CT_Item* Find(CSyncMLDB_CT& store, int handle) {
        SSyncML_CT_Item* (CSyncMLDB_CT::*find)(int) = &StoreAccess::_FindEntry;
        return (store.*find)(handle);
    }
};

std::string Strip(std::string s) {
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

}  // namespace

std::map<std::string, StoredItem> Items(CSyncMLDB_CT& store) {
    std::map<std::string, StoredItem> out;
    for (int i = 0; i < store.GetItemCount(); ++i) {
        int handle = 0;
        char* data = nullptr;
        int length = 0;
        CxString uid;
        if (store.GetItemUIDByIndex(i, handle, data, length, &uid)) {
            const SSyncML_CT_Item* item = StoreAccess::Find(store, handle);
            out[uid] = StoredItem{Strip(data ? std::string(data, static_cast<std::size_t>(length)) : std::string()),
                                  item ? static_cast<int>(item->status) : 0};
        }
        delete[] data;
    }
    return out;
}

std::map<std::string, std::string> Data(CSyncMLDB_CT& store) {
    std::map<std::string, std::string> out;
    for (auto& [uid, item] : Items(store)) out[uid] = item.data;
    return out;
}

int HandleOf(CSyncMLDB_CT& store, const std::string& uid) {
    for (int i = 0; i < store.GetItemCount(); ++i) {
        int handle = 0;
        char* data = nullptr;
        int length = 0;
        CxString found;
        const bool ok = store.GetItemUIDByIndex(i, handle, data, length, &found);
        delete[] data;
        if (ok && found == uid) return handle;
    }
    return -1;
}

fs::path StoreFile(const test::TempHome& home) { return home.data() / "Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"; }

fs::path BackupFile(const test::TempHome& home) { return fs::path(StoreFile(home).string() + "_Backup"); }

bool ReadStoreFile(const fs::path& file, FileContents& out) {
    if (!fs::exists(file)) return false;
    // A fresh store reads only its own file name: put the file there for the read, then
    // restore what was there.
    const fs::path own = file.parent_path() / "SyncMLDB_CT.dbx";
    std::error_code ec;
    const bool same = fs::equivalent(file, own, ec);
    const bool had = fs::exists(own);
    const std::string saved = had && !same ? test::ReadFile(own) : std::string();
    if (!same) fs::copy_file(file, own, fs::copy_options::overwrite_existing);
    CSyncMLDB_CT store;
    const bool loaded = store.Load() == 1;
    if (loaded) {
        out.items = Data(store);
        out.anchor = store.GetLastAnchor();
    }
    if (!same) {
        if (had) test::WriteFile(own, saved);
        else fs::remove(own);
    }
    return loaded;
}

int RunSession(Agent& agent, sim::SimulatedPhone& phone, Entry entry) {
    SSyncMLCallBack cb = phone.CallBack();
    EXPECT_EQ(agent.SetCallBack(&cb), 1);
    if (phone.Config().codec == sim::Codec::Xml) agent.SetXMLCodec();
    EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
    return entry == Entry::Read ? agent.SyncReadPB() : agent.SyncWritePB();
}

std::string Card(const std::string& name, std::size_t size) {
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\n";
    const std::string end = "END:VCARD\r\n";
    std::string note = "NOTE:";
    if (size >= card.size() + note.size() + 2 + end.size()) {
        const std::size_t fill = size - card.size() - end.size() - 2;
        while (note.size() < fill) note += static_cast<char>('a' + note.size() % 26);
        note.resize(fill);
        card += note + "\r\n";
    }
    return card + end;
}

}  // namespace syncml::scenario
