// One server session with several datastores against a scripted standard
// client: the client's messages are split between the datastore agents, their
// answers share each message within the client's size, Statuses and Maps find
// their datastore, an unknown datastore is answered 404 and the session ends
// when the server's answer asks nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/access.h"
#include "recipient/recipient_text.h"
#include "server/ds_message.h"
#include "support/fake_environment.h"
#include "support/store_view.h"
#include "support/temp_home.h"
#include "syncml/ds_session.h"
#include "syncml/elements.h"

using syncml::recipient::CmdIDOf;
using syncml::recipient::LeafText;
using syncml::recipient::LocURIOf;
using syncml::recipient::ToInt;

namespace {

constexpr int kMaxMsgSize = 5000;

// The client's side of one datastore.
struct ClientStore {
    std::string uri;     // the server's name of it
    std::string source;  // the client's own
    std::vector<std::string> own;  // items the client sends
    std::map<std::string, std::string> received;  // server LUID -> data
    int serverSyncs = 0;  // Syncs of the server for this datastore
    std::string chunked;        // an item sent in two chunks over two messages ("" none), as "big"
    long long sizeSkew = 0;     // its announced Size minus its length
};

// A standard SyncML DS client over XML text: it opens with a two-way Alert per
// datastore, sends its items, answers every command of the server (Statuses,
// Maps for Adds, Alert 222 while the server's package goes on) and ends its
// package after the server's Final.
class ScriptedClient {
public:
    explicit ScriptedClient(std::vector<ClientStore> stores) : stores_(std::move(stores)) {}

    std::string Next() {
        ++msgID_;
        std::string body;
        int cmd = 1;
        for (const std::string& status : pendingStatuses_) body += Status(cmd++, status);
        pendingStatuses_.clear();
        bool final = true;
        if (msgID_ == 1) {
            for (const ClientStore& s : stores_) body += Alert(cmd++, 200, s);
            body += Alert(cmd++, 200, ClientStore{"photos", "./photos", {}, {}, 0, {}, 0});
            body += "<Get><CmdID>" + std::to_string(cmd++) +
                    "</CmdID><Meta><Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type></Meta>"
                    "<Item><Target><LocURI>./devinf12</LocURI></Target></Item></Get>";
        } else if (msgID_ == 2) {
            for (const ClientStore& s : stores_) {
                body += SyncOpen(cmd++, s);
                for (std::size_t i = 0; i < s.own.size(); ++i) body += ItemAdd(cmd++, "c" + std::to_string(i), s.own[i]);
                // The first half of a chunked item: the package goes on in the next message.
                if (!s.chunked.empty()) {
                    const long long size = static_cast<long long>(s.chunked.size()) + s.sizeSkew;
                    body += ItemAdd(cmd++, "big", s.chunked.substr(0, s.chunked.size() / 2), size, true);
                    final = false;
                }
                body += "</Sync>";
            }
        } else if (msgID_ == 3 && Chunking()) {
            for (const ClientStore& s : stores_) {
                if (s.chunked.empty()) continue;
                body += SyncOpen(cmd++, s);
                body += ItemAdd(cmd++, "big", s.chunked.substr(s.chunked.size() / 2)) + "</Sync>";
            }
        } else {
            for (auto& [uri, maps] : pendingMaps_) {
                if (maps.empty()) continue;
                const ClientStore& s = Named(uri);
                body += "<Map><CmdID>" + std::to_string(cmd++) + "</CmdID><Target><LocURI>" + s.uri +
                        "</LocURI></Target><Source><LocURI>" + s.source + "</LocURI></Source>";
                for (const auto& [server, local] : maps) {
                    body += "<MapItem><Target><LocURI>" + server + "</LocURI></Target><Source><LocURI>" + local +
                            "</LocURI></Source></MapItem>";
                }
                body += "</Map>";
                maps.clear();
            }
            final = serverFinal_;
            if (!final) body += "<Alert><CmdID>" + std::to_string(cmd++) + "</CmdID><Data>222</Data></Alert>";
            if (final) closing_ = true;
        }
        return "<SyncML xmlns='syncml:SYNCML1.2'><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
               "<SessionID>5</SessionID><MsgID>" + std::to_string(msgID_) +
               "</MsgID><Target><LocURI>http://pc/sync</LocURI></Target><Source><LocURI>IMEI:7</LocURI></Source>"
               "<Meta><MaxMsgSize xmlns='syncml:metinf'>" + std::to_string(kMaxMsgSize) +
               "</MaxMsgSize></Meta></SyncHdr><SyncBody>" + body + (final ? "<Final/>" : "") + "</SyncBody></SyncML>";
    }

