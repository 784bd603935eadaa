// File names made from phone identifiers stay inside the datastore folder.
#include "core/folders/safe_name.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace syncml::host {
namespace {

// Each stem must match and also pass IsPlainFileName. As the cases show, slashes, backslashes,
// dots, control bytes and each byte of a UTF-8 character become '_'. Empty or dot-only names
// become "item", and the length is cut to 64.
TEST(HostSafeName, StemFromUid) {
    struct Case {
        std::string uid;
        std::string stem;
    } cases[] = {
        {"12345", "12345"},
        {"abc-DEF_9", "abc-DEF_9"},
        {"../../etc/passwd", "______etc_passwd"},
        {"/etc/passwd", "_etc_passwd"},
        {"..", "item"},
        {".", "item"},
        {"", "item"},
        {"a/b\\c", "a_b_c"},
        {".hidden", "_hidden"},
        {std::string("x\0y", 3), "x_y"},
        {"line\nbreak", "line_break"},
        {"caf\xc3\xa9", "caf__"},
        {std::string(300, 'a'), std::string(64, 'a')},
    };
    for (const auto& c : cases) {
        std::string stem = SafeStem(c.uid);
        EXPECT_EQ(stem, c.stem) << c.uid;
        EXPECT_TRUE(IsPlainFileName(stem)) << c.uid;
    }
}

// A leading dot, a slash, control bytes or NUL make a name not plain, as does a length over 255;
// spaces and '%' are allowed.
TEST(HostSafeName, PlainFileNames) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"a.vcf", true},       {"with space.ics", true}, {"100%.txt", true},  {"", false},
        {".", false},          {"..", false},            {".index", false},   {"a/b", false},
        {"/abs", false},       {"tab\there", false},     {"nl\n", false},     {std::string("z\0", 2), false},
        {std::string(255, 'n'), true}, {std::string(256, 'n'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(HostSafeName, NewNamesAvoidExistingAndTakenFiles) {
    test::TempHome home;
    auto folder = home.root() / "contacts";
    std::filesystem::create_directories(folder);
    test::WriteFile(folder / "u1.vcf", "old");
    std::unordered_set<std::string> taken = {"u1-2.vcf"};

    // u1.vcf exists on disk and u1-2.vcf is in taken, so the first free number is 3. Each returned
    // name is added to taken, hence u1-4 next.
    EXPECT_EQ(NewFileName(folder, "u1", ".vcf", taken), "u1-3.vcf");
    EXPECT_EQ(NewFileName(folder, "u1", ".vcf", taken), "u1-4.vcf");
    // A stem with no clash keeps its bare name.
    EXPECT_EQ(NewFileName(folder, "u2", ".vcf", taken), "u2.vcf");
    EXPECT_TRUE(taken.count("u2.vcf"));
    // A dangling symbolic link counts as taken: writing through it could leave the folder.
    std::filesystem::create_symlink("/nonexistent/target", folder / "u3.vcf");
    EXPECT_EQ(NewFileName(folder, "u3", ".vcf", taken), "u3-2.vcf");
    // Choosing names never touches existing files.
    EXPECT_EQ(test::ReadFile(folder / "u1.vcf"), "old");
}

}  // namespace
}  // namespace syncml::host
