// `sync` sessions end to end over a real OBEX byte stream: openobex on both
// ends, loopback TCP, the simulated phone behind the OBEX server. For every
// profile: the first and an incremental two-way sync, a 200 KB item each way
// in chunks, SMS through the message agent of its version (with the
// notification push for 1.2), the link cut at every transfer of a session
// (store and folder kept, the next session recovers). And a phone that stops
// answering.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "obex_phone_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace syncml::host;
using namespace syncml::host::test;
using syncml::test::ReadFile;
using syncml::test::TempHome;

void WriteItem(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    syncml::test::WriteFile(path, bytes);
}

std::string Card(const std::string& name, const std::string& extra = "") {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\n" + extra + "END:VCARD\r\n";
}

std::string Sms(const std::string& text) {
    return "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-BOX:INBOX\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n" + text +
           "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
}

std::set<std::string> Distinct(const std::multiset<std::string>& items) {
    return {items.begin(), items.end()};
}

class ObexSync : public ::testing::Test {
protected:
    fs::path Data() const { return home_.root() / "pc"; }

    // One run of `sync` for the datastores; the result of the last datastore.
    DemoDatastoreResult Sync(PhoneOverObex& phone, const std::string& profile,
                             std::vector<std::string> datastores = {"contacts"}, bool san = false,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        PhoneSyncOptions o;
        std::string error;
        o.address = phone.Address();
        o.profile = FindPcProfile(profile, error);
        EXPECT_NE(o.profile, nullptr) << error;
        o.data = Data();
        for (const std::string& d : datastores) o.datastores.push_back({d, "./" + d});
        o.san = san;
        o.timeout = timeout;
        EXPECT_TRUE(RunPhoneSync(o, {}, last_, error)) << error;
        phone.Phone();  // the phone's side of the connection is over too
        return last_.datastores.empty() ? DemoDatastoreResult{} : last_.datastores.back();
    }

    TempHome home_;
    PhoneSyncResult last_;
};

struct ProfileCase {
    const char* profile;
    int version;
};

class EveryProfile : public ObexSync, public ::testing::WithParamInterface<ProfileCase> {
protected:
    void ExpectDevice() {
        EXPECT_EQ(last_.device.manufacturer, "Nokkia");
        EXPECT_EQ(last_.device.model, "N-Test");
        ASSERT_EQ(last_.device.datastores.size(), 1u);
        EXPECT_EQ(last_.device.datastores[0].uri, "./contacts");
        EXPECT_EQ(last_.device.datastores[0].rxPref.type, "text/x-vcard");
    }
    std::string ignored;
};

TEST_P(EveryProfile, FirstSyncThenIncrementalTwoWay) {
    syncml::sim::PhoneConfig config;
    config.version = GetParam().version;
    config.manufacturer = "Nokkia";
    config.model = "N-Test";
    PhoneOverObex phone(config);
    ASSERT_TRUE(phone.Listening());
    auto& contacts = *phone.Phone().Phone().FindDatastore("./contacts");
    contacts.Add(Card("Phone;One"));
    contacts.Add(Card("Phone;Two"));
    WriteItem(Data() / "contacts" / "pc-one.vcf", Card("Pc;One"));

    // First sync: slow; the phone's items come to the folder, the folder's go out in the follow-up session.
    DemoDatastoreResult first = Sync(phone, GetParam().profile);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.slowSync);
    EXPECT_EQ(first.received, 2);
    EXPECT_EQ(FolderItems(Data() / "contacts"), PhoneItems(phone.Phone().Phone().FindDatastore("./contacts")[0]));
    EXPECT_EQ(FolderItems(Data() / "contacts").size(), 3u);
    // A phone alerted by a notification opens the session itself and is not asked for its device information.
    const bool asked = !FindPcProfile(GetParam().profile, ignored)->san;
    ASSERT_EQ(last_.deviceKnown, asked);
    if (asked) ExpectDevice();

    // Incremental: a change on each side, and a deletion on the PC.
    WriteItem(Data() / "contacts" / "pc-one.vcf", Card("Pc;One changed"));
    WriteItem(Data() / "contacts" / "pc-two.vcf", Card("Pc;Two"));
    std::string phoneOne;
    for (const auto& [uid, data] : contacts.items) {
        if (data.find("Phone;One") != std::string::npos) phoneOne = uid;
    }
    fs::path phoneTwoFile;
    for (const auto& e : fs::directory_iterator(Data() / "contacts")) {
        if (ReadFile(e.path()).find("Phone;Two") != std::string::npos) phoneTwoFile = e.path();
    }
    ASSERT_FALSE(phoneTwoFile.empty());
    fs::remove(phoneTwoFile);
    ASSERT_TRUE(phone.Phone().Phone().FindDatastore("./contacts")->Replace(phoneOne, Card("Phone;One changed")));
    DemoDatastoreResult second = Sync(phone, GetParam().profile);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(second.slowSync);
    EXPECT_EQ(second.sentAdded, 1);
    EXPECT_EQ(second.sentChanged, 1);
    EXPECT_EQ(second.sentDeleted, 1);
    EXPECT_EQ(second.received, 1);
    EXPECT_TRUE(phone.Phone().Phone().SessionComplete());
    const auto pc = FolderItems(Data() / "contacts");
    EXPECT_EQ(pc, PhoneItems(*phone.Phone().Phone().FindDatastore("./contacts")));
    EXPECT_EQ(pc, (std::multiset<std::string>{Canonical(Card("Pc;One changed")), Canonical(Card("Pc;Two")),
                                              Canonical(Card("Phone;One changed"))}));
    // The device information is kept as it came.
    if (asked) {
        EXPECT_NE(ReadFile(Data() / ".syncml-host" / "devinf" / "contacts.xml").find("<Mod>N-Test</Mod>"),
                  std::string::npos);
    }
}