    void OnReply(const std::string& xml) {
        replies.push_back(xml);
        CSyncMLEmtSyncML doc;
        ASSERT_TRUE(doc.Parse(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size())));
        CSyncMLEmtSyncBody* body = doc.GetSyncBody();
        ASSERT_NE(body, nullptr);
        serverFinal_ = body->m_bFinal;
        const int msgRef = ToInt(doc.GetSyncHdr()->GetMsgID());
        pendingStatuses_.push_back(StatusFields(msgRef, 0, "SyncHdr", 200));
        int headerStatuses = 0;
        std::set<int> cmdIDs;
        for (int i = 0; i < body->GetCmdCount(); ++i) {
            CSyncMLEmt* cmd = body->GetCmd(i);
            const std::string tag = cmd->m_pTag;
            if (tag == "Status") {
                auto* st = static_cast<CSyncMLEmtStatus*>(cmd);
                EXPECT_TRUE(cmdIDs.insert(CmdIDOf(st->m_pCmdID.get())).second) << "CmdID used twice";
                if (ToInt(LeafText(st->m_pCmdRef.get()).c_str()) == 0) ++headerStatuses;
                statuses.push_back({ToInt(LeafText(st->m_pMsgRef.get()).c_str()), ToInt(LeafText(st->m_pCmdRef.get()).c_str()),
                                    std::string(LeafText(st->m_pCmd.get())), ToInt(LeafText(st->m_pData.get()).c_str())});
                continue;
            }
            if (tag == "Results") {
                auto* results = static_cast<CSyncMLEmtResults*>(cmd);
                EXPECT_TRUE(cmdIDs.insert(CmdIDOf(results->m_pCmdID.get())).second);
                pendingStatuses_.push_back(StatusFields(msgRef, CmdIDOf(results->m_pCmdID.get()), "Results", 200));
            } else if (tag == "Alert") {
                auto* alert = static_cast<CSyncMLEmtAlert*>(cmd);
                EXPECT_TRUE(cmdIDs.insert(CmdIDOf(alert->m_pCmdID.get())).second);
                pendingStatuses_.push_back(StatusFields(msgRef, CmdIDOf(alert->m_pCmdID.get()), "Alert", 200));
            } else if (tag == "Sync") {
                auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
                EXPECT_TRUE(cmdIDs.insert(CmdIDOf(sync->m_pCmdID.get())).second);
                const std::string target = LocURIOf(sync->m_pTarget.get());
                ClientStore& store = BySource(target);
                ++store.serverSyncs;
                pendingStatuses_.push_back(StatusFields(msgRef, CmdIDOf(sync->m_pCmdID.get()), "Sync", 200));
                for (int j = 0; j < sync->GetCmdCount(); ++j) {
                    auto* change = static_cast<CSyncMLEmtChange*>(sync->GetCmd(j));
                    const int id = CmdIDOf(change->m_pCmdID.get());
                    EXPECT_TRUE(cmdIDs.insert(id).second);
                    CSyncMLEmtItem* item = change->GetItem(0);
                    ASSERT_NE(item, nullptr);
                    const std::string luid = LocURIOf(item->m_pSource.get());
                    EXPECT_EQ(std::string(change->m_pTag), "Add");
                    EXPECT_EQ(store.received.count(luid), 0u) << "item sent twice: " << luid;
                    store.received[luid] = LeafText(item->m_pData.get()).c_str();
                    pendingStatuses_.push_back(StatusFields(msgRef, id, "Add", 201));
                    pendingMaps_[store.uri][luid] = "l" + std::to_string(++localIDs_);
                }
            }
        }
        EXPECT_EQ(headerStatuses, 1) << xml;
        EXPECT_LE(xml.size(), static_cast<std::size_t>(kMaxMsgSize));
    }

    bool Done() const { return closing_ && serverFinal_; }

