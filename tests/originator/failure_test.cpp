// How an originator session ends badly: a phone status that rejects a PC
// change (GetLastError 50, or 52 for a full device), a lost connection or an
// abort at every message index (the store is preserved), and the phone's Map
// sent in its closing message.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "originator_support.h"

namespace fs = std::filesystem;
using namespace syncml::test;

namespace {

// Index (from 1, as the phone counts the PC's commands) of the first PC
// command with the tag; 0 when the PC sent none.
int CommandIndex(const syncml::sim::SimulatedPhone& phone, const std::string& tag) {
    int n = 0;
    for (const std::string& xml : PcMessages(phone)) {
        auto doc = ParseSent(xml);
        if (!doc) continue;
        for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
            CSyncMLEmt* cmd = doc->GetSyncBody()->GetCmd(i);
            const std::string name = cmd->m_pTag;
            if (name == "Status") continue;
            if (++n, name == tag) return n;
            if (name != "Sync") continue;
            auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
            for (int k = 0; k < sync->GetCmdCount(); ++k) {
                if (++n, std::string(sync->GetCmd(k)->m_pTag) == tag) return n;
            }
        }
    }
    return 0;
}

// A phone and a PC store that share two items after a good first session;
// the store file holds them under the phone's anchor.
struct History {
    TempHome home;
    std::unique_ptr<syncml::sim::SimulatedPhone> phone = MakePhone();
    std::string savedStore;
    std::map<std::string, std::string> items;
    std::string anchor;
    History() {
        auto& ds = *phone->FindDatastore(kPhoneDb);
        ds.Add(Card("one"));
        ds.Add(Card("two"));
        OriginatorAgent agent;
        SetAddresses(agent);
        EXPECT_TRUE(AttachPhone(agent, *phone));
        EXPECT_EQ(agent.SyncReadPB(), 1);
        savedStore = ReadFile(StoreFile(home));
        items = Data(agent.m_dbPB);
        anchor = agent.m_dbPB.GetLastAnchor();
    }
    // A session from the saved store in which the host adds an item (and,
    // with modify, replaces the first one) and the phone adds one.
    int Run(int& transfers, bool modify = false) {
        modified = modify;
        WriteFile(StoreFile(home), savedStore);
        fs::remove(BackupFile(home));
        OriginatorAgent agent;
        SetAddresses(agent);
        EXPECT_EQ(agent.m_dbPB.Load(), 1);
        agent.m_strLastAnchor = agent.m_dbPB.GetLastAnchor();
        if (modify) agent.m_dbPB.ModifyItem(CxString(items.begin()->first), Card("changed"), false);
        agent.m_dbPB.AddItem(CxString(Card("new")));
        phone->FindDatastore(kPhoneDb)->Add(Card("from the phone"));
        EXPECT_TRUE(AttachPhone(agent, *phone));
        const int result = agent.SyncWritePB();
        transfers = phone->Log().transfers;
        lastError = agent.GetLastError();
        return result;
    }
    // The store file is gone and its backup holds the history.
    void ExpectPreserved() {
        EXPECT_FALSE(fs::exists(StoreFile(home)));
        ASSERT_TRUE(fs::exists(BackupFile(home)));
        std::string kept;
        const auto backup = BackupContents(home, &kept);
        EXPECT_EQ(kept, anchor);
        for (const auto& [uid, data] : items) {
            // The saved store holds completed items only: an item whose
            // replace was still pending is recovered from the phone by the
            // slow sync that follows.
            if (modified && uid == items.begin()->first) continue;
            EXPECT_EQ(backup.count(uid), 1u) << uid;
        }
    }
    int lastError = 0;
    bool modified = false;
};

TEST(OriginatorFailure, RejectedChangeEndsTheSessionWithItsCode) {
    struct Case {
        const char* command;
        int code;
        int error;
    };
    for (const Case c : {Case{"Replace", 500, 50}, Case{"Add", 420, 52}, Case{"Add", 500, 50},
                         Case{"Replace", 420, 52}}) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.code));
        History h;
        int transfers = 0;
        // Where the command lies in a good session (the phone's state is put back).
        const auto snapshot = *h.phone->FindDatastore(kPhoneDb);
        ASSERT_EQ(h.Run(transfers, true), 1);
        const int index = CommandIndex(*h.phone, c.command);
        ASSERT_GT(index, 0);
        *h.phone->FindDatastore(kPhoneDb) = snapshot;

        h.phone->Faults().failCommand = index;
        h.phone->Faults().failCode = c.code;
        EXPECT_EQ(h.Run(transfers, true), 0);
        EXPECT_EQ(h.lastError, c.error);
        // No PC message follows the one that brought the rejection.
        EXPECT_EQ(h.phone->Log().messages.back().fromPhone, true);
        h.ExpectPreserved();
    }
}

