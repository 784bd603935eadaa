// Every sync mode the independent client can ask for, against `syncml-host
// serve`: after a first slow sync (which brings each side's items to the
// other in one session) both sides add an item, the client syncs in the
// mode, and each folder must hold what the mode says; a two-way sync then
// brings both sides in step, with no item twice and none lost that the mode
// did not remove.
#include <algorithm>
#include <ostream>
#include <string>

#include "interop/interop_fixture.h"

using namespace syncml::interop;

namespace {

struct ModeCase {
    const char* mode;        // the client's --sync
    bool pcGetsPhoneItem;    // the phone's new item reaches the PC in the mode's session
    bool phoneGetsPcItem;    // the PC's new item reaches the phone
    bool pcKeepsPcItem;      // the PC's new item survives the mode's session on the PC
    bool phoneKeepsPhoneItem;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.mode; }

class SyncModes : public Interop, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SyncModes, ModeThenTwoWayConverge) {
    const ModeCase& c = GetParam();
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    for (const char* tag : {"pc1", "pc2"}) Write(PcFolder(k) / (std::string(tag) + k.ext), MakeItem(k, tag));
    for (const char* tag : {"ph1", "ph2"}) Write(phone_ / tag, MakeItem(k, tag));
    StartServer();

    // The first slow sync brings each side's items to the other at once.
    Sync(Run(k, true, "slow"), "first slow sync");
    ExpectInStep(k, "after the first slow sync", 4);

    Write(PcFolder(k) / (std::string("pc3") + k.ext), MakeItem(k, "pc3"));
    Write(phone_ / "ph3", MakeItem(k, "ph3"));
    Sync(Run(k, true, c.mode), c.mode);
    EXPECT_EQ(!FileWith(PcFolder(k), "ph3").empty(), c.pcGetsPhoneItem) << c.mode;
    EXPECT_EQ(!FileWith(phone_, "pc3").empty(), c.phoneGetsPcItem) << c.mode;
    EXPECT_EQ(!FileWith(PcFolder(k), "pc3").empty(), c.pcKeepsPcItem) << c.mode;
    EXPECT_EQ(!FileWith(phone_, "ph3").empty(), c.phoneKeepsPhoneItem) << c.mode;
    for (const char* tag : {"pc1", "pc2", "ph1", "ph2"}) {
        EXPECT_FALSE(FileWith(PcFolder(k), tag).empty()) << tag << " after " << c.mode;
        EXPECT_FALSE(FileWith(phone_, tag).empty()) << tag << " after " << c.mode;
    }
    EXPECT_EQ(FolderItems(k.kind, PcFolder(k)).size(), Files(PcFolder(k)).size()) << "an item twice on the PC";
    EXPECT_EQ(FolderItems(k.kind, phone_).size(), Files(phone_).size()) << "an item twice on the phone";

    // A two-way sync brings what each side kept to the other.
    Sync(Run(k, true), "two-way after the mode");
    const std::size_t kept = 4 + (c.pcKeepsPcItem ? 1 : 0) + (c.phoneKeepsPhoneItem ? 1 : 0);
    ExpectInStep(k, "after the two-way sync", kept);
    const std::string log = server_.Log();
    EXPECT_EQ(log.find("result=failed"), std::string::npos) << log;
}