    struct SeenStatus {
        int msgRef;
        int cmdRef;
        std::string cmd;
        int code;
    };
    std::vector<SeenStatus> statuses;
    std::vector<std::string> replies;
    std::vector<ClientStore> stores_;

private:
    bool Chunking() const {
        for (const ClientStore& s : stores_) {
            if (!s.chunked.empty()) return true;
        }
        return false;
    }
    static std::string SyncOpen(int cmd, const ClientStore& s) {
        return "<Sync><CmdID>" + std::to_string(cmd) + "</CmdID><Target><LocURI>" + s.uri +
               "</LocURI></Target><Source><LocURI>" + s.source + "</LocURI></Source>";
    }
    // An Add of one item; `size` >= 0 announces a Size, `more` marks a chunk followed by more.
    static std::string ItemAdd(int cmd, const std::string& luid, const std::string& data, long long size = -1,
                               bool more = false) {
        const std::string sizeMeta =
            size >= 0 ? "<Size xmlns='syncml:metinf'>" + std::to_string(size) + "</Size>" : std::string();
        return "<Add><CmdID>" + std::to_string(cmd) + "</CmdID><Meta><Type xmlns='syncml:metinf'>text/plain</Type>" +
               sizeMeta + "</Meta><Item><Source><LocURI>" + luid + "</LocURI></Source><Data><![CDATA[" + data +
               "]]></Data>" + (more ? "<MoreData/>" : "") + "</Item></Add>";
    }
    static std::string StatusFields(int msgRef, int cmdRef, const char* cmd, int code) {
        return "<MsgRef>" + std::to_string(msgRef) + "</MsgRef><CmdRef>" + std::to_string(cmdRef) + "</CmdRef><Cmd>" +
               cmd + "</Cmd><Data>" + std::to_string(code) + "</Data>";
    }
    static std::string Status(int cmd, const std::string& fields) {
        return "<Status><CmdID>" + std::to_string(cmd) + "</CmdID>" + fields + "</Status>";
    }
    static std::string Alert(int cmd, int code, const ClientStore& s) {
        return "<Alert><CmdID>" + std::to_string(cmd) + "</CmdID><Data>" + std::to_string(code) +
               "</Data><Item><Target><LocURI>" + s.uri + "</LocURI></Target><Source><LocURI>" + s.source +
               "</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Last>a0</Last><Next>a1</Next></Anchor></Meta></Item></Alert>";
    }
    ClientStore& Named(const std::string& uri) {
        for (ClientStore& s : stores_) {
            if (s.uri == uri) return s;
        }
        ADD_FAILURE() << "no datastore " << uri;
        return stores_.front();
    }
    ClientStore& BySource(const std::string& source) {
        for (ClientStore& s : stores_) {
            if (s.source == source) return s;
        }
        ADD_FAILURE() << "a Sync for " << source;
        return stores_.front();
    }

    int msgID_ = 0;
    int localIDs_ = 0;
    bool serverFinal_ = false;
    bool closing_ = false;
    std::vector<std::string> pendingStatuses_;
    std::map<std::string, std::map<std::string, std::string>> pendingMaps_;
};

// The transport of the session server: the client's next message in, the answer to the client.
struct Wire {
    ScriptedClient* client;
    int messages = 0;
    static int Receive(void* p, unsigned char* buf, int* len, const char*) {
        auto& w = *static_cast<Wire*>(p);
        if (w.client->Done() || ++w.messages > 200) return 0;
        const std::string msg = w.client->Next();
        if (static_cast<int>(msg.size()) > *len) return 0;
        std::copy(msg.begin(), msg.end(), buf);
        *len = static_cast<int>(msg.size());
        return 1;
    }
    static int Send(void* p, unsigned char* data, int len, const char*) {
        static_cast<Wire*>(p)->client->OnReply(std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(len)));
        return 1;
    }
};

// A datastore agent whose last session ended with anchor "a0", as the client's.
class Agent : public CDS_Datastore_Agent {
public:
    Agent() { m_strLastAnchor = "a0"; }
};

