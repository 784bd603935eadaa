// The folder index: round trip, atomic replacement and every kind of damage.
#include "core/folders/folder_index.h"

#include <gtest/gtest.h>

#include <set>

#include "core/folders/safe_name.h"
#include "support/temp_home.h"

namespace syncml::host {
namespace {

// The anchor holds a tab and a percent sign, and the second name holds spaces, an ampersand and a
// percent sign, so a save and load only match if each is escaped and unescaped. The second entry's
// time of 0 must survive as 0.
FolderIndex Sample() {
    FolderIndex index;
    index.anchor = "20261212T101010Z\tweird%anchor";
    index.entries = {{"alice.vcf", 11, HashContent("A"), 1765000000123456789},
                     {"with space & 100%.vcf", 12, HashContent("BB"), 0}};
    return index;
}

TEST(HostFolderIndex, SavesAndLoadsBack) {
    test::TempHome home;
    auto path = home.root() / "pc" / ".syncml-host" / "contacts.index";
    std::string error;
    ASSERT_TRUE(SaveIndex(path, Sample(), error)) << error;
    FolderIndex back;
    ASSERT_EQ(LoadIndex(path, back, error), IndexLoad::Loaded) << error;
    EXPECT_EQ(back.anchor, Sample().anchor);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].file, "with space & 100%.vcf");
    EXPECT_EQ(back.entries[1].handle, 12);
    EXPECT_EQ(back.entries[1].hash, HashContent("BB"));
    EXPECT_EQ(back.entries[0].mtimeNs, 1765000000123456789);
    EXPECT_EQ(back.entries[1].mtimeNs, 0);
    // A successful save leaves no temporary sibling named .contacts.index.tmp beside the index.
    EXPECT_FALSE(std::filesystem::exists(path.parent_path() / ".contacts.index.tmp"));

    // Saving again replaces the file whole.
    FolderIndex empty;
    empty.anchor = "2";
    // Saving an index with no entries over one with two must leave none of the old items behind.
    ASSERT_TRUE(SaveIndex(path, empty, error));
    ASSERT_EQ(LoadIndex(path, back, error), IndexLoad::Loaded);
    EXPECT_TRUE(back.entries.empty());
    EXPECT_EQ(back.anchor, "2");
}

TEST(HostFolderIndex, MissingIsNotCorrupt) {
    test::TempHome home;
    FolderIndex index;
    std::string error;
    // An absent file is reported as Missing, a result distinct from Corrupt.
    EXPECT_EQ(LoadIndex(home.root() / "none.index", index, error), IndexLoad::Missing);
}

// Rewrites the checksum of a hand-edited index so that only the rule under
// test can reject it.
std::string Reseal(const std::string& bodyWithoutEnd, std::size_t items) {
    // The checksum is HashText of HashContent over everything before the end line, with the prefix
    // up to the first ':' cut off. The end line is "end", the item count and that sum,
    // tab-separated. The caller's count must match the item lines for the seal to be valid.
    std::string sum = HashText(HashContent(bodyWithoutEnd));
    return bodyWithoutEnd + "end\t" + std::to_string(items) + "\t" + sum.substr(sum.find(':') + 1) + "\n";
}