TEST_P(EveryProfile, ItemsOf200KilobytesTravelInChunksBothWays) {
    syncml::sim::PhoneConfig config;
    config.version = GetParam().version;
    config.chunkSize = 8000;
    PhoneOverObex phone(config);
    const std::string photoPc = Card("Pc;Photo", "PHOTO;ENCODING=BASE64:" + std::string(200 * 1024, 'P') + "\r\n");
    const std::string photoPhone = Card("Phone;Photo", "PHOTO;ENCODING=BASE64:" + std::string(200 * 1024, 'Q') + "\r\n");
    phone.Phone().Phone().FindDatastore("./contacts")->Add(photoPhone);
    DemoDatastoreResult first = Sync(phone, GetParam().profile);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_GT(first.messagesFromPhone, 200 * 1024 / 16384);  // the phone's messages stay within 16 KB
    WriteItem(Data() / "contacts" / "photo.vcf", photoPc);
    DemoDatastoreResult second = Sync(phone, GetParam().profile);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_GT(second.messagesToPhone, 200 * 1024 / 16384);
    EXPECT_EQ(FolderItems(Data() / "contacts"),
              (std::multiset<std::string>{Canonical(photoPc), Canonical(photoPhone)}));
    EXPECT_EQ(PhoneItems(*phone.Phone().Phone().FindDatastore("./contacts")), FolderItems(Data() / "contacts"));
    EXPECT_TRUE(phone.Phone().Phone().Log().problems.empty());
}

