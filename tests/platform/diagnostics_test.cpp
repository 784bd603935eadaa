/*
 * Diagnostics paths come from a per-user state folder: XDG_STATE_HOME, or else HOME/.local/state,
 * with "syncml" appended. The marker file, the dump folder (ending in a separator) and the files
 * in it all sit under that folder. Logging is on only while the marker exists, and this is checked
 * again on each call.
 */
#include "platform/diagnostics.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace syncml::platform {
namespace {

TEST(Diagnostics, PathsArePerUser) {
    test::TempHome home;
    const auto base = home.state() / "syncml";
    EXPECT_EQ(DiagnosticsMarkerPath(), (base / "PleaseLogSyncML.txt").string());
    EXPECT_EQ(DiagnosticsFolder(), (base / "SyncML").string() + "/");
    EXPECT_EQ(DiagnosticsFile("Agent.log"), (base / "SyncML" / "Agent.log").string());

    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(StateFolder(), (home.root() / "home" / ".local/state/syncml").string());
    // With neither variable set no folder can be formed, so the derived paths are empty and
    // diagnostics report off.
    unsetenv("HOME");
    EXPECT_EQ(StateFolder(), "");
    EXPECT_EQ(DiagnosticsFile("Agent.log"), "");
    EXPECT_FALSE(IsDiagnosticsOn());
}

TEST(Diagnostics, SwitchFollowsTheMarkerFileOnEveryCall) {
    test::TempHome home;
    EXPECT_FALSE(IsDiagnosticsOn());
    // The marker's folder has to exist before the marker can be written.
    std::filesystem::create_directories(home.state() / "syncml");
    test::WriteFile(DiagnosticsMarkerPath(), "");
    EXPECT_TRUE(IsDiagnosticsOn());
    std::filesystem::remove(DiagnosticsMarkerPath());
    EXPECT_FALSE(IsDiagnosticsOn());
}

}  // namespace
}  // namespace syncml::platform