// The same with contacts and notes in one session (the client asks for the
// mode for both): each datastore ends as the mode says, then both converge.
TEST_P(SyncModes, ModeThenTwoWayConvergeWithSeveralDatastores) {
    const ModeCase& c = GetParam();
    const Kind* kinds[] = {&kContacts, &kNotes};
    auto phoneOf = [&](const Kind& k) { return phone_ / k.folder; };
    ClientRun run;
    run.home = root_ / "client";
    for (const Kind* k : kinds) {
        fs::create_directories(PcFolder(*k));
        fs::create_directories(phoneOf(*k));
        for (const char* tag : {"pc1", "pc2"}) Write(PcFolder(*k) / (std::string(tag) + k->ext), MakeItem(*k, tag));
        for (const char* tag : {"ph1", "ph2"}) Write(phoneOf(*k) / tag, MakeItem(*k, tag));
        run.sources.push_back(std::string(k->store) + ":" + phoneOf(*k).string() + ":" + k->folder);
    }
    StartServer();
    run.mode = "slow";
    Sync(run, "first slow sync");
    for (const Kind* k : kinds) {
        EXPECT_EQ(CompareFolders(k->kind, phoneOf(*k), PcFolder(*k)), "") << k->name << " after the slow sync";
        Write(PcFolder(*k) / (std::string("pc3") + k->ext), MakeItem(*k, "pc3"));
        Write(phoneOf(*k) / "ph3", MakeItem(*k, "ph3"));
    }
    run.mode = c.mode;
    Sync(run, c.mode);
    for (const Kind* k : kinds) {
        SCOPED_TRACE(k->name);
        EXPECT_EQ(!FileWith(PcFolder(*k), "ph3").empty(), c.pcGetsPhoneItem);
        EXPECT_EQ(!FileWith(phoneOf(*k), "pc3").empty(), c.phoneGetsPcItem);
        EXPECT_EQ(!FileWith(PcFolder(*k), "pc3").empty(), c.pcKeepsPcItem);
        EXPECT_EQ(!FileWith(phoneOf(*k), "ph3").empty(), c.phoneKeepsPhoneItem);
    }
    run.mode.clear();
    Sync(run, "two-way after the mode");
    const std::size_t kept = 4 + (c.pcKeepsPcItem ? 1 : 0) + (c.phoneKeepsPhoneItem ? 1 : 0);
    for (const Kind* k : kinds) {
        EXPECT_EQ(CompareFolders(k->kind, phoneOf(*k), PcFolder(*k)), "") << k->name << " after the two-way sync";
        EXPECT_EQ(Files(PcFolder(*k)).size(), kept) << k->name;
    }
    const std::string log = server_.Log();
    EXPECT_EQ(log.find("result=failed"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Interop, SyncModes,
                         ::testing::Values(
                             // The PC takes the client's item and sends nothing; its own goes out next time.
                             ModeCase{"one-way-from-client", true, false, true, true},
                             // The PC becomes the client's items: its new item is removed.
                             ModeCase{"refresh-from-client", true, false, false, true},
                             // The PC sends its item and takes nothing; the client's goes out next time.
                             ModeCase{"one-way-from-server", false, true, true, true},
                             // The client becomes the PC's items: its new item is gone.
                             ModeCase{"refresh-from-server", false, true, true, false}),
                         [](const auto& info) {
                             std::string name = info.param.mode;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace

namespace {

// A refresh from a client whose address book was emptied would remove every
// PC file: without --allow-mass-delete the PC keeps them (and the next two-way
// sync gives them back to the client), with it they go, and either way the
// files are in the session's backup.
class MassDelete : public Interop, public ::testing::WithParamInterface<bool> {};

TEST_P(MassDelete, RefreshFromAnEmptiedClientNeedsLeave) {
    const bool allowed = GetParam();
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    for (int i = 0; i < 13; ++i) {
        const std::string tag = "pc" + std::to_string(i);
        Write(PcFolder(k) / (tag + k.ext), MakeItem(k, tag));
    }
    StartServer(kPatientSeconds, {}, allowed ? std::vector<std::string>{"--allow-mass-delete"} : std::vector<std::string>{});
    Sync(Run(k, true, "slow"), "first slow sync");
    ExpectInStep(k, "after the first slow sync", 13);

    for (const auto& f : Files(phone_)) fs::remove(f);
    Sync(Run(k, true, "refresh-from-client"), "refresh from the emptied client");
    EXPECT_EQ(Files(PcFolder(k)).size(), allowed ? 0u : 13u);
    if (!allowed) {
        EXPECT_NE(server_.Log().find("the phone's deletion of 13 files refused"), std::string::npos) << server_.Log();
        Sync(Run(k, true), "two-way sync after the refused deletion");
        ExpectInStep(k, "after the two-way sync", 13);
    }
    if (allowed) {
        // The removed files are kept in the session's backup.
        std::size_t kept = 0;
        for (const auto& backup : fs::directory_iterator(pc_ / ".syncml-host" / "backups")) {
            kept = std::max<std::size_t>(kept, Files(backup.path() / "files").size());
        }
        EXPECT_EQ(kept, 13u);
    }
}

INSTANTIATE_TEST_SUITE_P(Interop, MassDelete, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Allowed" : "Refused"; });

}  // namespace
