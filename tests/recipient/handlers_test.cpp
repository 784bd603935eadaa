// The command handlers: statuses (ids, references, codes), store effects and
// the limits taken from the phone's Sync.
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

using namespace syncml::test;

namespace {

// Each test gets a temporary home, a fresh agent whose current store is the phonebook store, and
// an empty reply body that the handlers append their Statuses and other commands to.
class Handlers : public ::testing::Test {
protected:
    TempHome home;
    RecipientAgent agent;
    std::unique_ptr<CSyncMLEmtSyncML> in;
    CSyncMLEmtSyncBody reply;

    void SetUp() override {
        // Handlers work on m_pCurDB, so it must point at a store before any handler runs. Message
        // id 3 matches the id that Command passes to PhoneMessage, and 5 is the first CmdID the
        // reply's Statuses are expected to carry.
        agent.m_pCurDB = &agent.m_dbPB;
        agent.m_nMsgID = 3;
        agent.m_nCmdID = 5;
    }
    // The first command of a phone body holding the given commands.
    CSyncMLEmt* Command(const std::string& commands) {
        in = ParseSent(PhoneMessage(3, commands, false));
        EXPECT_TRUE(in && in->GetSyncBody()->GetCmdCount() > 0);
        return in ? in->GetSyncBody()->GetCmd(0) : nullptr;
    }
    // Only Status elements are collected, in reply order, by comparing each command's tag. Other
    // commands such as Results are skipped, so an index here can differ from the same command's
    // index in reply.GetCmd.
    std::vector<CSyncMLEmtStatus*> Statuses() {
        std::vector<CSyncMLEmtStatus*> out;
        for (int i = 0; i < reply.GetCmdCount(); ++i) {
            if (std::string(reply.GetCmd(i)->m_pTag) == "Status") out.push_back(static_cast<CSyncMLEmtStatus*>(reply.GetCmd(i)));
        }
        return out;
    }
    // A placeholder for the Sync handler: Add etc. sit directly in the body only inside a Sync.
    CSyncMLEmt* Inner(const std::string& command) {
        // The command is wrapped in a Sync with CmdID 1 and parsed, and the Sync's first inner
        // command is returned. If parsing gave nothing, the result is nullptr.
        auto* sync = static_cast<CSyncMLEmtSync*>(Command(PhoneSync(1, command)));
        return sync ? sync->GetCmd(0) : nullptr;
    }
};

// One Add (CmdID 9) with three items. Each item gets its own Status: CmdIDs 5, 6 and 7 come from
// m_nCmdID, each refers back to message 3 and command 9, carries the item's uid as SourceRef and
// gives 201.
TEST_F(Handlers, AddAnswersEachItemWithConsecutiveIdsAndCompletesIt) {
    CSyncMLEmt* add = Inner(PhoneCommand("Add", 9, PhoneItem("a", "1") + PhoneItem("b", "2") + PhoneItem("c", "3")));
    ASSERT_EQ(agent._ParseAddEmt(add, &reply, true), 1);
    const auto st = Statuses();
    ASSERT_EQ(st.size(), 3u);
    const char* uids[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(st[i]->m_pCmdID.get()), std::to_string(5 + i));
        EXPECT_EQ(Text(st[i]->m_pMsgRef.get()), "3");
        EXPECT_EQ(Text(st[i]->m_pCmdRef.get()), "9");
        EXPECT_EQ(Text(st[i]->m_pCmd.get()), "Add");
        EXPECT_EQ(Text(st[i]->m_pSourceRef.get()), uids[i]);
        EXPECT_EQ(st[i]->GetDataInt(), 201);
    }
    // The counter started at 5 and was used once per Status: 5 + 3 = 8.
    EXPECT_EQ(agent.m_nCmdID, 8);
    const auto items = Contents(agent.m_dbPB);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);  // all completed: state 1
}

// The first Add marks its item with PhoneItem's third argument set to true and is answered 213,
// with nothing completed. The second Add, for the same uid without the flag, ends it with 201, and
// the store then holds one item whose data is the two pieces joined in order.
TEST_F(Handlers, ChunkedAddWaitsForItsLastChunk) {
    ASSERT_EQ(agent._ParseAddEmt(Inner(PhoneCommand("Add", 2, PhoneItem("big", "first-", true))), &reply, true), 1);
    EXPECT_EQ(Statuses().back()->GetDataInt(), 213);
    EXPECT_EQ(agent.m_dbPB.Save(), 0);  // nothing completed yet (and no anchor)
    ASSERT_EQ(agent._ParseAddEmt(Inner(PhoneCommand("Add", 3, PhoneItem("big", "second"))), &reply, true), 1);
    EXPECT_EQ(Statuses().back()->GetDataInt(), 201);
    const auto items = Contents(agent.m_dbPB);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Strip(items.at("big")), "first-second");
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
}

