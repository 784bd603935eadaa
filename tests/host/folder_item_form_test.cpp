// Contacts between a phone and the PC folder by field: phone items written in
// the PC's form and merged into the PC's copy, PC items sent in the format the
// phone's device information asks for, slow-sync pairing of re-serialised
// copies, and files with a byte order mark or Latin-1 bytes.
#include <gtest/gtest.h>

#include "core/folders/item_form.h"
#include "folder_sync_fixture.h"

namespace syncml::host {
namespace {

// Device information of a phone whose contacts take vCard 2.1 only, with
// names and telephone numbers.
constexpr const char* kOldPhone =
    "<DevInf><VerDTD>1.1</VerDTD><DataStore><SourceRef>./contacts</SourceRef>"
    "<Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref>"
    "<Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref></DataStore>"
    "<CTCap><CTType>text/x-vcard</CTType><PropName>BEGIN</PropName><PropName>END</PropName>"
    "<PropName>VERSION</PropName><PropName>N</PropName><PropName>FN</PropName><PropName>TEL</PropName>"
    "</CTCap></DevInf>";

constexpr const char* kPcCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:pc-1\r\nN:Lind;Eva;;;\r\nFN:Eva Lind\r\n"
    "TEL;TYPE=CELL:+46 70 111\r\nX-SPOUSE:Per\r\nEND:VCARD\r\n";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string UidLine(const std::string& card) {
    const auto at = card.find("UID:");
    return at == std::string::npos ? "" : card.substr(at, card.find('\r', at) - at);
}

class HostItemForm : public HostFolderSync {
protected:
    void SetUp() override { SetPeerCaps(Contacts(), std::nullopt); }
    void TearDown() override { SetPeerCaps(Contacts(), std::nullopt); }
    // A session of a new phone with the folder (emptied, holding only `name`):
    // the one item the PC sends it.
    std::string SendToNewPhone(const std::string& name, const std::string& bytes, const char* devInf = nullptr) {
        fs::remove_all(Dir());
        if (devInf != nullptr) KeepDeviceInfo(devInf);
        Put(name, bytes);
        FakeSession fresh;
        DatastoreSyncReport report;
        std::string error;
        EXPECT_TRUE(SyncDatastore(fresh, Dir(), Contacts(), report, error)) << error;
        EXPECT_EQ(fresh.sentAdds.size(), 1u);
        return fresh.sentAdds.empty() ? std::string() : fresh.sentAdds.front();
    }
    void KeepDeviceInfo(const char* xml) {
        fs::create_directories(KeptDeviceInfoFolder(Dir()));
        syncml::test::WriteFile(KeptDeviceInfoFolder(Dir()) / "contacts.xml", xml);
    }
};

TEST_F(HostItemForm, PhoneItemIsWrittenInPcFormWithAUidKeptAfterwards) {
    Sync();
    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneAdds(s, "p1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Ola\r\nTEL;CELL;VOICE:0701\r\nEND:VCARD\r\n");
    };
    auto report = Sync();
    ASSERT_EQ(report.finish.written.size(), 1u);
    const std::string file = Files().begin()->second;
    EXPECT_TRUE(Has(file, "VERSION:3.0")) << file;
    EXPECT_TRUE(Has(file, "FN:Ola Berg")) << file;
    EXPECT_NE(UidLine(file), "") << file;

    // Nothing changed: the file, its UID and the phone's copy stay.
    session_.phone = nullptr;
    auto again = Sync();
    EXPECT_TRUE(again.finish.written.empty());
    EXPECT_EQ(again.plan.added + again.plan.modified + again.plan.deleted, 0);
    EXPECT_EQ(Files().begin()->second, file);
}

TEST_F(HostItemForm, DeviceInformationLearntLaterChangesNoFile) {
    Sync();
    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneAdds(s, "p1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Ola\r\nTEL;CELL:0701\r\nEND:VCARD\r\n");
    };
    Sync();
    const auto files = Files();
    // The phone's device information arrives with that session and is kept.
    KeepDeviceInfo(kOldPhone);
    session_.phone = nullptr;
    auto next = Sync();
    EXPECT_TRUE(next.finish.conflicts.empty()) << next.finish.conflicts.front();
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_EQ(Files(), files);
    auto again = Sync();
    EXPECT_TRUE(again.finish.written.empty());
    EXPECT_EQ(again.plan.added + again.plan.modified + again.plan.deleted, 0);
}

