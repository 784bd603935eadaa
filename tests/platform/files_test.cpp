/*
 * File helpers are tested on real files under a temporary root. Copying replaces the target's
 * whole content byte for byte, ReplaceFile moves the source onto the target, and deleting a
 * missing file still reports success.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace syncml::platform {
namespace {

TEST(Files, ExistsCopyDeleteReplace) {
    test::TempHome home;
    const std::string a = (home.root() / "a").string();
    const std::string b = (home.root() / "b").string();
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(CopyFileOverwrite(a, b));  // no source

    test::WriteFile(a, std::string("one\0two", 7));
    // The longer old target shows that the copy leaves none of the old bytes behind.
    test::WriteFile(b, "old and longer content");
    ASSERT_TRUE(CopyFileOverwrite(a, b));
    EXPECT_EQ(test::ReadFile(b), std::string("one\0two", 7));

    test::WriteFile(a, "new");
    ASSERT_TRUE(ReplaceFile(a, b));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(test::ReadFile(b), "new");

    EXPECT_TRUE(DeleteFileIfExists(b));
    EXPECT_FALSE(FileExists(b));
    EXPECT_TRUE(DeleteFileIfExists(b));  // missing is no error
}

}  // namespace
}  // namespace syncml::platform
