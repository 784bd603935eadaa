// The phone's misbehaviour switches and its handling of a PC that sends bad messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_script.h"

namespace syncml::sim::test {
namespace {

// The PC's answer to the phone's first message: Status 200 for the phone's header and for its sync
// Alert, plus the PC's own Alert 200 as CmdID 3. The last argument is false, so the message is not
// marked final. The drop test sends it twice, which is fine because that test only looks at
// whether each transfer succeeds.
std::string Reply1() {
    return PcMessage(1, PcStatus(1, 1, 0, "SyncHdr", 200) + PcStatus(2, 1, 1, "Alert", 200) + PcAlert(3, 200), false);
}

// A phone with its faults set before the datastore and the session exist, so they are in place
// from the first transfer. It has one contacts datastore holding item "A" with last anchor "5",
// and a phone-opened session begun. The result of BeginPhoneSession is not checked here.
struct Fixture {
    explicit Fixture(PhoneFaults faults) : phone() {
        phone.Faults() = faults;
        Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
        ds.lastAnchor = "5";
        ds.Store("A");
        phone.BeginPhoneSession("./contacts");
    }
    SimulatedPhone phone;
};

// Five alternating transfers are tried for each drop point k from 1 to 4.
TEST(PhoneFaults, DroppedConnectionFailsTheKthTransferAndEveryLaterOne) {
    // Transfers of a phone-opened session: 1 receive, 2 send, 3 receive, 4 send, ...
    for (int k = 1; k <= 4; ++k) {
        PhoneFaults f;
        f.dropAtTransfer = k;
        Fixture fx(f);
        ScriptedPc pc(fx.phone);
        XmlDocument doc;
        std::vector<bool> results;
        results.push_back(pc.Take(doc));
        results.push_back(pc.Give(Reply1()));
        results.push_back(pc.Take(doc));
        results.push_back(pc.Give(Reply1()));
        results.push_back(pc.Take(doc));
        // Transfer i+1 succeeds only while it comes before the drop. For k = 3, transfers 1 and 2
        // return true and transfers 3 to 5 return false.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(results[i], i + 1 < k) << "k=" << k << " transfer " << i + 1;
        // All five calls are counted as transfers, the failed ones after the drop included.
        EXPECT_EQ(fx.phone.Log().transfers, 5);
    }
}

TEST(PhoneFaults, SilentPhoneTakesMessagesButAnswersNoMore) {
    PhoneFaults f;
    // From the phone's second hand-over on, it stays silent: the second Take fails, but the Gives
    // before and after it still succeed.
    f.silentFromReceive = 2;
    Fixture fx(f);
    ScriptedPc pc(fx.phone);
    XmlDocument doc;
    EXPECT_TRUE(pc.Take(doc));
    EXPECT_TRUE(pc.Give(Reply1()));
    EXPECT_FALSE(pc.Take(doc));
    EXPECT_TRUE(pc.Give(Reply1()));
    // Both messages from the PC were taken, the one given after the phone fell silent included.
    EXPECT_EQ(fx.phone.Log().MessagesFromPc(), 2);
}

TEST(PhoneFaults, GarbageReplacesTheKthMessage) {
    PhoneFaults f;
    // The phone's second message is replaced by the bytes in f.garbage. It is read through the
    // receive callback directly rather than pc.Take, so the bytes come back as they are, without
    // being decoded.
    f.garbageAtMessage = 2;
    Fixture fx(f);
    ScriptedPc pc(fx.phone);
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    ASSERT_TRUE(pc.Give(Reply1()));
    SSyncMLCallBack cb = fx.phone.CallBack();
    unsigned char buf[256];
    // len goes in as the buffer's capacity of 256 bytes and comes back as the message's length, so
    // f.garbage must fit in 256 bytes.
    int len = sizeof buf;
    ASSERT_EQ(cb.m_pReceCallBack(cb.m_pParam, buf, &len, "application/vnd.syncml+wbxml"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(len)), f.garbage);
    EXPECT_EQ(fx.phone.Log().messages.back().bytes, f.garbage);
}

TEST(PhoneFaults, ReceiveRespectsTheAgentsBufferCapacity) {
    Fixture fx(PhoneFaults{});
    ScriptedPc pc(fx.phone);
    XmlDocument doc;
    // A capacity of 10 bytes is far below the size of the phone's first message (compare the XML
    // text in the first-message test), so the receive fails and the phone logs a problem.
    EXPECT_FALSE(pc.Take(doc, 10));
    EXPECT_FALSE(fx.phone.Log().problems.empty());
}

TEST(PhoneFaults, FailingStatusForTheNthPcCommandLeavesItUndone) {
    // The PC's commands: 1 its sync Alert, then 2 the Sync, 3 the Add, 4 the Replace.
    PhoneFaults f;
    // Command 3 is the Add. It gets Status 420 and is not applied, while the Sync and the Replace
    // still get 200.
    f.failCommand = 3;
    f.failCode = 420;
    Fixture fx(f);
    ScriptedPc pc(fx.phone);
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    ASSERT_TRUE(pc.Give(Reply1()));
    ASSERT_TRUE(pc.Take(doc));
    ASSERT_TRUE(pc.Give(PcMessage(2, PcStatus(1, 2, 0, "SyncHdr", 200) +
                                         PcSync(2, PcChange("Add", 3, "t1", "X") + PcChange("Replace", 4, "1", "A2")),
                                     false)));
    ASSERT_TRUE(pc.Take(doc));
    // Statuses come back in command order, header first.
    EXPECT_EQ(StatusList(doc), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Add:3:420", "Replace:4:200"}));
    // The only Add failed, so no item was created that would need mapping, and the message has no
    // Map.
    EXPECT_FALSE(doc.root.Has("SyncBody/Map"));
    const Datastore& ds = *fx.phone.FindDatastore("./contacts");
    // Item "A" sits under uid "1" and was replaced by "A2". The failed Add of "X" left no trace in
    // the store.
    EXPECT_EQ(ds.items, (std::map<std::string, std::string>{{"1", "A2"}}));
    ASSERT_FALSE(fx.phone.Log().statusesSent.empty());
    // The Replace's 200 is the last status sent, so the failed Add's 420 is the second to last.
    EXPECT_EQ(fx.phone.Log().statusesSent[fx.phone.Log().statusesSent.size() - 2].code, 420);
}

TEST(PhoneCallBack, ProgressReportsAreRecordedAndForwarded) {
    Fixture fx(PhoneFaults{});
    int seen = -1;
    // The sink sees each report, so after the two calls it holds the last value, 1.
    fx.phone.SetProgressSink([&seen](const SSyncMLProgress& p) { seen = p.m_nCurrent; });
    SSyncMLCallBack cb = fx.phone.CallBack();
    SSyncMLProgress p{true, 3, -1, -1, 0};
    cb.m_pProgressCallBack(cb.m_pParam, &p);
    p.m_nCurrent = 1;
    cb.m_pProgressCallBack(cb.m_pParam, &p);
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(fx.phone.Log().progress.size(), 2u);
    // The log's first entry keeps the values of the first report, not p's later change of
    // m_nCurrent to 1.
    EXPECT_EQ(fx.phone.Log().progress[0].m_nCurrent, 0);
    EXPECT_EQ(fx.phone.Log().progress[0].m_nReadTotal, 3);
}

TEST(PhoneFaults, AbortIsAskedFromTheKthPollOn) {
    PhoneFaults f;
    // Polls 1 and 2 answer 0 (go on), and every poll from the third on answers 1. All four polls
    // are counted.
    f.abortFromPoll = 3;
    Fixture fx(f);
    SSyncMLCallBack cb = fx.phone.CallBack();
    std::vector<int> polls;
    for (int i = 0; i < 4; ++i) polls.push_back(cb.m_pAbortCallBack(cb.m_pParam));
    EXPECT_EQ(polls, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(fx.phone.Log().abortPolls, 4);
}

TEST(PhoneBadPcInput, UnusableMessagesEndThePhonesPart) {
    const std::string cases[] = {
        "\x02\x9f\x53\x6a\x00\x45\xff\xff",  // no decodable WBXML nor XML
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr></SyncML>",  // no body
        "<SyncML><SyncHdr></SyncHdr><SyncBody></SyncBody></SyncML>",  // no MsgID
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncBody>",  // cut short
    };
    // Each bad input runs once with each codec, on a fresh phone that has already handed over its
    // first message.
    for (Codec codec : {Codec::Xml, Codec::Wbxml}) {
        for (const std::string& bad : cases) {
            Fixture fx(PhoneFaults{});
            fx.phone.Config().codec = codec;
            ScriptedPc pc(fx.phone);
            XmlDocument doc;
            ASSERT_TRUE(pc.Take(doc));
            SSyncMLCallBack cb = fx.phone.CallBack();
            // The send callback accepts the bytes (it returns 1), but the phone then has nothing
            // to hand over, the session stays incomplete, and at least two problems are logged.
            std::string wire = bad;
            // Raw bytes, not encoded: what a broken PC might put on the wire.
            EXPECT_EQ(cb.m_pSendCallBack(cb.m_pParam, reinterpret_cast<unsigned char*>(wire.data()),
                                         static_cast<int>(wire.size()), "application/vnd.syncml+wbxml"), 1);
            EXPECT_FALSE(pc.Take(doc)) << bad;
            EXPECT_FALSE(fx.phone.SessionComplete());
            EXPECT_GE(fx.phone.Log().problems.size(), 2u);
        }
    }
}

TEST(PhoneBadPcInput, RefusedSyncAlertEndsThePhonesPart) {
    Fixture fx(PhoneFaults{});
    ScriptedPc pc(fx.phone);
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    // The PC refuses the phone's header with 401 and sends no status for its Alert, so the phone
    // hands over nothing more.
    ASSERT_TRUE(pc.Give(PcMessage(1, PcStatus(1, 1, 0, "SyncHdr", 401), false)));
    EXPECT_FALSE(pc.Take(doc));
    EXPECT_FALSE(fx.phone.Log().problems.empty());
}

}  // namespace
}  // namespace syncml::sim::test

namespace syncml::sim::test {
namespace {

// Mutated PC messages (bytes flipped, cut, repeated) never crash the phone: it either answers
// or notes a problem and hands nothing over.
TEST(PhoneBadPcInput, MutatedMessagesAreHandledSafely) {
    // A valid final message with every command kind: statuses, an Alert, and a Sync with two Adds,
    // a Replace whose data holds character references, and a Delete with empty data. It is the
    // base that each round mutates.
    const std::string valid = PcMessage(
        1,
        PcStatus(1, 1, 0, "SyncHdr", 200) + PcStatus(2, 1, 1, "Alert", 200) + PcAlert(3, 200) +
            PcSync(4, PcChange("Add", 5, "t1", "abc", true, 6) + PcChange("Add", 6, "t1", "def") +
                          PcChange("Replace", 7, "1", "&lt;x&#65;") + PcChange("Delete", 8, "1", "")),
        true);
    // A fixed seed for a linear congruential step, so every run makes the same mutations. Unsigned
    // arithmetic wraps, and each call returns the 24 bits above the lowest 8.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (Codec codec : {Codec::Xml, Codec::Wbxml}) {
        std::string base;
        // Encoded once per codec. Each of the 600 rounds then edits a fresh copy of these bytes.
        ASSERT_TRUE(EncodeMessage(codec, valid, false, base));
        for (int round = 0; round < 600; ++round) {
            std::string wire = base;
            // One to four edits, stopping early if a cut has emptied the message.
            const int edits = 1 + static_cast<int>(next() % 4);
            for (int e = 0; e < edits && !wire.empty(); ++e) {
                const std::size_t at = next() % wire.size();
                // Case 0 overwrites one byte. Case 1 cuts the message at `at`, which shortens it
                // because `at` < size, and empties it when `at` is 0. Case 2 inserts a copy of up
                // to 63 bytes starting at `at`, and substr stops at the end of the string.
                switch (next() % 3) {
                case 0: wire[at] = static_cast<char>(next() & 0xFF); break;
                case 1: wire.resize(at); break;
                default: wire.insert(at, wire.substr(at, next() % 64)); break;
                }
            }
            PhoneConfig config;
            config.codec = codec;
            // A new phone each round, so state left by one mutated message cannot affect the next
            // round.
            SimulatedPhone phone(config);
            phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Store("A");
            ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
            ScriptedPc pc(phone);
            XmlDocument doc;
            ASSERT_TRUE(pc.Take(doc));
            SSyncMLCallBack cb = phone.CallBack();
            EXPECT_EQ(cb.m_pSendCallBack(cb.m_pParam, reinterpret_cast<unsigned char*>(wire.data()),
                                         static_cast<int>(wire.size()), "application/vnd.syncml+wbxml"), 1);
            // 64 KiB of capacity, so a refusal here cannot come from a full buffer. Either a
            // non-empty message is handed over, or a problem was noted.
            std::vector<unsigned char> buf(1 << 16);
            int len = static_cast<int>(buf.size());
            if (cb.m_pReceCallBack(cb.m_pParam, buf.data(), &len, "application/vnd.syncml+wbxml")) {
                EXPECT_GT(len, 0);
            } else {
                EXPECT_FALSE(phone.Log().problems.empty());
            }
        }
    }
}

}  // namespace
}  // namespace syncml::sim::test