// The host's side of a session whose client names contacts, notes and a third
// datastore not served: an agent for each of the first two on a thread of its
// own; the session and both agents must end well.
void RunContactsAndNotes(CDS_Session_Server& server, CDS_Datastore_Agent& contacts, CDS_Datastore_Agent& notes) {
    int contactsResult = -1, notesResult = -1;
    std::thread a([&] {
        server.Attach(0, contacts);
        contactsResult = contacts.SyncWritePB();
        server.Detach(0);
    });
    std::thread b([&] {
        server.Attach(1, notes);
        notesResult = notes.SyncWriteNote();
        server.Detach(1);
    });
    server.Detach(2);  // not served here
    const int ok = server.Run();
    a.join();
    b.join();
    ASSERT_EQ(ok, 1) << server.GetLastErrorText();
    EXPECT_EQ(contactsResult, 1) << contacts.GetLastErrorText();
    EXPECT_EQ(notesResult, 1) << notes.GetLastErrorText();
}

std::string Item(const char* kind, int i) {
    return std::string(kind) + " number " + std::to_string(i) + " " + std::string(120, static_cast<char>('a' + i % 26));
}

TEST(DsSession, SeveralDatastoresShareEachMessage) {
    syncml::test::TempHome home;
    ClientStore contacts{"contacts", "./addressbook", {Item("client card", 1)}, {}, 0, {}, 0};
    ClientStore notes{"notes", "./memo", {Item("client note", 1), Item("client note", 2)}, {}, 0, {}, 0};
    ScriptedClient client({contacts, notes});
    Wire wire{&client};
    SSyncMLCallBack cb{&wire, &Wire::Send, &Wire::Receive, nullptr, nullptr};

    CDS_Session_Server server;
    ASSERT_EQ(server.SetCallBack(&cb), 1);
    server.SetXMLCodec();
    ASSERT_EQ(server.Begin(), 1);
    ASSERT_EQ(server.GetDatastoreCount(), 3);
    EXPECT_STREQ(server.GetDatastoreURI(0), "contacts");
    EXPECT_STREQ(server.GetDatastoreURI(2), "photos");

    constexpr int kPcItems = 40;
    Agent pcContacts, pcNotes;
    for (int i = 0; i < kPcItems; ++i) {
        pcContacts.m_dbPB.AddItem(CxString(Item("pc card", i)));
        pcNotes.m_dbNote.AddItem(CxString(Item("pc note", i)));
    }
    ASSERT_NO_FATAL_FAILURE(RunContactsAndNotes(server, pcContacts, pcNotes));

    // Several messages were needed, each within the size; every PC item reached its datastore once.
    EXPECT_GT(client.replies.size(), 4u);
    ASSERT_EQ(client.stores_.size(), 2u);
    for (const ClientStore& s : client.stores_) {
        SCOPED_TRACE(s.uri);
        EXPECT_EQ(s.received.size(), static_cast<std::size_t>(kPcItems));
        for (const auto& [luid, data] : s.received) {
            EXPECT_NE(data.find(s.uri == "contacts" ? "pc card" : "pc note"), std::string::npos) << data;
        }
        EXPECT_GE(s.serverSyncs, 1);
    }
    // The client's items are the PC's now; the PC's are acknowledged and mapped.
    EXPECT_EQ(pcContacts.m_dbPB.GetItemCount(), kPcItems + 1);
    EXPECT_EQ(pcNotes.m_dbNote.GetItemCount(), kPcItems + 2);
    EXPECT_EQ(pcContacts.m_dbPB.GetNumberOfChanged(), 0);
    EXPECT_EQ(pcNotes.m_dbNote.GetNumberOfChanged(), 0);

    // The device information names both datastores served, not the unknown one.
    syncml::server::MessageParts first;
    ASSERT_TRUE(syncml::server::ReadMessage(client.replies.front(), first));
    std::string results;
    for (const auto& cmd : first.commands) {
        if (cmd.name == "Results") results = std::string(cmd.text);
    }
    EXPECT_NE(results.find("<SourceRef>contacts</SourceRef>"), std::string::npos) << results;
    EXPECT_NE(results.find("<SourceRef>notes</SourceRef>"), std::string::npos) << results;
    EXPECT_EQ(results.find("photos"), std::string::npos) << results;

    // The unknown datastore's Alert got 404, the others 200; every client Add
    // 201; the Alerts 222 of the later messages 200.
    std::map<std::pair<std::string, int>, int> codes;
    for (const auto& st : client.statuses) {
        if (st.cmd != "Alert" || st.msgRef == 1) ++codes[{st.cmd, st.code}];
    }
    EXPECT_EQ((codes[{"Alert", 404}]), 1);
    EXPECT_EQ((codes[{"Alert", 200}]), 2);
    EXPECT_EQ((codes[{"Add", 201}]), 3);
    EXPECT_EQ((codes[{"Sync", 200}]), 2);
}