// Seed leaves k in the store with anchor "1". Replacing k overwrites its data, and replacing the
// unknown u creates it. Both are answered 201, and neither leaves a pending change.
TEST_F(Handlers, ReplaceModifiesKnownItemsAndAddsUnknownOnes) {
    Seed(agent.m_dbPB, {{"k", "old"}}, "1");
    ASSERT_EQ(agent._ParseReplaceEmt(Inner(PhoneCommand("Replace", 4, PhoneItem("k", "new") + PhoneItem("u", "fresh"))),
                                     &reply, true),
              1);
    const auto st = Statuses();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0]->GetDataInt(), 201);
    EXPECT_EQ(st[1]->GetDataInt(), 201);
    const auto items = Contents(agent.m_dbPB);
    EXPECT_EQ(Strip(items.at("k")), "new");
    EXPECT_EQ(Strip(items.at("u")), "fresh");
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
}

// Data marked b64 (on the command or on the item) is stored as the bytes it stands for; data
// that is no base64 is refused with 400 and stored nowhere.
TEST_F(Handlers, B64ItemsAreStoredDecoded) {
    Seed(agent.m_dbPB, {{"k", "old"}}, "1");
    const std::string card = "QkVHSU46VkNBUkQNCk46PGI+Jl1dPg0KRU5EOlZDQVJEDQo=";  // "BEGIN:VCARD\r\nN:<b>&]]>..."
    // A Format in the command's Meta applies to each item of that command, whereas itemB64 puts
    // the Format in one item's own Meta.
    const std::string b64 = "<Meta><Format xmlns='syncml:metinf'>b64</Format></Meta>";
    const std::string itemB64 = "<Item><Source><LocURI>i</LocURI></Source><Meta><Format>b64</Format></Meta><Data>" +
                                card + "</Data></Item>";
    // First Add, with b64 on the command: "a" holds valid base64 and gets 201, while "bad" holds
    // characters outside the base64 alphabet and gets 400. Second Add: "i" gets 201 through its
    // item-level Format, and "plain" gets 201 with no Format. The Replace also gets 201.
    ASSERT_EQ(agent._ParseAddEmt(Inner(PhoneCommand("Add", 2, PhoneItem("a", card) + PhoneItem("bad", "QU<>"), b64)),
                                 &reply, true), 1);
    ASSERT_EQ(agent._ParseAddEmt(Inner(PhoneCommand("Add", 3, itemB64 + PhoneItem("plain", card))), &reply, true), 1);
    ASSERT_EQ(agent._ParseReplaceEmt(Inner(PhoneCommand("Replace", 4, PhoneItem("k", "w6k="), b64)), &reply, true), 1);
    std::vector<int> codes;
    for (CSyncMLEmtStatus* status : Statuses()) codes.push_back(status->GetDataInt());
    // The codes follow the order in which the items were handled across the three calls: a, bad,
    // i, plain, k.
    EXPECT_EQ(codes, (std::vector<int>{201, 400, 201, 201, 201}));
    const auto items = Contents(agent.m_dbPB);
    const std::string decoded = "BEGIN:VCARD\r\nN:<b>&]]>\r\nEND:VCARD\r\n";
    EXPECT_EQ(Strip(items.at("a")), decoded);
    EXPECT_EQ(Strip(items.at("i")), decoded);
    EXPECT_EQ(Strip(items.at("plain")), card);  // no Format: as it came
    // The Replace's b64 data is stored as the two bytes this expectation lists, not as its base64
    // text.
    EXPECT_EQ(Strip(items.at("k")), "\xC3\xA9");
    // The refused item leaves no entry at all, not even an empty one.
    EXPECT_EQ(items.count("bad"), 0u);
}

TEST_F(Handlers, ReplaceOfUnknownItemWithoutDataFails) {
    // An item with a Source but no Data, for a uid the store does not have, cannot be created as a
    // new item.
    CSyncMLEmt* replace = Inner(PhoneCommand("Replace", 4, "<Item><Source><LocURI>nobody</LocURI></Source></Item>"));
    EXPECT_EQ(agent._ParseReplaceEmt(replace, &reply, true), 0);
    EXPECT_EQ(Statuses().size(), 1u);  // the status already added stays
}