TEST(HostFolderIndex, DamageMakesTheWholeIndexCorrupt) {
    // head is a valid version 1 header. item is the start of an item line with handle 5 and a
    // hash. In version 1 the file name follows it directly, while version 2 puts a time field
    // between the hash and the name, as the version 2 cases show.
    const std::string good = FormatIndex(Sample());
    const std::string head = "syncml-host-index 1\nanchor\t1\n";
    const std::string item = "item\t5\t" + HashText(HashContent("x")) + "\t";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"last line without break", good.substr(0, good.size() - 1)},
        {"one byte flipped", [&] { std::string s = good; s[25] ^= 0x01; return s; }()},
        {"end line missing", good.substr(0, good.rfind("end\t"))},
        {"wrong item count", [&] { std::string s = good; s[s.rfind("end\t") + 4] = '7'; return s; }()},
        {"other version", Reseal("syncml-host-index 3\nanchor\t1\n", 0)},
        {"version 2 item without its time", Reseal("syncml-host-index 2\nanchor\t1\n" + item + "a.vcf\n", 1)},
        {"time not a number", Reseal("syncml-host-index 2\nanchor\t1\n" + item + "12x\ta.vcf\n", 1)},
        {"negative time", Reseal("syncml-host-index 2\nanchor\t1\n" + item + "-5\ta.vcf\n", 1)},
        {"path in file name", Reseal(head + item + "../x.vcf\n", 1)},
        {"separator in file name", Reseal(head + item + "a%2Fb.vcf\n", 1)},
        {"hidden file name", Reseal(head + item + ".x.vcf\n", 1)},
        {"handle zero", Reseal(head + "item\t0\t" + HashText(HashContent("x")) + "\ta.vcf\n", 1)},
        {"handle not a number", Reseal(head + "item\t5x\t" + HashText(HashContent("x")) + "\ta.vcf\n", 1)},
        {"bad hash", Reseal(head + "item\t5\t1:xyz\ta.vcf\n", 1)},
        {"duplicate handle", Reseal(head + item + "a.vcf\n" + item + "b.vcf\n", 2)},
        {"duplicate file", Reseal(head + item + "a.vcf\n" + "item\t6\t" + HashText(HashContent("x")) + "\ta.vcf\n", 2)},
        {"bad percent escape", Reseal(head + item + "a%4.vcf\n", 1)},
        {"extra field", Reseal(head + item + "a.vcf\textra\n", 1)},
    };
    test::TempHome home;
    auto path = home.root() / "damaged.index";
    for (const auto& c : cases) {
        test::WriteFile(path, c.bytes);
        FolderIndex index;
        // Set to "stale" so the check below shows that a corrupt load clears what the index held
        // before.
        index.anchor = "stale";
        std::string error;
        EXPECT_EQ(LoadIndex(path, index, error), IndexLoad::Corrupt) << c.what;
        // A corrupt load must leave both entries and anchor empty, never a partial result.
        EXPECT_TRUE(index.entries.empty() && index.anchor.empty()) << c.what;
        EXPECT_NE(error.find("corrupt"), std::string::npos) << c.what;
    }
    // The sealing helper itself yields a valid index when the content is valid;
    // an index of version 1 (written before files' times were kept) still loads.
    test::WriteFile(path, Reseal(head + item + "a.vcf\n", 1));
    // Version 1 item lines carry no time, so the loaded entry gets an mtimeNs of 0.
    FolderIndex index;
    std::string error;
    EXPECT_EQ(LoadIndex(path, index, error), IndexLoad::Loaded) << error;
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].mtimeNs, 0);
}

}  // namespace
}  // namespace syncml::host

namespace syncml::host {
namespace {

// Random damage never crashes the reader, and whatever it accepts keeps the
// index's rules.
TEST(HostFolderIndex, RandomDamageIsRejectedOrHarmless) {
    const std::string good = FormatIndex(Sample());
    test::TempHome home;
    auto path = home.root() / "random.index";
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential step with unsigned wraparound, so every run applies the
    // same 2000 mutations.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        // One mutation per round: overwrite a byte, truncate to a strictly shorter length, or
        // insert one byte before an existing position.
        switch (next() % 3) {
            case 0: bytes[next() % bytes.size()] = static_cast<char>(next()); break;
            case 1: bytes.resize(next() % bytes.size()); break;
            case 2: bytes.insert(next() % bytes.size(), 1, static_cast<char>(next())); break;
        }
        test::WriteFile(path, bytes);
        FolderIndex index;
        std::string error;
        // A rejection passes. An accepted index must still have positive handles, plain file names
        // and no repeated handle or name.
        if (LoadIndex(path, index, error) != IndexLoad::Loaded) continue;
        std::set<int> handles;
        std::set<std::string> files;
        for (const auto& e : index.entries) {
            EXPECT_GT(e.handle, 0);
            EXPECT_TRUE(IsPlainFileName(e.file)) << e.file;
            EXPECT_TRUE(handles.insert(e.handle).second);
            EXPECT_TRUE(files.insert(e.file).second);
        }
    }
}

}  // namespace
}  // namespace syncml::host