// With diagnostics on, the agents of one session dump their parts of the
// messages under names of their own: no agent's dump overwrites another's.
TEST(DsSession, EachAgentDumpsUnderItsOwnName) {
    syncml::test::TempHome home;
    const std::filesystem::path dumps = home.root() / "dumps";
    std::filesystem::create_directories(dumps);
    ClientStore contacts{"contacts", "./addressbook", {Item("client card", 1)}, {}, 0, {}, 0};
    ClientStore notes{"notes", "./memo", {Item("client note", 1)}, {}, 0, {}, 0};
    ScriptedClient client({contacts, notes});
    Wire wire{&client};
    SSyncMLCallBack cb{&wire, &Wire::Send, &Wire::Receive, nullptr, nullptr};
    CDS_Session_Server server;
    ASSERT_EQ(server.SetCallBack(&cb), 1);
    server.SetXMLCodec();
    ASSERT_EQ(server.Begin(), 1);
    Agent pcContacts, pcNotes;
    for (CDS_Datastore_Agent* agent : {&pcContacts, &pcNotes}) {
        auto env = std::make_shared<syncml::test::FakeEnvironment>();
        env->dumpFolder = dumps.string() + "/";
        syncml::engine::Access::SetEnvironment(*agent, env);
    }
    ASSERT_NO_FATAL_FAILURE(RunContactsAndNotes(server, pcContacts, pcNotes));

    std::map<std::string, std::set<std::string>> byAgent;  // prefix -> the rest of the names
    for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
        const std::string name = entry.path().filename().string();
        const auto cut = name.find('_');
        ASSERT_NE(cut, std::string::npos) << name;
        byAgent[name.substr(0, cut + 1)].insert(name.substr(cut + 1));
    }
    ASSERT_EQ(byAgent.size(), 2u) << ::testing::PrintToString(byAgent);
    EXPECT_EQ(byAgent.count("Datastore1_"), 1u);
    EXPECT_EQ(byAgent.count("Datastore2_"), 1u);
    // Both dumped the messages of the session (the same names, in their own files).
    EXPECT_FALSE(byAgent["Datastore1_"].empty());
    EXPECT_EQ(byAgent["Datastore1_"], byAgent["Datastore2_"]);
}

// Each datastore agent puts the client's chunked item together on its own:
// the notes' chunk in the same message does not cut into the contacts' item.
// The contacts' item announces its true Size and is stored whole; the notes'
// announces one byte more and is refused with 424, nothing of it stored.
TEST(DsSession, ChunkedItemsOfSeveralDatastores) {
    syncml::test::TempHome home;
    const std::string card = Item("chunked card", 3) + Item("rest of the card", 4);
    const std::string note = Item("chunked note", 5) + Item("rest of the note", 6);
    ClientStore contacts{"contacts", "./addressbook", {Item("client card", 1)}, {}, 0, card, 0};
    ClientStore notes{"notes", "./memo", {Item("client note", 1)}, {}, 0, note, 1};
    ScriptedClient client({contacts, notes});
    Wire wire{&client};
    SSyncMLCallBack cb{&wire, &Wire::Send, &Wire::Receive, nullptr, nullptr};

    CDS_Session_Server server;
    ASSERT_EQ(server.SetCallBack(&cb), 1);
    server.SetXMLCodec();
    ASSERT_EQ(server.Begin(), 1);
    Agent pcContacts, pcNotes;
    ASSERT_NO_FATAL_FAILURE(RunContactsAndNotes(server, pcContacts, pcNotes));

    // Per Add: the whole items 201, each first chunk 213, the last chunks 201 and 424.
    std::map<int, int> adds;
    for (const auto& st : client.statuses) {
        if (st.cmd == "Add") ++adds[st.code];
    }
    EXPECT_EQ(adds, (std::map<int, int>{{201, 3}, {213, 2}, {424, 1}}));

    auto held = [](CSyncMLDB_CT& db) {
        std::set<std::string> out;
        for (const auto& [uid, data] : syncml::test::Contents(db)) out.insert(syncml::test::Strip(data));
        return out;
    };
    EXPECT_EQ(held(pcContacts.m_dbPB), (std::set<std::string>{Item("client card", 1), card}));
    EXPECT_EQ(held(pcNotes.m_dbNote), (std::set<std::string>{Item("client note", 1)}));
}

