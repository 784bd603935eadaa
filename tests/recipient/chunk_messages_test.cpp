// The phone's chunked items message by message through the client phase of
// the Recipient and of the generic agent: an object completed across
// messages, another item cutting in, the package ending inside an object or
// with a chunk that announces more, and a wrong Size. The Statuses the PC
// answers and what the store holds afterwards.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"

using namespace syncml::test;

namespace {

template <class Base>
class Opened : public Base {
public:
    using Base::m_pCurDB;
};

struct Message {
    std::string commands;  // Add/Replace commands inside the phone's Sync
    bool final;
};

struct Case {
    const char* name;
    std::vector<Message> messages;
    std::vector<int> codes;                    // the PC's Statuses for the phone's Adds, in order
    std::map<std::string, std::string> store;  // uid -> data afterwards
};

std::string Size(int n) {
    return "<Meta><Size xmlns='syncml:metinf'>" + std::to_string(n) + "</Size></Meta>";
}
std::string Chunk(int cmdID, const std::string& uid, const std::string& data, bool more, int size = -1) {
    return PhoneCommand("Add", cmdID, PhoneItem(uid, data, more), size >= 0 ? Size(size) : "");
}

const Case kCases[] = {
    {"CompletedAcrossMessages",
     {{Chunk(2, "a", "abc", true, 6), false}, {Chunk(2, "a", "def", false), true}},
     {213, 201},
     {{"a", "abcdef"}}},
    {"CompletedWithoutSize",
     {{Chunk(2, "a", "abc", true), false}, {Chunk(2, "a", "de", true), false}, {Chunk(2, "a", "f", false), true}},
     {213, 213, 201},
     {{"a", "abcdef"}}},
    {"WrongSizeStoresNothing",
     {{Chunk(2, "a", "abc", true, 7), false}, {Chunk(2, "a", "def", false) + Chunk(3, "b", "whole", false), true}},
     {213, 424, 201},
     {{"b", "whole"}}},
    {"AnotherItemCutsIn",
     {{Chunk(2, "a", "abc", true, 6), false}, {Chunk(2, "b", "whole", false), true}},
     {213, 201},
     {{"b", "whole"}}},
    {"PackageEndsInsideAnObject",
     {{Chunk(2, "a", "abc", true, 9), false}, {Chunk(2, "b", "whole", false), false}, {"", true}},
     {213, 201},
     {{"b", "whole"}}},
    {"PackageEndsAfterAChunkWithoutItsRest", {{Chunk(2, "a", "abc", true, 9), false}, {"", true}}, {213}, {}},
    // What arrives under the identifier after the package ended is a new item.
    {"NothingGoesOnPastThePackageEnd",
     {{Chunk(2, "a", "abc", true, 6), false}, {"", true}, {Chunk(2, "a", "def", false), true}},
     {213, 201},
     {{"a", "def"}}},
    {"ChunkWithMoreInTheLastMessage",
     {{Chunk(2, "b", "whole", false) + Chunk(3, "a", "abc", true, 9), true}},
     {201, 412},
     {{"b", "whole"}}},
};

template <class A>
void RunMessages(const Case& c) {
    TempHome home;
    Opened<A> agent;
    agent.m_pCurDB = &agent.m_dbPB;
    std::vector<int> codes;
    int msgID = 2;
    for (const Message& m : c.messages) {
        std::string text = PhoneMessage(msgID++, PhoneSync(1, m.commands), m.final);
        CSyncMLEmtSyncML reply;
        bool done = false;
        ASSERT_EQ(agent.ParseSyncMsgClient(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()),
                                           reply, done),
                  1);
        EXPECT_EQ(done, m.final);
        CSyncMLEmtSyncBody* body = reply.GetSyncBody();
        ASSERT_NE(body, nullptr);
        for (int i = 0; i < body->GetCmdCount(); ++i) {
            if (std::string(body->GetCmd(i)->m_pTag) != "Status") continue;
            auto* status = static_cast<CSyncMLEmtStatus*>(body->GetCmd(i));
            if (Text(status->m_pCmd.get()) == "Add") codes.push_back(status->GetDataInt());
        }
    }
    EXPECT_EQ(codes, c.codes);
    std::map<std::string, std::string> held;
    for (const auto& [uid, data] : Contents(agent.m_dbPB)) held[uid] = Strip(data);
    EXPECT_EQ(held, c.store);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);  // nothing half-arrived (state 5) or left pending
}

class ChunkMessages : public ::testing::TestWithParam<Case> {};

TEST_P(ChunkMessages, Recipient) {
    RunMessages<CSyncMLAgent_Recipient>(GetParam());
}
TEST_P(ChunkMessages, GenericAgent) {
    RunMessages<CGenericDS_SyncML_Agent>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sequences, ChunkMessages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