TEST(OriginatorFailure, LostConnectionAtEveryMessagePreservesTheStore) {
    History h;
    int transfers = 0;
    const auto snapshot = *h.phone->FindDatastore(kPhoneDb);
    ASSERT_EQ(h.Run(transfers), 1);
    ASSERT_GE(transfers, 8);
    for (int k = 1; k <= transfers; ++k) {
        SCOPED_TRACE(k);
        *h.phone->FindDatastore(kPhoneDb) = snapshot;
        h.phone->Faults() = {};
        h.phone->Faults().dropAtTransfer = k;
        int ignored = 0;
        EXPECT_EQ(h.Run(ignored), 0);
        h.ExpectPreserved();
    }
}

TEST(OriginatorFailure, AbortBetweenMessagesPreservesTheStore) {
    History h;
    const auto snapshot = *h.phone->FindDatastore(kPhoneDb);
    int transfers = 0;
    ASSERT_EQ(h.Run(transfers), 1);
    const int polls = h.phone->Log().abortPolls;
    ASSERT_GE(polls, 2);
    for (int k = 1; k <= polls; ++k) {
        SCOPED_TRACE(k);
        *h.phone->FindDatastore(kPhoneDb) = snapshot;
        h.phone->Faults() = {};
        h.phone->Faults().abortFromPoll = k;
        EXPECT_EQ(h.Run(transfers), 0);
        h.ExpectPreserved();
    }
}

TEST(OriginatorFailure, GarbageFromThePhoneAtEveryMessageEndsTheSession) {
    History h;
    const auto snapshot = *h.phone->FindDatastore(kPhoneDb);
    int transfers = 0;
    ASSERT_EQ(h.Run(transfers), 1);
    const int messages = h.phone->Log().MessagesFromPhone();
    for (int k = 1; k <= messages; ++k) {
        SCOPED_TRACE(k);
        *h.phone->FindDatastore(kPhoneDb) = snapshot;
        h.phone->Faults() = {};
        h.phone->Faults().garbageAtMessage = k;
        EXPECT_EQ(h.Run(transfers), 0);
        h.ExpectPreserved();
    }
}

TEST(OriginatorClosing, PhoneMapInTheClosingMessageIsApplied) {
    TempHome home;
    auto phone = MakePhone();
    phone->Config().mapsInClosingMessage = true;
    phone->FindDatastore(kPhoneDb)->Add(Card("phone item"));
    OriginatorAgent agent;
    SetAddresses(agent);
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncReadPB(), 1);

    agent.m_dbPB.AddItem(CxString(Card("pc A")));
    agent.m_dbPB.AddItem(CxString(Card("pc B")));
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncWritePB(), 1);
    EXPECT_TRUE(phone->Log().problems.empty());
    ASSERT_EQ(phone->Log().mapsSent.size(), 2u);
    // The Map came with the closing message, and the closing answer acknowledges it.
    const auto pc = PcMessages(*phone);
    EXPECT_EQ(StatusFor(pc.back(), "Map"), 200);
    EXPECT_TRUE(IsFinal(pc.back()));

    // The store knows the items by the phone's uids, in memory and in its file.
    const auto& phoneItems = phone->FindDatastore(kPhoneDb)->items;
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    const auto items = Data(stored);
    ASSERT_EQ(items.size(), 3u);
    for (const auto& [uid, data] : items) {
        ASSERT_EQ(phoneItems.count(uid), 1u) << uid;
        EXPECT_EQ(phoneItems.at(uid), data);
    }

    // A later change to such an item reaches the phone's item.
    std::string target;
    for (const auto& [uid, data] : items)
        if (data == Card("pc A")) target = uid;
    ASSERT_NE(agent.m_dbPB.ModifyItem(CxString(target), Card("pc A changed"), false), -1);
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncWritePB(), 1);
    EXPECT_TRUE(phone->Log().problems.empty());
    EXPECT_EQ(phone->FindDatastore(kPhoneDb)->items.at(target), Card("pc A changed"));
    EXPECT_EQ(phone->FindDatastore(kPhoneDb)->items.size(), 3u);
}

}  // namespace