// Delete answers 200 both for k, which is stored, and for ghost, which is not. Only k is removed,
// and m stays.
TEST_F(Handlers, DeleteAnswers200ForKnownAndUnknownItems) {
    Seed(agent.m_dbPB, {{"k", "x"}, {"m", "y"}}, "1");
    CSyncMLEmt* del = Inner(PhoneCommand("Delete", 6,
                                         "<Item><Source><LocURI>k</LocURI></Source></Item>"
                                         "<Item><Source><LocURI>ghost</LocURI></Source></Item>"));
    ASSERT_EQ(agent._ParseDelEmt(del, &reply, true), 1);
    const auto st = Statuses();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0]->GetDataInt(), 200);
    EXPECT_EQ(st[1]->GetDataInt(), 200);
    EXPECT_EQ(Text(st[1]->m_pSourceRef.get()), "ghost");
    const auto items = Contents(agent.m_dbPB);
    EXPECT_EQ(items.count("k"), 0u);
    EXPECT_EQ(items.count("m"), 1u);
}

// One case holds the message size and the host object limit before the Sync, whether the host
// fixed the limit, the Sync's Meta text, and the m_nMaxObjSize expected afterwards.
struct ObjSizeCase {
    const char* name;
    int maxMsg;
    int maxObj;
    bool userObj;
    std::string meta;
    int expected;
};

class SyncObjectSize : public Handlers, public ::testing::WithParamInterface<ObjSizeCase> {};

TEST_P(SyncObjectSize, TakesThePhonesLimitWithinTheMessageSize) {
    const ObjSizeCase& c = GetParam();
    agent.m_nMaxMsgSize = c.maxMsg;
    agent.m_nMaxObjSize = c.maxObj;
    agent.m_bUserMaxObjSize = c.userObj;
    // The Sync carries only a CmdID and the case's Meta, with no inner commands, so only the limit
    // logic is exercised.
    const std::string sync = "<Sync><CmdID>2</CmdID>" + c.meta + "</Sync>";
    ASSERT_EQ(agent._ParseSyncEmt(Command(sync), &reply, true), 1);
    EXPECT_EQ(agent.m_nMaxObjSize, c.expected);
}

