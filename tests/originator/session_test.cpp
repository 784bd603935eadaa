// Whole PC-opened sessions against the phone simulator: first and incremental
// sessions, slow and two-way decisions, the PC's changes in bounded messages.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "originator_support.h"

namespace fs = std::filesystem;
using namespace syncml::test;
using syncml::sim::Codec;

namespace {

TEST(OriginatorSession, FirstSessionTakesThePhonesItems) {
    TempHome home;
    auto phone = MakePhone();
    auto& ds = *phone->FindDatastore(kPhoneDb);
    ds.Add("BEGIN:VCARD\r\nN:One\r\nEND:VCARD\r\n");
    ds.Add("BEGIN:VCARD\r\nN:Two\r\nEND:VCARD\r\n");
    OriginatorAgent agent;
    SetAddresses(agent);
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncReadPB(), 1) << (phone->Log().problems.empty() ? "" : phone->Log().problems[0]);
    EXPECT_TRUE(phone->SessionComplete());
    EXPECT_TRUE(phone->Log().problems.empty());
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(Contents(stored).size(), 2u);
}

}  // namespace
