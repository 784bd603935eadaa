// The PC folder after a session in each sync mode other than two-way: a
// refresh from the phone leaves exactly the phone's items, a one-way sync from
// the phone leaves the PC's changes for the next session, a refresh from the
// PC removes nothing.
#include <gtest/gtest.h>

#include "folder_sync_fixture.h"

namespace syncml::host {
namespace {

class HostFolderModes : public HostFolderSync {
protected:
    // a, b, c in step on both sides.
    void InStep() {
        Put("a.vcf", "A1");
        Put("b.vcf", "B1");
        Put("c.vcf", "C1");
        Sync();
        ASSERT_EQ(Store()->GetItemCount(), 3);
    }
};

TEST_F(HostFolderModes, RefreshFromPhoneLeavesExactlyThePhonesItems) {
    InStep();
    Put("d.vcf", "D1");  // a PC addition the phone never gets
    session_.mode = kModeRefreshFromPhone;
    session_.phone = [](CSyncMLDB_CT& s) {
        // As the agent leaves it: the phone's items only (b changed, c not
        // held, z new); the PC's pending addition is gone, nothing is sent.
        PhoneDeletes(s, UidOf(s, "D1"));
        PhoneDeletes(s, UidOf(s, "C1"));
        PhoneReplaces(s, UidOf(s, "B1"), "B2");
        PhoneAdds(s, "z", "Z1");
    };
    auto report = Sync();
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A1"}, {"b.vcf", "B2"}, {"z.vcf", "Z1"}}));
    EXPECT_EQ(report.finish.removed, (std::vector<std::string>{"c.vcf", "d.vcf"}));
    EXPECT_TRUE(report.finish.conflicts.empty()) << report.finish.conflicts.front();
    EXPECT_TRUE(report.finish.pending.empty());

    session_ = FakeSession{};
    auto next = Sync();
    EXPECT_EQ(next.plan.added + next.plan.modified + next.plan.deleted, 0);
    EXPECT_TRUE(session_.sentAdds.empty());
}

TEST_F(HostFolderModes, OneWayFromPhoneKeepsThePcsChangesForTheNextSession) {
    InStep();
    Put("a.vcf", "A2");
    fs::remove(Folder() / "b.vcf");
    Put("d.vcf", "D1");
    session_.mode = kModeOneWayFromPhone;
    session_.holdPcChanges = true;
    session_.phone = [](CSyncMLDB_CT& s) { PhoneAdds(s, "z", "Z1"); };
    auto report = Sync();
    EXPECT_TRUE(session_.sentAdds.empty() && session_.sentReplaces.empty() && session_.sentDeletes.empty());
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                           {"a.vcf", "A2"}, {"c.vcf", "C1"}, {"d.vcf", "D1"}, {"z.vcf", "Z1"}}));
    EXPECT_TRUE(report.finish.removed.empty());
    EXPECT_TRUE(report.finish.conflicts.empty()) << report.finish.conflicts.front();

    // The next two-way session enters the same three changes again and sends them.
    session_ = FakeSession{};
    auto next = Sync();
    EXPECT_EQ(next.plan.modified, 1);
    EXPECT_EQ(next.plan.deleted, 1);
    EXPECT_EQ(next.plan.added, 1);
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A2"}));
    EXPECT_EQ(session_.sentDeletes.size(), 1u);
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"D1"}));
}

TEST_F(HostFolderModes, RefreshFromPcRemovesNoFile) {
    InStep();
    session_.mode = kModeRefreshFromPc;
    // An item the phone did not confirm is not in step afterwards; that is no deletion.
    session_.phone = [](CSyncMLDB_CT& s) { PhoneDeletes(s, UidOf(s, "B1")); };
    auto report = Sync();
    EXPECT_TRUE(report.finish.removed.empty());
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_EQ(report.finish.pending, (std::vector<std::string>{"b.vcf"}));
}

}  // namespace
}  // namespace syncml::host