TEST_F(HostItemForm, PhoneUpdateIsMergedIntoThePcFile) {
    KeepDeviceInfo(kOldPhone);
    Put("eva.vcf", kPcCard);
    Sync();
    ASSERT_EQ(session_.sentAdds.size(), 1u);
    const std::string sent = session_.sentAdds.front();
    EXPECT_TRUE(Has(sent, "VERSION:2.1")) << sent;
    Sync();
    const std::string uid = UidOf(*Store(), sent);
    ASSERT_NE(uid, "");
    // The phone changes the number, in its own serialisation and without the X- property.
    session_.phone = [&](CSyncMLDB_CT& s) {
        PhoneReplaces(s, uid, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Eva\r\nTEL;CELL:+46 70 222\r\nEND:VCARD\r\n");
    };
    auto report = Sync();
    EXPECT_EQ(report.finish.written, (std::vector<std::string>{"eva.vcf"}));
    EXPECT_TRUE(report.finish.conflicts.empty());
    const std::string file = Files()["eva.vcf"];
    EXPECT_TRUE(Has(file, "VERSION:3.0")) << file;
    EXPECT_TRUE(Has(file, "+46 70 222")) << file;
    EXPECT_FALSE(Has(file, "+46 70 111")) << file;
    EXPECT_TRUE(Has(file, "X-SPOUSE:Per")) << file;
    EXPECT_EQ(UidLine(file), "UID:pc-1");

    session_.phone = nullptr;
    auto again = Sync();
    EXPECT_TRUE(again.finish.written.empty());
    EXPECT_EQ(again.plan.modified, 0);
}

TEST_F(HostItemForm, ConflictCopyGetsItsOwnUid) {
    Put("eva.vcf", kPcCard);
    Sync();
    Sync();
    const std::string uid = UidOf(*Store(), kPcCard);
    ASSERT_NE(uid, "");
    std::string pcEdit = kPcCard;
    pcEdit.replace(pcEdit.find("Per"), 3, "Kim");
    Put("eva.vcf", pcEdit);
    session_.phone = [&](CSyncMLDB_CT& s) {
        PhoneReplaces(s, uid, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:pc-1\r\nN:Lind;Eva;;;\r\nFN:Eva Lind\r\n"
                              "TEL;TYPE=CELL:+46 70 333\r\nEND:VCARD\r\n");
    };
    auto report = Sync();
    ASSERT_EQ(report.finish.conflicts.size(), 1u);
    auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files["eva.vcf"], pcEdit);
    const std::string copy = files["eva-phone.vcf"];
    EXPECT_TRUE(Has(copy, "+46 70 333")) << copy;
    EXPECT_NE(UidLine(copy), "");
    EXPECT_NE(UidLine(copy), "UID:pc-1");
}

TEST_F(HostItemForm, PcItemGoesInThePhonesFormatOnlyWithDeviceInformation) {
    Put("eva.vcf", kPcCard);
    Sync();
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{kPcCard}));

    // Another folder and phone: the kept device information asks for 2.1.
    const std::string sent = SendToNewPhone("eva.vcf", kPcCard, kOldPhone);
    EXPECT_TRUE(Has(sent, "VERSION:2.1")) << sent;
    EXPECT_TRUE(Has(sent, "TEL;CELL:+46 70 111")) << sent;
    EXPECT_EQ(Files()["eva.vcf"], kPcCard);  // the PC's file is left as it is
}