TEST(DsSession, FailsCleanlyWithoutAFirstMessageOrAnyDatastore) {
    struct Silent {
        static int Receive(void*, unsigned char*, int*, const char*) { return 0; }
        static int Send(void*, unsigned char*, int, const char*) { return 1; }
    };
    int param = 0;
    SSyncMLCallBack silent{&param, &Silent::Send, &Silent::Receive, nullptr, nullptr};
    CDS_Session_Server server;
    EXPECT_EQ(server.Run(), 0);  // not begun
    ASSERT_EQ(server.SetCallBack(&silent), 1);
    EXPECT_EQ(server.Begin(), 0);
    EXPECT_STRNE(server.GetLastErrorText(), "");
    EXPECT_EQ(server.GetDatastoreCount(), 0);
    EXPECT_STREQ(server.GetDatastoreURI(0), "");
    CDS_Datastore_Agent agent;
    EXPECT_EQ(server.Attach(0, agent), 0);
    server.Detach(5);  // out of range: nothing happens
}

}  // namespace

namespace {

// A SyncML 1.0 client (and a 1.2 one) is answered in its own version.
TEST(DsSession, AnswersInTheClientsVersion) {
    for (const char* version : {"1.0", "1.2"}) {
        SCOPED_TRACE(version);
        syncml::test::TempHome home;
        struct OneMessage {
            std::string first, reply;
            bool sent = false;
            static int Receive(void* p, unsigned char* buf, int* len, const char*) {
                auto& t = *static_cast<OneMessage*>(p);
                if (t.sent || static_cast<int>(t.first.size()) > *len) return 0;
                t.sent = true;
                std::copy(t.first.begin(), t.first.end(), buf);
                *len = static_cast<int>(t.first.size());
                return 1;
            }
            static int Send(void* p, unsigned char* data, int len, const char*) {
                static_cast<OneMessage*>(p)->reply.assign(reinterpret_cast<char*>(data), static_cast<std::size_t>(len));
                return 1;
            }
        } wire;
        wire.first = std::string("<SyncML><SyncHdr><VerDTD>") + version + "</VerDTD><VerProto>SyncML/" + version +
                     "</VerProto><SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>http://pc</LocURI></Target>"
                     "<Source><LocURI>IMEI:9</LocURI></Source></SyncHdr><SyncBody><Alert><CmdID>1</CmdID><Data>201</Data>"
                     "<Item><Target><LocURI>contacts</LocURI></Target><Source><LocURI>./c</LocURI></Source>"
                     "<Meta><Anchor xmlns='syncml:metinf'><Next>1</Next></Anchor></Meta></Item></Alert><Final/></SyncBody></SyncML>";
        SSyncMLCallBack cb{&wire, &OneMessage::Send, &OneMessage::Receive, nullptr, nullptr};
        CDS_Session_Server server;
        ASSERT_EQ(server.SetCallBack(&cb), 1);
        server.SetXMLCodec();
        ASSERT_EQ(server.Begin(), 1);
        CDS_Datastore_Agent agent;
        std::thread lane([&] {
            server.Attach(0, agent);
            agent.SyncWritePB();
            server.Detach(0);
        });
        EXPECT_EQ(server.Run(), 0);  // the client says nothing after its first message
        lane.join();
        EXPECT_NE(wire.reply.find(std::string("xmlns=\"syncml:SYNCML") + version + "\""), std::string::npos) << wire.reply;
        EXPECT_NE(wire.reply.find(std::string("DTD SyncML ") + version + "//EN"), std::string::npos) << wire.reply;
        EXPECT_NE(wire.reply.find(std::string("<VerDTD>") + version + "</VerDTD>"), std::string::npos) << wire.reply;
    }
}

}  // namespace
