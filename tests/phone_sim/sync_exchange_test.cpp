// The phone through a whole session against a scripted PC: its Sync package, its answers to
// the PC's changes (statuses, items, Map), chunked items both ways, size-bounded messages and
// anchors across two sessions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_script.h"

namespace syncml::sim::test {
namespace {

// Takes the phone's first message and answers it as the PC; returns the phone's first Sync message.
XmlDocument Open(SimulatedPhone& phone, ScriptedPc& pc, int alertStatus = 200, int pcAlert = 200,
                 const std::string& extraHeader = {}) {
    // The PC answers the phone's opening message with statuses for its header (CmdRef 0) and its
    // Alert (CmdRef 1, code alertStatus) plus its own Alert as command 3, without Final; the
    // phone's reply to that is its first Sync message.
    XmlDocument first, sync;
    EXPECT_TRUE(pc.Take(first));
    EXPECT_TRUE(pc.Give(PcMessage(1, PcStatus(1, 1, 0, "SyncHdr", 200) + PcStatus(2, 1, 1, "Alert", alertStatus) +
                                         PcAlert(3, pcAlert), false, extraHeader)));
    EXPECT_TRUE(pc.Take(sync));
    (void)phone;
    return sync;
}

// The PC's answer to a phone message: a status for the header and for every command in it
// (Add 201, Replace 200, Delete 200, a chunk with more to come 213), plus Alert 222 unless
// the phone's message was final.
std::string AnswerAll(const XmlDocument& phoneMsg, int pcMsgId, bool final = false) {
    // MsgRef and each CmdRef come from the phone's own numbers, falling back to 0 when an element
    // is missing.
    const int msgRef = phoneMsg.root.NumberAt("SyncHdr/MsgID", 0);
    int cmdId = 1;
    std::string body = PcStatus(cmdId++, msgRef, 0, "SyncHdr", 200);
    for (const XmlNode& cmd : phoneMsg.root.Child("SyncBody")->children) {
        // The phone's own statuses and its Final get no status back, so only commands are
        // answered.
        if (cmd.name == "Final" || cmd.name == "Status") continue;
        body += PcStatus(cmdId++, msgRef, cmd.NumberAt("CmdID", 0), cmd.name, 200);
        if (cmd.name != "Sync") continue;
        for (const XmlNode& change : cmd.children) {
            if (change.name != "Add" && change.name != "Replace" && change.name != "Delete") continue;
            // A chunk flagged MoreData gets 213 whatever its command; otherwise an Add gets 201
            // and a Replace or Delete 200.
            const int code = change.Has("Item/MoreData") ? 213 : change.name == "Add" ? 201 : 200;
            // The item's Source LocURI is echoed as SourceRef; PcStatus leaves the element out
            // when it is empty.
            body += PcStatus(cmdId++, msgRef, change.NumberAt("CmdID", 0), change.name, code, {},
                             change.TextAt("Item/Source/LocURI"));
        }
    }
    const bool phoneFinal = phoneMsg.root.Has("SyncBody/Final");
    // Alert 222 asks the phone to go on, added only when its message had a Sync, was not its last
    // and this answer is not the PC's last; for the phone's final Sync message none is added, so
    // the phone itself then asks with 222.
    if (!phoneFinal && !final && phoneMsg.root.Has("SyncBody/Sync"))
        body += "<Alert><CmdID>" + std::to_string(cmdId++) + "</CmdID><Data>222</Data></Alert>";
    return PcMessage(pcMsgId, body, final);
}

// Runs each session test once per codec, instantiated at the end of the file for Xml and Wbxml.
class PhoneSession : public ::testing::TestWithParam<Codec> {
protected:
    PhoneConfig Config() {
        PhoneConfig c;
        c.codec = GetParam();
        return c;
    }
};

TEST_P(PhoneSession, SendsItsChangesAppliesThePcsAndMapsItsAdds) {
    SimulatedPhone phone(Config());
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    // Stored items are not pending changes, unlike the Add below, so the phone's Sync carries one
    // change only.
    ds.Store("A");
    ds.Store("B");
    ds.lastAnchor = "5";
    const std::string added = ds.Add("C");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);

