// Helpers of the originator tests: addresses, the attached phone simulator,
// readers of the PC's messages and of the store files.
#include "originator_support.h"

#include <cstring>

#include <gtest/gtest.h>

namespace syncml::test {

namespace fs = std::filesystem;

void SetAddresses(CSyncMLAgent& agent) {
    agent.SetClientDevice(kPhoneUri, "");
    agent.SetServerDevice(kPcUri, "");
    agent.SetClientDB(kPhoneDb, "");
    agent.SetServerDB(kPcDb, "");
}

bool AttachPhone(CSyncMLAgent& agent, sim::SimulatedPhone& phone) {
    phone.BeginPcSession();
    SSyncMLCallBack cb = phone.CallBack();
    if (agent.SetCallBack(&cb) != 1) return false;
    if (phone.Config().codec == sim::Codec::Xml) agent.SetXMLCodec();
    return true;
}

std::unique_ptr<sim::SimulatedPhone> MakePhone(sim::Codec codec, int version) {
    sim::PhoneConfig config;
    config.codec = codec;
    config.version = version;
    auto phone = std::make_unique<sim::SimulatedPhone>(config);
    phone->AddDatastore(kPhoneDb, "text/x-vcard", "2.1");
    return phone;
}

std::vector<std::string> PcMessages(const sim::SimulatedPhone& phone) {
    std::vector<std::string> out;
    for (const sim::WireMessage& m : phone.Log().messages) {
        if (!m.fromPhone) out.push_back(m.xml);
    }
    return out;
}

std::unique_ptr<CSyncMLEmtSyncML> ParseXml(const std::string& xml) {
    auto doc = std::make_unique<CSyncMLEmtSyncML>();
    if (xml.empty() || !doc->Parse(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size())) ||
        doc->GetSyncHdr() == nullptr || doc->GetSyncBody() == nullptr) {
        return nullptr;
    }
    return doc;
}

std::string Text(CSyncMLEmt* leaf) {
    if (leaf == nullptr) return {};
    int n = 0;
    const char* v = leaf->GetValue(n);
    if (v == nullptr) return {};
    return std::string(v, strnlen(v, static_cast<std::size_t>(n)));
}

std::vector<SentChange> ChangesOf(const std::string& xml) {
    std::vector<SentChange> out;
    auto doc = ParseXml(xml);
    if (!doc) return out;
    CSyncMLEmtSyncBody* body = doc->GetSyncBody();
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (std::string(cmd->m_pTag) != "Sync") continue;
        auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
        for (int k = 0; k < sync->GetCmdCount(); ++k) {
            CSyncMLEmt* inner = sync->GetCmd(k);
            SentChange c;
            c.tag = inner->m_pTag;
            auto* change = static_cast<CSyncMLEmtChange*>(inner);
            CSyncMLEmtItem* item = change->GetItemCount() > 0 ? change->GetItem(0) : nullptr;
            CSyncMLEmtMeta* meta = change->m_pMeta.get();
            if (item != nullptr) {
                CSyncMLEmtLocation* loc = c.tag == "Add" ? static_cast<CSyncMLEmtLocation*>(item->m_pSource.get())
                                                         : static_cast<CSyncMLEmtLocation*>(item->m_pTarget.get());
                const char* uri = loc != nullptr ? loc->GetLocURI() : nullptr;
                if (uri != nullptr) c.uid = uri;
                c.moreData = item->m_bMoreData;
                int n = 0;
                if (item->m_pData && item->m_pData->GetValue(n) != nullptr) c.dataLength = n;
            }
            if (meta != nullptr) {
                const char* size = meta->GetMetInf("Size");
                c.size = size ? size : "";
            }
            out.push_back(c);
        }
    }
    return out;
}

bool IsFinal(const std::string& xml) {
    auto doc = ParseXml(xml);
    return doc && doc->GetSyncBody()->m_bFinal;
}

int StatusFor(const std::string& xml, const std::string& cmd) {
    auto doc = ParseXml(xml);
    if (!doc) return -1;
    for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* c = doc->GetSyncBody()->GetCmd(i);
        if (std::string(c->m_pTag) != "Status") continue;
        auto* st = static_cast<CSyncMLEmtStatus*>(c);
        if (Text(st->m_pCmd.get()) == cmd) return st->GetDataInt();
    }
    return -1;
}

fs::path StoreFile(const TempHome& home) { return home.data() / "Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"; }
fs::path BackupFile(const TempHome& home) { return fs::path(StoreFile(home).string() + "_Backup"); }

std::string Strip(const std::string& s) { return !s.empty() && s.back() == '\0' ? s.substr(0, s.size() - 1) : s; }

std::map<std::string, std::string> Contents(CSyncMLDB_CT& store) {
    std::map<std::string, std::string> out;
    for (int i = 0; i < store.GetItemCount(); ++i) {
        int handle = 0;
        char* data = nullptr;
        int length = 0;
        CxString uid;
        if (store.GetItemUIDByIndex(i, handle, data, length, &uid)) {
            out[uid] = Strip(data ? std::string(data, static_cast<std::size_t>(length)) : std::string());
        }
        delete[] data;
    }
    return out;
}

std::map<std::string, std::string> BackupContents(const TempHome& home, std::string* anchor) {
    const bool had = fs::exists(StoreFile(home));
    const std::string saved = had ? ReadFile(StoreFile(home)) : std::string();
    fs::copy_file(BackupFile(home), StoreFile(home), fs::copy_options::overwrite_existing);
    CSyncMLDB_CT store;
    EXPECT_EQ(store.Load(), 1);
    if (anchor) *anchor = store.GetLastAnchor();
    auto out = Contents(store);
    if (had) {
        WriteFile(StoreFile(home), saved);
    } else {
        fs::remove(StoreFile(home));
    }
    return out;
}

void Seed(CSyncMLDB_CT& store, const std::vector<std::pair<std::string, std::string>>& items, const char* anchor) {
    for (const auto& [uid, data] : items) {
        const CxString u = uid;
        const int handle = store.AddItem(data.data(), static_cast<int>(data.size()), &u);
        store.CompleteAdd(handle, &u);
    }
    store.UpdateAnchor(anchor);
}

}  // namespace syncml::test