TEST_F(HostItemForm, SlowSyncPairsAReserialisedCopy) {
    Put("eva.vcf", kPcCard);
    Sync();
    Sync();
    session_.slowSync = true;
    session_.phone = [](CSyncMLDB_CT& s) {
        test::PhoneStartsOver(s);
        // The same contact as another program writes it: 2.1, other order, no UID.
        PhoneAdds(s, "s1",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nX-SPOUSE:Per\r\nTEL;CELL:+46 70 111\r\nFN:Eva Lind\r\n"
                  "N:Lind;Eva\r\nEND:VCARD\r\n");
    };
    auto report = Sync();
    EXPECT_EQ(report.finish.matched, 1);
    EXPECT_TRUE(report.finish.written.empty());
    EXPECT_TRUE(report.finish.pending.empty());
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(HostItemForm, FileOfSeveralCardsIsTakenAsSeveralItems) {
    Put("all.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ek;Bo\r\nTEL;HOME:0702\r\nEND:VCARD\r\n");
    auto report = Sync();
    ASSERT_EQ(report.plan.notes.size(), 1u);
    EXPECT_NE(report.plan.notes.front().find("all.vcf held 2 items"), std::string::npos) << report.plan.notes.front();
    EXPECT_EQ(report.plan.added, 2);
    ASSERT_EQ(session_.sentAdds.size(), 2u);
    auto files = Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.count("all.vcf.split"));  // the original, kept and no longer scanned
    EXPECT_TRUE(Has(files["Ann_Lee.vcf"], "FN:Ann Lee"));
    EXPECT_TRUE(Has(files["Bo_Ek.vcf"], "VERSION:3.0")) << files["Bo_Ek.vcf"];
    EXPECT_NE(UidLine(files["Ann_Lee.vcf"]), UidLine(files["Bo_Ek.vcf"]));

    auto again = Sync();
    EXPECT_TRUE(again.plan.notes.empty());
    EXPECT_EQ(again.plan.added + again.plan.modified + again.plan.deleted, 0);
}

TEST_F(HostItemForm, ReconciledFolderPairsAReserialisedCopyWithThePhonesItem) {
    // The phone holds the contact as it writes it; the PC's folder, with no
    // index yet, holds the same contact as another program wrote it.
    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneHolds(s, "p1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Eva\r\nTEL;CELL:+46 70 111\r\nEND:VCARD\r\n");
    };
    Sync();
    fs::remove(IndexPath(Dir(), Contacts()));
    fs::remove_all(Folder());
    Put("eva.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Other//EN\r\nFN:Eva Lind\r\nN:Lind;Eva;;;\r\n"
                   "TEL;TYPE=cell:+46 70 111\r\nEND:VCARD\r\n");
    session_.phone = nullptr;
    auto report = Sync();
    EXPECT_TRUE(report.plan.reconcile);
    EXPECT_EQ(report.plan.added, 0);
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_EQ(Files().size(), 1u);
}

struct OddFile {
    const char* what;
    std::string bytes;
    const char* expected;  // a part of what goes to the phone
};

TEST_F(HostItemForm, ByteOrderMarkAndLatin1AreCleanedBeforeSending) {
    const OddFile cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:;Ann;;;\r\nEND:VCARD\r\n",
         "FN:Ann"},
        {"Latin-1", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xF6rg\r\nN:;J\xF6rg;;;\r\nEND:VCARD\r\n", "J\xC3\xB6rg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sent = SendToNewPhone("odd.vcf", c.bytes);
        EXPECT_EQ(sent.rfind("BEGIN:VCARD", 0), 0u) << sent;
        EXPECT_TRUE(Has(sent, c.expected)) << sent;
        EXPECT_FALSE(Has(sent, "\xF6")) << sent;
    }
}

}  // namespace
}  // namespace syncml::host