// SMS go through the message agents: the 1.1 agent that the PC opens with
// Alert 206, or the 1.2 agent that alerts the phone with a notification.
TEST_P(EveryProfile, SmsThroughTheMessageAgent) {
    syncml::sim::PhoneConfig config;
    config.version = GetParam().version;
    PhoneOverObex phone(config);
    phone.Phone().Phone().FindDatastore("./sms")->Add(Sms("Hello from the phone"));
    WriteItem(Data() / "sms" / "from-pc.vmg", Sms("Hello from the PC"));
    DemoDatastoreResult r = Sync(phone, GetParam().profile, {"sms"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(FolderItems(Data() / "sms"), PhoneItems(*phone.Phone().Phone().FindDatastore("./sms")));
    EXPECT_EQ(FolderItems(Data() / "sms").size(), 2u);
    const auto& pushes = phone.Phone().Push().Pushes();
    if (GetParam().version == 12) {
        ASSERT_FALSE(pushes.empty());
        EXPECT_EQ(pushes.back().datastore, "./sms");
        EXPECT_TRUE(pushes.back().sessionBegun);
    } else {
        EXPECT_TRUE(pushes.empty());
    }
}

// The link is cut at every transfer of an incremental session in turn: the
// session fails, the store file, the index and the folder stay as they were,
// and the next session (link whole again) brings both sides in step.
TEST_P(EveryProfile, LinkCutAtEveryTransferKeepsTheStoreAndTheNextSessionRecovers) {
    syncml::sim::PhoneConfig config;
    config.version = GetParam().version;
    PhoneOverObex phone(config);
    auto& contacts = *phone.Phone().Phone().FindDatastore("./contacts");
    contacts.Add(Card("Phone;Zero"));
    ASSERT_TRUE(Sync(phone, GetParam().profile).ok);
    const fs::path storeFile = last_.datastores[0].storeFile;
    const fs::path index = Data() / ".syncml-host" / "contacts.index";
    std::set<std::string> expected{Canonical(Card("Phone;Zero"))};
    int cuts = 0;
    for (int k = 1; k < 40; ++k) {
        SCOPED_TRACE("cut at transfer " + std::to_string(k));
        WriteItem(Data() / "contacts" / ("pc-" + std::to_string(k) + ".vcf"), Card("Pc;" + std::to_string(k)));
        phone.Phone().Phone().FindDatastore("./contacts")->Add(Card("Phone;" + std::to_string(k)));
        expected.insert(Canonical(Card("Pc;" + std::to_string(k))));
        expected.insert(Canonical(Card("Phone;" + std::to_string(k))));
        const std::string storeBefore = ReadFile(storeFile), indexBefore = ReadFile(index);
        const auto folderBefore = FolderItems(Data() / "contacts");
        phone.Phone().Phone().Faults().dropAtTransfer = k;
        DemoDatastoreResult cut = Sync(phone, GetParam().profile);
        phone.Phone().Phone().Faults().dropAtTransfer = 0;
        if (cut.ok) break;  // k is past the session's last transfer
        ++cuts;
        EXPECT_NE(cut.error.find("link"), std::string::npos) << cut.error;
        EXPECT_EQ(phone.LastConnection().end, "dropped by the phone");
        EXPECT_EQ(ReadFile(storeFile), storeBefore);
        EXPECT_EQ(ReadFile(index), indexBefore);
        EXPECT_EQ(FolderItems(Data() / "contacts"), folderBefore);

        // Nothing is lost and both sides hold the same items. A PC change that reached
        // the phone before the cut is sent again (the PC's store of the last good
        // session knows no map for it), so the phone may keep it twice.
        DemoDatastoreResult next = Sync(phone, GetParam().profile);
        ASSERT_TRUE(next.ok) << next.error;
        const auto pc = Distinct(FolderItems(Data() / "contacts"));
        EXPECT_EQ(pc, Distinct(PhoneItems(*phone.Phone().Phone().FindDatastore("./contacts"))));
        EXPECT_EQ(pc, expected);
    }
    EXPECT_GE(cuts, 8);  // an incremental two-way session has at least eight transfers
}

TEST_F(ObexSync, APhoneThatStopsAnsweringEndsTheSessionWithinTheTimeout) {
    PhoneOverObex phone;
    phone.Phone().Phone().FindDatastore("./contacts")->Add(Card("Phone;One"));
    ASSERT_TRUE(Sync(phone, "originator").ok);
    const std::string storeBefore = ReadFile(last_.datastores[0].storeFile);
    WriteItem(Data() / "contacts" / "new.vcf", Card("Pc;New"));
    phone.Phone().Phone().Faults().silentFromReceive = 2;
    const auto start = std::chrono::steady_clock::now();
    DemoDatastoreResult r = Sync(phone, "originator", {"contacts"}, false, std::chrono::seconds(2));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("did not answer"), std::string::npos) << r.error;
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_EQ(ReadFile(last_.datastores[0].storeFile), storeBefore);
    phone.Phone().Phone().Faults().silentFromReceive = 0;
    EXPECT_TRUE(Sync(phone, "originator").ok);
}

INSTANTIATE_TEST_SUITE_P(Profiles, EveryProfile,
                         ::testing::Values(ProfileCase{"originator", 11}, ProfileCase{"k750i", 11},
                                           ProfileCase{"n80", 11}, ProfileCase{"z3", 11}, ProfileCase{"n73", 12},
                                           ProfileCase{"e740", 11}, ProfileCase{"u600", 11},
                                           ProfileCase{"ds-server", 12}),
                         [](const auto& info) {
                             std::string name = info.param.profile;
                             return name == "ds-server" ? std::string("dsServer") : name;
                         });

}  // namespace
