// The per-item entry points the host calls.
#include "content/item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace syncml::content {
namespace {

std::string Load(const char* name) {
    std::ifstream in(std::filesystem::path(CONTENT_CORPUS_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes 2.1 and 1.0; of a card it keeps names, numbers, e-mail, title and note.
DatastoreCaps OldPhone() {
    // The datastore prefers vCard 2.1, and its Rx lists vCalendar 1.0 without a CTCap. The card
    // CTCap lists each property with MaxOccur 0 and no value or parameter enumerations.
    DatastoreCaps ds;
    ds.rxPref = {"text/x-vcard", "2.1"};
    ds.rx = {{"text/x-vcalendar", "1.0"}};
    FormatCaps card{ds.rxPref, {}};
    for (const char* name : {"BEGIN", "VERSION", "N", "FN", "TEL", "EMAIL", "TITLE", "NOTE"})
        card.props.push_back({name, 0, {}, {}});
    ds.ctcaps.push_back(card);
    return ds;
}

TEST(Item, SplitsAFileIntoItemsWithTheirOwnUids) {
    // The file name is the seed for the UIDs SplitFile adds. names holds the display name of each
    // item in file order.
    const FileItems file = SplitFile(Load("google_contacts.vcf"), "google_contacts.vcf");
    ASSERT_TRUE(file.error.ok());
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.names, (std::vector<std::string>{"Anna Schmidt", "Bernd Meyer", "Carla Rossi"}));
    std::set<std::string> uids;
    for (const std::string& item : file.items) {
        const std::size_t at = item.find("\r\nUID:");
        ASSERT_NE(at, std::string::npos) << item;
        // The key runs from the CRLF before "UID:" to the next CRLF. Searching from at + 2 skips
        // that leading CRLF. Three distinct keys mean each item got its own UID.
        uids.insert(item.substr(at, item.find("\r\n", at + 2) - at));
    }
    EXPECT_EQ(uids.size(), 3u);
    EXPECT_EQ(SplitFile(Load("google_contacts.vcf"), "google_contacts.vcf").items, file.items);  // stable
    // Lower-case keywords and bare LF line ends are accepted. A calendar item is named by its
    // event's SUMMARY, a card by its FN.
    const FileItems mixed = SplitFile(
        "begin:vcalendar\nversion:2.0\nbegin:vevent\nsummary:late\nend:vevent\nend:vcalendar\n"
        "begin:vcard\nversion:3.0\nfn:lower case\nend:vcard\n",
        "m");
    EXPECT_EQ(mixed.names, (std::vector<std::string>{"late", "lower case"}));
    // The second card never ends. The first card is still returned, and the fault is reported as
    // truncation.
    const FileItems broken = SplitFile("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b", "x");
    EXPECT_EQ(broken.items.size(), 1u);
    EXPECT_EQ(broken.error.code, ErrorCode::kTruncated);
}

TEST(Item, GoesToAnOldPhoneInItsFormatAndComesBackInThePcs) {
    const DatastoreCaps phone = OldPhone();
    const std::string pc = SplitFile(Load("apple_contacts.vcf"), "a").items.at(0);
    const PeerItem out = ItemToPeer(pc, &phone);
    ASSERT_TRUE(out.error.ok());
    EXPECT_EQ(out.format, (Format{"text/x-vcard", "2.1"}));
    EXPECT_NE(out.text.find("VERSION:2.1\r\n"), std::string::npos);
    // PHOTO is not in the phone's CTCap, so it is left out of what goes to the phone.
    EXPECT_EQ(out.text.find("PHOTO"), std::string::npos);
    // The phone answers with its names and numbers, a new title, no e-mail and note (deleted there).
    std::string answer = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    // Only lines that start with TEL, "N;" or "FN;" are copied into the answer. EMAIL and NOTE are
    // thereby absent, as if deleted on the phone.
    for (std::size_t at = 0; at < out.text.size();) {
        const std::size_t end = out.text.find("\r\n", at);
        const std::string line = out.text.substr(at, end - at);
        at = end + 2;
        if (line.rfind("TEL", 0) == 0 || line.rfind("N;", 0) == 0 || line.rfind("FN;", 0) == 0) answer += line + "\r\n";
    }
    answer += "TITLE:Doyen\r\nEND:VCARD\r\n";
    // Merged against the PC item, the PC's UID, version 3.0 and everything the phone cannot hold
    // come back: PHOTO, the X- property and the grouped address. The properties the phone does
    // declare follow its answer, so EMAIL and NOTE go and the new TITLE replaces the old one.
    const PcItem merged = ItemToPc(answer, &pc, &phone, "seed");
    ASSERT_TRUE(merged.error.ok());
    for (const char* line : {"VERSION:3.0", "UID:5a1b2c3d-1111-2222-3333-444455556666", "TITLE:Doyen", "PHOTO;",
                             "X-ABUID:", "item2.X-ABADR:fr", "item2.ADR;TYPE=WORK,PREF:", "TEL;TYPE=CELL,VOICE,PREF:"})
        EXPECT_NE(merged.text.find(line), std::string::npos) << line << "\n" << merged.text;
    for (const char* line : {"EMAIL", "NOTE", "Professeur"})
        EXPECT_EQ(merged.text.find(line), std::string::npos) << line << "\n" << merged.text;
    // Without a PC item there is nothing to merge, and the answer becomes a new 3.0 item with a
    // made UID.
    const PcItem fresh = ItemToPc(answer, nullptr, &phone, "seed");
    EXPECT_NE(fresh.text.find("VERSION:3.0"), std::string::npos);
    EXPECT_NE(fresh.text.find("\r\nUID:"), std::string::npos);
    EXPECT_EQ(ItemToPc("not a card", nullptr, &phone, "seed").error.code, ErrorCode::kMalformed);
}

TEST(Item, EventsOfAFirstVersionPhoneAreWrittenAsTheSecond) {
    const DatastoreCaps phone = OldPhone();
    // The four items come from a vCalendar 1.0 file but are split out as 2.0 text.
    const FileItems file = SplitFile(Load("nokia_vcal10.vcs"), "n");
    ASSERT_EQ(file.items.size(), 4u);
    for (const std::string& item : file.items) {
        EXPECT_NE(item.find("VERSION:2.0\r\n"), std::string::npos);
        // The phone's Rx-Pref is a card format, so for events the target comes from Rx, which is
        // vCalendar 1.0. SameItem must see the 2.0 item and its 1.0 form as the same item.
        const PeerItem out = ItemToPeer(item, &phone);
        EXPECT_EQ(out.format, (Format{"text/x-vcalendar", "1.0"}));
        EXPECT_TRUE(SameItem(item, out.text)) << item << out.text;
    }
    EXPECT_FALSE(SameItem(file.items[0], file.items[1]));
    EXPECT_FALSE(SameItem(file.items[0], "garbage"));
}

}  // namespace
}  // namespace syncml::content