// The expected values follow two thirds of the message size, with the fraction dropped. An
// announced 100000 is lowered to 6666 for a 10000 message, while 4000 fits and is kept. No value,
// 0 or -5 leave the two-thirds value (9000 gives 6000). A host-fixed 3000 with the user flag set
// wins over the phone's 4000.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncObjectSize,
    ::testing::Values(
        ObjSizeCase{"LargerThanMessage", 10000, -1, false,
                    "<Meta><MaxObjSize xmlns=\"syncml:metinf\">100000</MaxObjSize></Meta>", 6666},
        ObjSizeCase{"WithinMessage", 10000, -1, false, "<Meta><MaxObjSize xmlns=\"syncml:metinf\">4000</MaxObjSize></Meta>",
                    4000},
        ObjSizeCase{"NoneAnnounced", 9000, -1, false, "", 6000},
        ObjSizeCase{"ZeroIgnored", 10000, -1, false, "<Meta><MaxObjSize xmlns=\"syncml:metinf\">0</MaxObjSize></Meta>",
                    6666},
        ObjSizeCase{"NegativeIgnored", 10000, -1, false,
                    "<Meta><MaxObjSize xmlns=\"syncml:metinf\">-5</MaxObjSize></Meta>", 6666},
        ObjSizeCase{"HostFixedIt", 10000, 3000, true,
                    "<Meta><MaxObjSize xmlns=\"syncml:metinf\">4000</MaxObjSize></Meta>", 3000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handlers, SyncAnswersItselfThenItsCommandsAndReportsProgress) {
    // The Sync's last argument, 2, is the number m_nReadTotal is expected to take. The Sync's own
    // Status comes first, with the store URIs as refs, followed by one Status for each inner Add
    // and Delete.
    const std::string sync = PhoneSync(2, PhoneCommand("Add", 3, PhoneItem("a", "1")) +
                                              PhoneCommand("Delete", 4, "<Item><Source><LocURI>z</LocURI></Source></Item>"),
                                          2);
    ASSERT_EQ(agent._ParseSyncEmt(Command(sync), &reply, true), 1);
    const auto st = Statuses();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(Text(st[0]->m_pCmd.get()), "Sync");
    EXPECT_EQ(Text(st[0]->m_pTargetRef.get()), "./pcdb");
    EXPECT_EQ(Text(st[0]->m_pSourceRef.get()), "./contacts");
    EXPECT_EQ(agent.m_progress.m_nReadTotal, 2);
    EXPECT_EQ(agent.m_progress.m_nCurrent, 1);  // two items counted: -1 -> 1
}

// A Get for ./devinf11 is answered with a 200 Status and then a Results, built from the content
// type, version and server store set just before.
TEST_F(Handlers, GetOfDeviceInformationAddsResults) {
    agent.m_strCTType = "text/x-vcard";
    agent.m_strVerCT = "2.1";
    agent.SetServerDB("./pcdb", "PC");
    CSyncMLEmt* get = Command("<Get><CmdID>7</CmdID><Item><Target><LocURI>./devinf11</LocURI></Target></Item></Get>");
    ASSERT_EQ(agent._ParseGetEmt(get, &reply, true), 1);
    ASSERT_EQ(reply.GetCmdCount(), 2);
    EXPECT_EQ(Statuses()[0]->GetDataInt(), 200);
    EXPECT_EQ(Text(Statuses()[0]->m_pTargetRef.get()), "./devinf11");
    ASSERT_EQ(std::string(reply.GetCmd(1)->m_pTag), "Results");
    auto* results = static_cast<CSyncMLEmtResults*>(reply.GetCmd(1));
    EXPECT_EQ(Text(results->m_pCmdRef.get()), "7");
    // The Status took CmdID 5, so the Results follows with 6 while still referring to the Get's
    // CmdID 7.
    EXPECT_EQ(Text(results->m_pCmdID.get()), "6");
    ASSERT_TRUE(results->m_pItem && results->m_pItem->m_pData);
    EXPECT_NE(Text(results->m_pItem->m_pData.get()).find("<DevInf"), std::string::npos);
}

// A Get aimed at a target other than the device information makes the handler return 0. A Get with
// no Item returns 1. Each adds one Status, two in all.
TEST_F(Handlers, GetOfAnotherTargetFailsAndGetWithoutTargetIsAnswered) {
    EXPECT_EQ(agent._ParseGetEmt(Command("<Get><CmdID>7</CmdID><Item><Target><LocURI>./cal</LocURI></Target></Item></Get>"),
                                 &reply, true),
              0);
    EXPECT_EQ(agent._ParseGetEmt(Command("<Get><CmdID>8</CmdID></Get>"), &reply, true), 1);
    EXPECT_EQ(Statuses().size(), 2u);
}

TEST_F(Handlers, MapReplacesTemporaryUidsUnlessOnlyAcknowledged) {
    const CxString temp = "tmp1";
    // The PC item is added under the temporary uid tmp1, which is the uid the phone's MapItem will
    // name as its Target.
    const int handle = agent.m_dbPB.AddItem("pc item", 7, &temp);
    ASSERT_NE(handle, -1);
    const std::string map =
        "<Map><CmdID>4</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>"
        "<MapItem><Target><LocURI>tmp1</LocURI></Target><Source><LocURI>phone-7</LocURI></Source></MapItem></Map>";
    // With the third argument true the Map is only answered, and tmp1 stays. The second call
    // passes false, and tmp1 is replaced by the phone's uid phone-7, leaving no pending change.
    ASSERT_EQ(agent._ParseMapEmt(Command(map), &reply, true, true), 1);
    EXPECT_EQ(Contents(agent.m_dbPB).count("tmp1"), 1u);
    ASSERT_EQ(agent._ParseMapEmt(Command(map), &reply, false, true), 1);
    EXPECT_EQ(Contents(agent.m_dbPB).count("phone-7"), 1u);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
    // Every Status given for the Map has 200 and the PC store's URI as TargetRef.
    for (CSyncMLEmtStatus* st : Statuses()) {
        EXPECT_EQ(st->GetDataInt(), 200);
        EXPECT_EQ(Text(st->m_pTargetRef.get()), "./pcdb");
    }
}

TEST_F(Handlers, AlertPutAndResultsAreAnsweredWithTheirReferences) {
    // The last argument false is passed to all three handlers. Alert, Put and Results each still
    // get a Status with their refs: the Alert's store URIs, the Put's device-information source,
    // and the Results' command name.
    ASSERT_EQ(agent._ParseAlertEmt(Command(SyncAlert(2, 200, "a", "b")), &reply, false), 1);
    ASSERT_EQ(agent._ParsePutEmt(Command("<Put><CmdID>3</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source></Item></Put>"),
                                 &reply, false),
              1);
    ASSERT_EQ(agent._ParseResultsEmt(
                  Command("<Results><CmdID>4</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source></Item></Results>"),
                  &reply, false),
              1);
    const auto st = Statuses();
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(Text(st[0]->m_pTargetRef.get()), "./pcdb");
    EXPECT_EQ(Text(st[0]->m_pSourceRef.get()), "./contacts");
    EXPECT_EQ(Text(st[1]->m_pSourceRef.get()), "./devinf11");
    EXPECT_EQ(Text(st[2]->m_pCmd.get()), "Results");
    // Without the advance flag every status reuses the same id.
    for (CSyncMLEmtStatus* s : st) EXPECT_EQ(Text(s->m_pCmdID.get()), "5");
    // None of the three calls advanced the counter, so it is still the fixture's 5.
    EXPECT_EQ(agent.m_nCmdID, 5);
}

}  // namespace
