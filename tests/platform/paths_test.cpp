/*
 * Path helpers are tested against the environment. AppDataFolder takes XDG_DATA_HOME, falls back
 * to HOME/.local/share, and gives an empty result when neither is usable. TempFolder takes TMPDIR,
 * or else "/tmp/", and always ends in a separator.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace syncml::platform {
namespace {

TEST(Paths, AppDataFolderPrefersXdgDataHome) {
    test::TempHome home;
    EXPECT_EQ(AppDataFolder(), home.data().string());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppDataFolder(), (home.root() / "home" / ".local/share").string());
    // A relative XDG_DATA_HOME is skipped in favour of the HOME fallback.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(AppDataFolder(), (home.root() / "home" / ".local/share").string());
    unsetenv("HOME");
    EXPECT_EQ(AppDataFolder(), "");
}

TEST(Paths, TempFolderEndsWithSeparator) {
    test::TempHome home;
    EXPECT_EQ(TempFolder(), (home.root() / "tmp").string() + "/");
    unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder(), "/tmp/");
}

TEST(Paths, FolderOfPath) {
    // keep says whether the folder keeps its trailing separator: for "/c.dbx" that gives "/" with
    // it and "" without, and a bare file name has no folder at all.
    struct Case { const char* path; bool keep; const char* folder; };
    const Case cases[] = {
        {"/a/b/c.dbx", false, "/a/b"}, {"/a/b/c.dbx", true, "/a/b/"},
        {"c.dbx", false, ""},          {"/c.dbx", false, ""},
        {"/c.dbx", true, "/"},         {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOfPath(c.path, c.keep), c.folder) << c.path << " keep=" << c.keep;
    }
}

TEST(Paths, JoinPathUsesOneSeparatorAndConvertsBackslashes) {
    struct Case { const char* folder; const char* relative; const char* joined; };
    // Backslashes become '/' and the join keeps exactly one separator, so "/data//" plus "/x"
    // gives "/data/x"; an empty folder leaves the relative part unchanged.
    const Case cases[] = {
        {"/data", "Orvelle\\Kestrune\\SyncML\\SyncMLDB_CT.dbx", "/data/Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"},
        {"/data/", "x", "/data/x"},
        {"/data//", "/x", "/data/x"},
        {"/", "x", "/x"},
        {"", "x/y", "x/y"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.relative), c.joined);
}

TEST(Paths, MakeDirCreatesNestedFolders) {
    test::TempHome home;
    const auto nested = home.root() / "a" / "b" / "c";
    EXPECT_TRUE(MakeDir(nested.string()));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // A folder that already exists still counts as success, but a path through a regular file
    // fails.
    EXPECT_TRUE(MakeDir(nested.string()));  // already there
    EXPECT_FALSE(MakeDir(""));
    test::WriteFile(home.root() / "file", "x");
    EXPECT_FALSE(MakeDir((home.root() / "file" / "sub").string()));
}

}  // namespace
}  // namespace syncml::platform
