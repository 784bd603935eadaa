// The fake host that most session tests and the fuzz targets stand on: where
// a receive takes its message from, what it does with one that does not fit,
// and that each fault strikes the call it names and no other.
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace syncml::test {
namespace {

// Calls the host's callbacks as an agent would.
struct Agent {
    SSyncMLCallBack cb;
    int Send(const std::string& bytes, const char* type = "t") {
        std::string copy = bytes;
        return cb.m_pSendCallBack(cb.m_pParam, reinterpret_cast<unsigned char*>(copy.data()),
                                  static_cast<int>(copy.size()), type);
    }
    // The received text, or "<failed>"; `capacity` is the agent's buffer.
    std::string Receive(int capacity = 64) {
        std::vector<unsigned char> buf(static_cast<std::size_t>(capacity));
        int len = capacity;
        if (!cb.m_pReceCallBack(cb.m_pParam, buf.data(), &len, "t")) return "<failed>";
        return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(len));
    }
    int Abort() { return cb.m_pAbortCallBack(cb.m_pParam); }
};

TEST(FakeHost, ReceivesTakeTheQueueThenTheReplyThenTheHostBehind) {
    FakeHost phone;  // the host behind: answers from its own queue
    phone.incoming = {"behind"};
    FakeHost host;
    host.incoming = {"", "queued"};
    int replies = 0;
    host.reply = [&]() -> std::optional<std::string> {
        if (replies++ == 0) return "replied";
        return std::nullopt;
    };
    host.behind = phone.CallBack();
    Agent agent{host.CallBack()};
    for (const char* expected : {"", "queued", "replied", "behind", "<failed>"}) EXPECT_EQ(agent.Receive(), expected);
    EXPECT_EQ(host.receives, 5);
    EXPECT_EQ(host.receivedBytes, 6u + 7u + 6u);

    // Sends, progress and abort polls reach the host behind as well.
    EXPECT_EQ(agent.Send("to the phone", "type/x"), 1);
    EXPECT_EQ(phone.sent, std::vector<std::string>{"to the phone"});
    EXPECT_EQ(host.sentTypes, std::vector<std::string>{"type/x"});
    phone.abortFromPoll = 1;
    EXPECT_EQ(agent.Abort(), 1);
    EXPECT_EQ(phone.polls, 1);
}

TEST(FakeHost, AMessageLargerThanTheBufferFailsUnlessAlteredThenItIsCut) {
    FakeHost host;
    host.incoming = {std::string(9, 'x'), std::string(9, 'y')};
    Agent agent{host.CallBack()};
    EXPECT_EQ(agent.Receive(8), "<failed>");
    EXPECT_EQ(host.incoming.size(), 1u);  // the message was taken all the same
    host.alter = [](int index, std::string& message) { message += std::to_string(index); };
    EXPECT_EQ(agent.Receive(8), std::string(8, 'y'));
}

TEST(FakeHost, EachFaultStrikesTheCallItNames) {
    FakeHost phone;
    phone.incoming = {"one", "two", "three"};
    FakeHost host;
    host.behind = phone.CallBack();
    host.failSendAt = 1;
    host.loseReceiveAt = 1;
    host.abortAfterSends = 3;
    host.reportExtra = 2;
    std::vector<int> transfers;
    host.beforeTransfer = [&](int transfer) { transfers.push_back(transfer); };
    Agent agent{host.CallBack()};

    EXPECT_EQ(agent.Send("a"), 1);
    EXPECT_EQ(agent.Send("b"), 0);  // recorded, never delivered
    EXPECT_EQ(agent.Send("c"), 1);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(phone.sent, (std::vector<std::string>{"a", "c"}));

    EXPECT_EQ(agent.Receive(), std::string("one\0\0", 5));  // two bytes more claimed than given
    EXPECT_EQ(agent.Receive(), "<failed>");                  // "two" is lost on its way
    EXPECT_EQ(agent.Receive().substr(0, 5), "three");
    EXPECT_TRUE(phone.incoming.empty());
    EXPECT_EQ(transfers, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(agent.Abort(), 1);  // three sends happened
    host.sendResult = 0;
    EXPECT_EQ(agent.Send("d"), 0);  // a host that refuses every message
}

}  // namespace
}  // namespace syncml::test
