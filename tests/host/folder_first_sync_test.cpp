// A first (slow) sync with items on both sides: a PC item that the session
// paired with a different phone item is no conflict (nothing was ever shared):
// the phone's item gets a file named after it, the PC's is sent on its own;
// each PC item is counted as sent once; and the titles that name the files of
// phone items.
#include <gtest/gtest.h>

#include "core/folders/item_form.h"
#include "core/folders/item_title.h"
#include "folder_sync_fixture.h"

namespace syncml::host {
namespace {

std::string Card(const std::string& fn) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + fn + "\r\nEND:VCARD\r\n";
}

using HostFirstSync = HostFolderSync;

TEST_F(HostFirstSync, PhoneItemPairedWithAnotherPcAdditionIsNoConflict) {
    Put("c1.vcf", Card("Ann Lee"));
    Put("c2.vcf", Card("Bo Ek"));
    session_.slowSync = true;
    session_.phone = [](CSyncMLDB_CT& s) {
        // The session took the phone's Zoe as the PC's pending Ann, and holds Bo as well.
        CxString pcUid, parent;
        const char* data = nullptr;
        int length = 0;
        for (int i = 0; s.GetPreAddItem(i, pcUid, data, length, parent); ++i) {
            if (std::string(data, static_cast<std::size_t>(length)) == Card("Ann Lee")) break;
        }
        s.MapUID(pcUid, "p1");
        PhoneReplaces(s, "p1", Card("Zoe Berg"));
        PhoneHolds(s, "p2", Card("Bo Ek"));
    };
    auto report = Sync();
    EXPECT_TRUE(report.finish.conflicts.empty()) << report.finish.conflicts.front();
    auto files = Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files["c1.vcf"], Card("Ann Lee"));
    EXPECT_EQ(files["c2.vcf"], Card("Bo Ek"));
    // The phone's Zoe in the PC's form.
    EXPECT_EQ(FieldKey(Contacts(), files["Zoe_Berg.vcf"]), FieldKey(Contacts(), Card("Zoe Berg")));
    EXPECT_EQ(report.finish.written, (std::vector<std::string>{"Zoe_Berg.vcf"}));
    EXPECT_EQ(report.finish.pending, (std::vector<std::string>{"c1.vcf"}));
    EXPECT_EQ(report.plan.added, 2);
    EXPECT_EQ(report.finish.sentAdded, 1);  // Bo; Ann did not go as the PC's

    // The next session sends Ann once, and nothing else.
    session_ = FakeSession{};
    auto next = Sync();
    EXPECT_EQ(next.plan.added, 1);
    EXPECT_EQ(next.finish.sentAdded, 1);  // each PC item counted once over both sessions
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{Card("Ann Lee")}));
    EXPECT_TRUE(next.finish.conflicts.empty());
}

TEST(ItemTitle, NamesTheItem) {
    const std::pair<std::string, std::string> cases[] = {
        {Card("Anna Berg"), "Anna Berg"},
        {"BEGIN:VCARD\r\nN:Berg;Anna;;;\r\nEND:VCARD\r\n", "Anna Berg"},
        {"BEGIN:VCARD\nN;CHARSET=UTF-8:Berg\nEND:VCARD\n", "Berg"},
        {"BEGIN:VCARD\r\nN:Berg;Anna\r\nfn:Dr. Anna Berg\r\nEND:VCARD\r\n", "Dr. Anna Berg"},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY;LANGUAGE=en:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "Dentist"},
        {"BEGIN:VCARD\r\nTEL:123\r\nEND:VCARD\r\n", ""},
        {"no colon anywhere", ""},
        {"", ""},
    };
    for (const auto& [text, title] : cases) EXPECT_EQ(ItemTitle(text), title) << text;
}

}  // namespace
}  // namespace syncml::host