    XmlDocument msg2 = Open(phone, pc);
    // The phone answers the PC's header and the PC's Alert, which was command 3.
    EXPECT_EQ(StatusList(msg2), (std::vector<std::string>{"SyncHdr:0:200", "Alert:3:200"}));
    const XmlNode* sync = msg2.root.Find("SyncBody/Sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->TextAt("NumberOfChanges"), "1");
    EXPECT_EQ(sync->TextAt("Source/LocURI"), "./contacts");
    EXPECT_EQ(sync->TextAt("Add/Item/Source/LocURI"), added);
    EXPECT_EQ(sync->Find("Add/Item/Data")->text, "C");
    EXPECT_EQ(sync->TextAt("Add/Meta/Type"), "text/x-vcard");
    EXPECT_TRUE(msg2.root.Has("SyncBody/Final"));

    // The PC's answer to the phone's last Sync message carries no Final: the phone asks for more.
    ASSERT_TRUE(pc.Give(AnswerAll(msg2, 2)));
    XmlDocument msg3;
    ASSERT_TRUE(pc.Take(msg3));
    EXPECT_EQ(StatusList(msg3), (std::vector<std::string>{"SyncHdr:0:200"}));
    EXPECT_EQ(msg3.root.TextAt("SyncBody/Alert/Data"), "222");
    EXPECT_FALSE(msg3.root.Has("SyncBody/Final"));

    std::string changes = AnswerAll(msg3, 3);
    // The PC's own Sync goes into the answer before the closing SyncBody tag: an Add under the
    // PC's uid t1, a Replace of phone uid 1 and a Delete of phone uid 2.
    changes.insert(changes.find("</SyncBody>"), PcSync(9, PcChange("Add", 10, "t1", "NEW\r\n") +
                                                             PcChange("Replace", 11, "1", "A2") +
                                                             PcChange("Delete", 12, "2", "")));
    ASSERT_TRUE(pc.Give(changes));
    XmlDocument msg4;
    ASSERT_TRUE(pc.Take(msg4));
    EXPECT_EQ(StatusList(msg4), (std::vector<std::string>{"SyncHdr:0:200", "Sync:9:200", "Add:10:201",
                                                          "Replace:11:200", "Delete:12:200"}));
    const std::vector<const XmlNode*> statuses = All(msg4.root, "Status");
    // The Add's status echoes the PC's uid as SourceRef, the Replace's echoes the phone's uid as
    // TargetRef.
    EXPECT_EQ(statuses[2]->TextAt("SourceRef"), "t1");
    EXPECT_EQ(statuses[3]->TextAt("TargetRef"), "1");
    const XmlNode* map = msg4.root.Find("SyncBody/Map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->TextAt("Target/LocURI"), "./contacts");
    EXPECT_EQ(map->TextAt("MapItem/Target/LocURI"), "t1");
    const std::string newUid = map->TextAt("MapItem/Source/LocURI");
    // Uid 2 is gone, uid 1 holds A2, C stays and the PC's item sits under the uid named in the
    // Map, its CRLF kept.
    EXPECT_EQ(ds.items, (std::map<std::string, std::string>{{"1", "A2"}, {added, "C"}, {newUid, "NEW\r\n"}}));
    // The phone asks again with 222, so the session stays open.
    EXPECT_EQ(msg4.root.TextAt("SyncBody/Alert/Data"), "222");
    EXPECT_FALSE(phone.SessionComplete());

    // The PC's last package: the phone closes with its statuses and Final.
    ASSERT_TRUE(pc.Give(AnswerAll(msg4, 4, true)));
    XmlDocument msg5;
    ASSERT_TRUE(pc.Take(msg5));
    EXPECT_EQ(StatusList(msg5), (std::vector<std::string>{"SyncHdr:0:200"}));
    EXPECT_TRUE(msg5.root.Has("SyncBody/Final"));
    EXPECT_FALSE(msg5.root.Has("SyncBody/Alert"));
    EXPECT_TRUE(phone.SessionComplete());
    // The anchor moves to 1000 only once the session completes, and the pending adds are cleared
    // with it.
    EXPECT_EQ(ds.lastAnchor, "1000");
    EXPECT_TRUE(ds.added.empty());
    ASSERT_EQ(phone.Log().mapsSent.size(), 1u);
    EXPECT_EQ(phone.Log().mapsSent[0].pcUid, "t1");
    EXPECT_EQ(phone.Log().mapsSent[0].phoneUid, newUid);
    EXPECT_EQ(phone.KnownMaps().at("t1"), newUid);

    // A PC that answers the closing message too (as one that opened the session does).
    ASSERT_TRUE(pc.Give(AnswerAll(msg5, 5, true)));
    XmlDocument none;
    EXPECT_FALSE(pc.Take(none));
    EXPECT_EQ(phone.Log().MessagesFromPhone(), 5);
    EXPECT_EQ(phone.Log().MessagesFromPc(), 5);
    EXPECT_GT(phone.Log().BytesFromPc(), 0u);
    // Every status the PC gave matched a command of the phone; the only problem noted is the
    // PC waiting for a sixth message.
    ASSERT_EQ(phone.Log().problems.size(), 1u) << phone.Log().problems[0];
}

TEST_P(PhoneSession, RefreshFromThePcSendsEveryItem) {
    SimulatedPhone phone(Config());
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.Store("A");
    ds.Store("B");
    ds.lastAnchor = "5";
    // A pending delete that the slow sync does not send but clears once the session completes.
    ds.deleted.insert("9");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    // The PC's 508 on the phone's Alert and its own Alert 201 turn the session into a slow sync.
    XmlDocument msg2 = Open(phone, pc, 508, 201);
    EXPECT_TRUE(phone.SlowSync());
    const XmlNode* sync = msg2.root.Find("SyncBody/Sync");
    ASSERT_NE(sync, nullptr);
    // The slow sync sends every stored item as a Replace: two items, no Delete.
    EXPECT_EQ(sync->TextAt("NumberOfChanges"), "2");
    EXPECT_EQ(All(*sync, "Replace").size(), 2u);
    EXPECT_TRUE(All(*sync, "Delete").empty());
    ASSERT_TRUE(pc.Give(AnswerAll(msg2, 2)));
    XmlDocument msg3, msg4;
    ASSERT_TRUE(pc.Take(msg3));
    ASSERT_TRUE(pc.Give(AnswerAll(msg3, 3, true)));
    ASSERT_TRUE(pc.Take(msg4));
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(ds.deleted.empty());
}

TEST_P(PhoneSession, AssemblesThePcsChunksAndChecksTheirSize) {
    SimulatedPhone phone(Config());
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.lastAnchor = "5";
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    XmlDocument msg = Open(phone, pc);
    // Answers the phone's Sync message; the phone's reply, its 222 request, is taken and set
    // aside.
    ASSERT_TRUE(pc.Give(AnswerAll(msg, 2)));
    ASSERT_TRUE(pc.Take(msg));

    // Sends a non-final PC message with a header status and a Sync holding the given commands.
    auto give = [&](int id, const std::string& cmds) {
        return pc.Give(PcMessage(id, PcStatus(1, id, 0, "SyncHdr", 200) + PcSync(2, cmds), false));
    };
    // First chunk: 4 of the declared 10 bytes with MoreData, so the phone answers 213 and stores
    // nothing yet.
    ASSERT_TRUE(give(3, PcChange("Add", 3, "big", "abcd", true, 10)));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Add:3:213"}));
    EXPECT_FALSE(msg.root.Has("SyncBody/Map"));
    EXPECT_TRUE(ds.items.empty());
    // Last chunk with the same CmdID: 4 + 6 = 10 bytes match the Size, so the Add is applied,
    // answered 201 and mapped.
    ASSERT_TRUE(give(4, PcChange("Add", 3, "big", "efghij")));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Add:3:201"}));
    EXPECT_EQ(msg.root.TextAt("SyncBody/Map/MapItem/Target/LocURI"), "big");
    ASSERT_EQ(ds.items.size(), 1u);
    EXPECT_EQ(ds.items.begin()->second, "abcdefghij");

    // A chunked Replace whose pieces do not add up to its Size is refused and not applied.
    const std::string uid = ds.items.begin()->first;
    ASSERT_TRUE(give(5, PcChange("Replace", 4, uid, "12345", true, 9)));
    ASSERT_TRUE(pc.Take(msg));
    // 5 + 1 = 6 bytes against a declared Size of 9 gives 424 and leaves the stored text as it was.
    ASSERT_TRUE(give(6, PcChange("Replace", 4, uid, "6")));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Replace:4:424"}));
    EXPECT_EQ(ds.items.at(uid), "abcdefghij");

    // A chunked item abandoned for another one is dropped, the other one is applied.
    ASSERT_TRUE(give(7, PcChange("Replace", 5, uid, "xx", true, 4)));
    ASSERT_TRUE(pc.Take(msg));
    // A new command arrives while the 2-of-4-byte Replace is still open; the phone drops that
    // Replace and the store grows by the new Add only.
    ASSERT_TRUE(give(8, PcChange("Add", 6, "t2", "whole")));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Add:6:201"}));
    EXPECT_EQ(ds.items.at(uid), "abcdefghij");
    EXPECT_EQ(ds.items.size(), 2u);
}

TEST_P(PhoneSession, CanHoldItsMapUntilTheClosingMessage) {
    PhoneConfig config = Config();
    // Withholds the Map from the message that applies the Add until the phone's Final message.
    config.mapsInClosingMessage = true;
    SimulatedPhone phone(config);
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.lastAnchor = "5";
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    XmlDocument msg = Open(phone, pc);
    ASSERT_TRUE(pc.Give(AnswerAll(msg, 2)));
    ASSERT_TRUE(pc.Take(msg));
    ASSERT_TRUE(pc.Give(PcMessage(3, PcStatus(1, 3, 0, "SyncHdr", 200) + PcSync(2, PcChange("Add", 3, "t1", "X")), false)));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:2:200", "Add:3:201"}));
    EXPECT_FALSE(msg.root.Has("SyncBody/Map"));
    // A final answer makes the phone close; its closing message carries the Map pairing t1 with
    // the stored uid.
    ASSERT_TRUE(pc.Give(AnswerAll(msg, 4, true)));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_TRUE(msg.root.Has("SyncBody/Final"));
    EXPECT_EQ(msg.root.TextAt("SyncBody/Map/MapItem/Target/LocURI"), "t1");
    EXPECT_EQ(msg.root.TextAt("SyncBody/Map/MapItem/Source/LocURI"), ds.items.begin()->first);
    EXPECT_EQ(phone.Log().mapsSent.size(), 1u);
}

// Messages shaped as the library's generator writes them: empty elements as start and end tag,
// parsed values echoed with their terminating zero, a status item echoing the anchors.
TEST(PhoneSessionShapes, ReadsGeneratedPcMessages) {
    using namespace std::string_literals;
    PhoneConfig config;
    config.codec = Codec::Xml;
    SimulatedPhone phone(config);
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.lastAnchor = "5";
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    XmlDocument msg;
    ASSERT_TRUE(pc.Take(msg));
    // The s suffix makes the literal a std::string, so the zero characters after the LocURI values
    // stay in it instead of ending the string.
    const std::string hdr =
        "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>1</MsgID>"
        "<Target><LocURI>IMEI:350000000000001\0</LocURI></Target><Source><LocURI>PC Suite\0</LocURI></Source>"
        "</SyncHdr>"s;
    // The PC's opening answer in the generator's shape: its Alert status carries an anchor item,
    // its Alert carries anchors in Meta and Final is written as start and end tag.
    ASSERT_TRUE(pc.Give("<SyncML xmlns=\"syncml:SYNCML1.1\">" + hdr +
                        "<SyncBody><Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
                        "<Data>200</Data></Status><Status><CmdID>2</CmdID><MsgRef>1</MsgRef><CmdRef>1</CmdRef>"
                        "<Cmd>Alert</Cmd><Data>200</Data><Item><Data><Anchor xmlns=\"syncml:metinf\"><Last>5</Last>"
                        "<Next>1000</Next></Anchor></Data></Item></Status><Alert><CmdID>3</CmdID><Data>200</Data>"
                        "<Item><Target><LocURI>./contacts</LocURI></Target><Source><LocURI>./contacts</LocURI>"
                        "</Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>1</Last><Next>2</Next></Anchor></Meta>"
                        "</Item></Alert><Final></Final></SyncBody></SyncML>"));
    ASSERT_TRUE(pc.Take(msg));
    EXPECT_TRUE(msg.root.Has("SyncBody/Final"));
    // The phone reads the PC's Source LocURI without its trailing zero and addresses its reply to
    // PC Suite.
    EXPECT_EQ(msg.root.TextAt("SyncHdr/Target/LocURI"), "PC Suite");
    // Again an s literal keeps the zero after t1; MoreData written as start and end tag still
    // marks a chunk.
    ASSERT_TRUE(pc.Give("<SyncML xmlns=\"syncml:SYNCML1.1\">" + hdr +
                        "<SyncBody><Sync><CmdID>4</CmdID><Add><CmdID>5</CmdID><Meta><Type xmlns=\"syncml:metinf\">"
                        "text/x-vcard</Type></Meta><Item><Source><LocURI>t1\0</LocURI></Source><Data><![CDATA[V]]>"
                        "</Data><MoreData></MoreData></Item></Add></Sync></SyncBody></SyncML>"s));
    ASSERT_TRUE(pc.Take(msg));
    // The chunk gets 213 and its status echoes t1 without the zero; the PC's message had no Final,
    // so the phone asks for more with 222.
    EXPECT_EQ(StatusList(msg), (std::vector<std::string>{"SyncHdr:0:200", "Sync:4:200", "Add:5:213"}));
    EXPECT_EQ(All(msg.root, "Status")[2]->TextAt("SourceRef"), "t1");
    EXPECT_EQ(msg.root.TextAt("SyncBody/Alert/Data"), "222");
    EXPECT_TRUE(phone.Log().problems.empty()) << phone.Log().problems[0];
}

// Drives the phone's package to its end, answering every message; returns the phone's Sync messages.
std::vector<XmlDocument> DrivePackage(ScriptedPc& pc, XmlDocument first, int maxWire) {
    // The list starts with the message passed in and ends with the phone's Final message.
    std::vector<XmlDocument> msgs;
    int pcMsgId = 2;
    // The guard bounds the loop at 200 messages if the phone never sends Final.
    for (int guard = 0; guard < 200; ++guard) {
        // lastWire holds the encoded bytes of the most recent Take, which on the first pass is the
        // message Open returned.
        EXPECT_LE(pc.lastWire.size(), static_cast<std::size_t>(maxWire));
        const bool final = first.root.Has("SyncBody/Final");
        msgs.push_back(first);
        if (final) break;
        // Each non-final Sync message is answered, so the phone sends its next one.
        EXPECT_TRUE(pc.Give(AnswerAll(first, pcMsgId++)));
        if (!pc.Take(first)) {
            ADD_FAILURE() << "the phone stopped in the middle of its package";
            break;
        }
    }
    return msgs;
}

TEST_P(PhoneSession, SplitsItsChangesOverMessagesWithinItsMaxMsgSize) {
    PhoneConfig config = Config();
    config.maxMsgSize = 3000;
    SimulatedPhone phone(config);
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.lastAnchor = "5";
    // Each item is 16 + 280 + 11 = 307 bytes, so the 30 items, 9210 bytes, cannot fit in three
    // 3000-byte messages.
    for (int i = 0; i < 30; ++i) ds.Add("BEGIN:VCARD\r\nFN:" + std::string(280, char('a' + i % 26)) + "\r\nEND:VCARD");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    const std::vector<XmlDocument> msgs = DrivePackage(pc, Open(phone, pc), 3000);
    EXPECT_GT(msgs.size(), 3u);
    std::set<std::string> uids;
    for (const XmlDocument& m : msgs) {
        // NumberOfChanges gives the package's total in every message, not the count carried in
        // that message.
        EXPECT_EQ(m.root.TextAt("SyncBody/Sync/NumberOfChanges"), "30");
        for (const XmlNode* add : All(m.root, "Add")) {
            // Each item fits in one message, so none is chunked.
            EXPECT_FALSE(add->Has("Item/MoreData"));
            uids.insert(add->TextAt("Item/Source/LocURI"));
        }
    }
    // Every one of the 30 items arrived under its own uid.
    EXPECT_EQ(uids.size(), 30u);
}

TEST_P(PhoneSession, SendsLargeItemsInChunks) {
    struct Case {
        int chunkSize;
        int pcMaxObjSize;
        int maxMsgSize;
        std::vector<std::size_t> pieces;  // empty: only check sizes and reassembly
    };
    const Case cases[] = {
        {400, 0, 16384, {400, 400, 200}},
        {0, 300, 16384, {300, 300, 300, 100}},
        {0, 0, 2000, {}},  // the message size alone splits the item
    };
    for (const Case& c : cases) {
        PhoneConfig config = Config();
        config.chunkSize = c.chunkSize;
        config.maxMsgSize = c.maxMsgSize;
        SimulatedPhone phone(config);
        Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
        ds.lastAnchor = "5";
        std::string data;
        // The payload cycles through the 43 characters from '0' to 'Z', which include '<' and '>';
        // it is 1000 bytes long, or 5000 for the case split by message size alone.
        for (int i = 0; i < (c.pieces.empty() ? 5000 : 1000); ++i) data.push_back(char('0' + i % 43));
        const std::string uid = ds.Add(data);
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        ScriptedPc pc(phone);
        const std::string header =
            c.pcMaxObjSize ? "<Meta><MaxObjSize xmlns=\"syncml:metinf\">" + std::to_string(c.pcMaxObjSize) +
                                 "</MaxObjSize></Meta>"
                           : std::string();
        const std::vector<XmlDocument> msgs = DrivePackage(pc, Open(phone, pc, 200, 200, header), c.maxMsgSize);
        std::string assembled;
        std::vector<std::size_t> pieces;
        for (std::size_t i = 0; i < msgs.size(); ++i) {
            const std::vector<const XmlNode*> adds = All(msgs[i].root, "Add");
            ASSERT_EQ(adds.size(), 1u);
            const XmlNode* add = adds[0];
            EXPECT_EQ(add->TextAt("Item/Source/LocURI"), uid);
            // Size, the whole item's length, appears only on the first chunk.
            EXPECT_EQ(add->TextAt("Meta/Size"), i == 0 ? std::to_string(data.size()) : "");
            // MoreData is on every chunk but the last.
            EXPECT_EQ(add->Has("Item/MoreData"), i + 1 < msgs.size());
            pieces.push_back(add->Find("Item/Data")->text.size());
            assembled += add->Find("Item/Data")->text;
        }
        if (!c.pieces.empty()) {
            EXPECT_EQ(pieces, c.pieces);
        }
        EXPECT_GT(msgs.size(), 2u);
        EXPECT_EQ(assembled, data);
    }
}

TEST_P(PhoneSession, SecondSessionIsIncrementalFromTheAnchorsOfTheFirst) {
    SimulatedPhone phone(Config());
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    const std::string a = ds.Add("A");
    ds.Add("B");
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
        ScriptedPc pc(phone);
        XmlDocument first, sync, ask, last;
        ASSERT_TRUE(pc.Take(first));
        const XmlNode* alert = first.root.Find("SyncBody/Alert");
        // The first session, with no anchor yet, alerts 201 with an empty Last; the second alerts
        // 200 with Last set to the first session's Next.
        EXPECT_EQ(alert->NumberAt("Data", 0), session == 0 ? 201 : 200);
        EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Last"), session == 0 ? "" : "1000");
        EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Next"), session == 0 ? "1000" : "1001");
        ASSERT_TRUE(pc.Give(PcMessage(1, PcStatus(1, 1, 0, "SyncHdr", 200) +
                                             PcStatus(2, 1, 1, "Alert", session == 0 ? 508 : 200) +
                                             PcAlert(3, session == 0 ? 201 : 200), false)));
        ASSERT_TRUE(pc.Take(sync));
        const std::vector<const XmlNode*> changes = All(sync.root, "Replace");
        if (session == 0) {
            // The slow sync sends both items as Replace.
            EXPECT_EQ(changes.size(), 2u);
        } else {
            ASSERT_EQ(changes.size(), 1u);  // only what changed since the first session
            EXPECT_EQ(changes[0]->TextAt("Item/Source/LocURI"), a);
            EXPECT_TRUE(All(sync.root, "Add").empty());
        }
        ASSERT_TRUE(pc.Give(AnswerAll(sync, 2)));
        ASSERT_TRUE(pc.Take(ask));
        ASSERT_TRUE(pc.Give(AnswerAll(ask, 3, true)));
        ASSERT_TRUE(pc.Take(last));
        EXPECT_TRUE(phone.SessionComplete());
        EXPECT_EQ(ds.lastAnchor, session == 0 ? "1000" : "1001");
        EXPECT_EQ(ds.PendingChanges(), 0u);
        // The change made here is what the second session must send alone.
        ds.Replace(a, "A2");
    }
}

// The name generator gives the instances the readable suffixes Xml and Wbxml.
INSTANTIATE_TEST_SUITE_P(Codecs, PhoneSession, ::testing::Values(Codec::Xml, Codec::Wbxml),
                         [](const auto& info) { return info.param == Codec::Xml ? "Xml" : "Wbxml"; });

}  // namespace
}  // namespace syncml::sim::test
