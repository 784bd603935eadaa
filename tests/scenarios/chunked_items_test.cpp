// The phone's large item in chunks, whole sessions against the phone
// simulator, for the Recipient and the generic agent, as an Add and as a
// Replace: with the right Size, without one, and announcing too much or too
// little. A wrong Size is refused with 424 on the last chunk and nothing of
// the item is stored; no item is ever left half-arrived in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "phone_sim.h"
#include "scenario_support.h"
#include "support/phone_link.h"
#include "syncml/agent_profiles.h"

namespace syncml::scenario {
namespace {

template <class Base>
class Opened : public Base {
public:
    using Base::m_strLastAnchor;
};

enum class Kind { Recipient, Generic };

struct Case {
    const char* name;
    Kind kind;
    bool replace;      // the phone changes a known item (else it adds one)
    long long skew;    // announced Size minus the real length (the simulator's fault switch)
    bool withoutSize;  // the first chunk announces no Size
    bool accepted;
};

constexpr long long kNoSize = -1000000;  // a skew that leaves the Size out

const Case kCases[] = {
    {"RecipientAddRightSize", Kind::Recipient, false, 0, false, true},
    {"RecipientAddWithoutSize", Kind::Recipient, false, 0, true, true},
    {"RecipientAddSizeTooLarge", Kind::Recipient, false, 5, false, false},
    {"RecipientAddSizeTooSmall", Kind::Recipient, false, -5, false, false},
    {"RecipientReplaceRightSize", Kind::Recipient, true, 0, false, true},
    {"RecipientReplaceWithoutSize", Kind::Recipient, true, 0, true, true},
    {"RecipientReplaceSizeTooLarge", Kind::Recipient, true, 1, false, false},
    {"RecipientReplaceSizeTooSmall", Kind::Recipient, true, -1, false, false},
    {"GenericAddRightSize", Kind::Generic, false, 0, false, true},
    {"GenericAddWithoutSize", Kind::Generic, false, 0, true, true},
    {"GenericAddSizeTooLarge", Kind::Generic, false, 1, false, false},
    {"GenericAddSizeTooSmall", Kind::Generic, false, -1, false, false},
    {"GenericReplaceRightSize", Kind::Generic, true, 0, false, true},
    {"GenericReplaceWithoutSize", Kind::Generic, true, 0, true, true},
    {"GenericReplaceSizeTooLarge", Kind::Generic, true, 5, false, false},
    {"GenericReplaceSizeTooSmall", Kind::Generic, true, -5, false, false},
};

class ChunkedItems : public ::testing::TestWithParam<Case> {
protected:
    test::TempHome home;
    sim::SimulatedPhone phone;
    sim::Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    CSyncMLDB_CT pc;  // the PC's store between sessions, as a host keeps it

    // One session of a new agent of the case's kind on the PC's store; the
    // store takes the result of a good session only.
    int Session() {
        if (GetParam().kind == Kind::Generic) {
            Opened<CGenericDS_SyncML_Agent> agent;
            return Run(agent);
        }
        Opened<CSyncMLAgent_Recipient> agent;
        return Run(agent);
    }
    template <class A>
    int Run(A& agent) {
        agent.m_dbPB = pc;
        agent.m_strLastAnchor = pc.GetLastAnchor();
        EXPECT_TRUE(test::Attach(agent, phone));
        EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
        const int ok = agent.SyncWritePB();
        if (ok == 1) pc = agent.m_dbPB;
        return ok;
    }
    // The codes of the PC's Statuses for the phone's `cmd` of `uid`, in order.
    std::vector<int> StatusesFor(const std::string& cmd, const std::string& uid) const {
        std::vector<int> codes;
        for (const auto& s : phone.Log().statusesReceived) {
            if (s.cmd == cmd && (s.sourceRef == uid || s.targetRef == uid)) codes.push_back(s.code);
        }
        return codes;
    }
};

TEST_P(ChunkedItems, WholeObjectStoredOnlyWhenItsSizeHolds) {
    const Case& c = GetParam();
    const std::string seed = Card("Seed");
    const std::string seedUid = ds.Add(seed);
    ASSERT_EQ(Session(), 1);
    ASSERT_EQ(Items(pc).count(seedUid), 1u);

    const std::string big = Card("Big", 5000);
    phone.Config().chunkSize = 1000;
    phone.Faults().sizeSkew = c.withoutSize ? kNoSize : c.skew;
    std::string uid = seedUid;
    if (c.replace)
        ASSERT_TRUE(ds.Replace(seedUid, big));
    else
        uid = ds.Add(big);
    ASSERT_EQ(Session(), 1);

    // The chunks went out as the simulator cut them, the first with a Size
    // unless it was left out.
    int sized = 0;
    for (const auto& m : phone.Log().messages) {
        if (m.fromPhone && m.xml.find("<MoreData") != std::string::npos)
            sized += m.xml.find("<Size") != std::string::npos;
    }
    EXPECT_EQ(sized, c.withoutSize ? 0 : 1);

    const char* cmd = c.replace ? "Replace" : "Add";
    const std::vector<int> codes = StatusesFor(cmd, uid);
    ASSERT_EQ(codes.size(), 5u) << ::testing::PrintToString(codes);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 213), 4);
    const int done = c.replace && c.kind == Kind::Generic ? 200 : 201;
    EXPECT_EQ(codes.back(), c.accepted ? done : 424);

    const auto items = Items(pc);
    for (const auto& [id, item] : items) EXPECT_NE(item.state, SYNCML_CT_ITEM_MORE_DATA) << id;
    if (c.accepted) {
        ASSERT_EQ(items.count(uid), 1u);
        EXPECT_EQ(items.at(uid).data, big);
        EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    } else if (c.replace) {
        ASSERT_EQ(items.count(uid), 1u);
        EXPECT_EQ(items.at(uid).data, seed);  // the PC keeps the version it had
    } else {
        EXPECT_EQ(items.count(uid), 0u);
    }
    EXPECT_EQ(items.size(), c.replace || !c.accepted ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ChunkedItems, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace syncml::scenario
