// A session of CDS_Session_Server with a datastore agent per datastore (each on
// its own thread, as a host runs them) against the simulated phone syncing
// contacts, calendar and notes: the PC's stores kept from session to session,
// and what both sides hold afterwards.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "phone_sim.h"
#include "support/store_view.h"
#include "support/temp_home.h"
#include "syncml/ds_session.h"

namespace syncml::test {

using syncml::sim::SimulatedPhone;
using ItemTexts = std::multiset<std::string>;

enum class Kind { Contacts, Calendar, Notes };

class DatastoreAgent : public CDS_Datastore_Agent {
public:
    using CDS_Datastore_Agent::m_strLastAnchor;
};

inline CSyncMLDB_CT& StoreOf(DatastoreAgent& a, Kind kind) {
    switch (kind) {
        case Kind::Calendar: return a.m_dbCal;
        case Kind::Notes: return a.m_dbNote;
        case Kind::Contacts: break;
    }
    return a.m_dbPB;
}

// The store of `from` into `to`, each in its own type.
inline void CopyStore(DatastoreAgent& to, DatastoreAgent& from, Kind kind) {
    switch (kind) {
        case Kind::Calendar: to.m_dbCal = from.m_dbCal; return;
        case Kind::Notes: to.m_dbNote = from.m_dbNote; return;
        case Kind::Contacts: to.m_dbPB = from.m_dbPB; return;
    }
}

inline int RunAgent(DatastoreAgent& a, Kind kind) {
    switch (kind) {
        case Kind::Calendar: return a.SyncWriteCal();
        case Kind::Notes: return a.SyncWriteNote();
        case Kind::Contacts: break;
    }
    return a.SyncWritePB();
}

// One datastore as both sides name it, and the PC's copy of it between sessions.
struct Side {
    Kind kind;
    std::string uri;
    DatastoreAgent pc;  // only its store is kept from session to session
    bool served = true;
};

// Opens the phone's session over these datastores and begins the PC's
// session server on the phone's transport (cb lives as long as the session).
// true when Begin read the phone's first message.
inline bool BeginServerSession(SimulatedPhone& phone, const std::vector<std::string>& uris, SSyncMLCallBack& cb,
                               CDS_Session_Server& server) {
    EXPECT_TRUE(phone.BeginPhoneSession(uris));
    cb = phone.CallBack();
    EXPECT_EQ(server.SetCallBack(&cb), 1);
    if (phone.Config().codec == syncml::sim::Codec::Xml) server.SetXMLCodec();
    return server.Begin() == 1;
}

inline std::string Item(const std::string& what, int i) {
    return what + " " + std::to_string(i) + " " + std::string(180, static_cast<char>('a' + i % 26));
}

class PhoneDatastores : public ::testing::Test {
protected:
    syncml::test::TempHome home;
    SimulatedPhone phone;
    std::vector<Side> sides;
    std::string lastError;  // the session server's error text of the last session

    void SetUp() override {
        phone.Config().maxMsgSize = 3000;  // the PC's package of a few items already spans messages
        Add(Kind::Contacts, "./contacts", "text/x-vcard", "2.1");
        Add(Kind::Calendar, "./calendar", "text/x-vcalendar", "1.0");
        Add(Kind::Notes, "./notes", "text/plain", "1.0");
    }
    void Add(Kind kind, const std::string& uri, const char* type, const char* version) {
        phone.AddDatastore(uri, type, version);
        sides.push_back(Side{kind, uri, DatastoreAgent{}, true});
    }
    CSyncMLDB_CT& Pc(std::size_t i) { return StoreOf(sides[i].pc, sides[i].kind); }

    // One session of the phone over every datastore; each served one gets a new
    // agent on the PC's store, which takes the agent's store after a good session.
    // expectOk: the PC's session must end well (else it may fail, e.g. when the phone suspends it).
    int Session(bool expectOk = true) {
        std::vector<std::string> uris;
        for (const Side& s : sides) uris.push_back(s.uri);
        SSyncMLCallBack cb{};
        CDS_Session_Server server;
        if (!BeginServerSession(phone, uris, cb, server)) return 0;
        EXPECT_EQ(server.GetDatastoreCount(), static_cast<int>(sides.size()));
        std::vector<DatastoreAgent> agents(sides.size());
        std::vector<int> results(sides.size(), -1);
        std::vector<std::thread> lanes;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (!sides[i].served) {
                server.Detach(static_cast<int>(i));
                continue;
            }
            CopyStore(agents[i], sides[i].pc, sides[i].kind);
            agents[i].m_strLastAnchor = StoreOf(agents[i], sides[i].kind).GetLastAnchor();
            lanes.emplace_back([&, i] {
                server.Attach(static_cast<int>(i), agents[i]);
                results[i] = RunAgent(agents[i], sides[i].kind);
                server.Detach(static_cast<int>(i));
            });
        }
        const int ok = server.Run();
        for (std::thread& t : lanes) t.join();
        lastError = server.GetLastErrorText();
        if (expectOk) {
            EXPECT_EQ(ok, 1) << lastError;
        }
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (!sides[i].served) continue;
            if (expectOk) {
                EXPECT_EQ(results[i], ok) << sides[i].uri << ": " << agents[i].GetLastErrorText();
            }
            if (ok == 1 && results[i] == 1) CopyStore(sides[i].pc, agents[i], sides[i].kind);
        }
        return ok;
    }

    ItemTexts PcItems(std::size_t i) {
        ItemTexts out;
        for (const auto& [uid, data] : syncml::test::Data(Pc(i))) out.insert(data);
        return out;
    }
    ItemTexts PhoneItems(std::size_t i) {
        ItemTexts out;
        for (const auto& [uid, data] : phone.FindDatastore(sides[i].uri)->items) out.insert(syncml::test::Strip(data));
        return out;
    }
    // Both sides hold the same items in every served datastore, nothing left to send.
    void ExpectConverged() {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (!sides[i].served) continue;
            SCOPED_TRACE(sides[i].uri);
            EXPECT_EQ(PhoneItems(i), PcItems(i));
            EXPECT_EQ(Pc(i).GetNumberOfChanged(), 0);
            EXPECT_EQ(phone.FindDatastore(sides[i].uri)->PendingChanges(), 0u);
        }
    }
    void ExpectNoProblems() {
        EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    }
    // Every message of the PC kept within the phone's size.
    void ExpectWithinSize() {
        for (const auto& m : phone.Log().messages) {
            if (!m.fromPhone) {
                EXPECT_LE(m.bytes.size(), static_cast<std::size_t>(phone.Config().maxMsgSize));
            }
        }
    }
    // The phone's Statuses for the PC's Syncs name each served datastore once,
    // each for a command of its own: the commands of every datastore share one
    // counter (no two Syncs of a message share a CmdID, none is numbered in a
    // range of its datastore).
    void ExpectStatusesPerDatastore() {
        std::set<std::string> synced;
        std::set<std::pair<int, int>> refs;
        for (const auto& st : phone.Log().statusesSent) {
            if (st.cmd != "Sync") continue;
            bool found = false;
            for (const Side& side : sides) found = found || st.targetRef == side.uri;
            EXPECT_TRUE(found) << "a Sync of the PC for " << st.targetRef;
            EXPECT_EQ(st.code, 200) << st.targetRef;
            EXPECT_LT(st.cmdRef, 10000) << st.targetRef;
            EXPECT_TRUE(refs.insert({st.msgRef, st.cmdRef}).second) << st.targetRef << " CmdRef " << st.cmdRef;
            synced.insert(st.targetRef);
        }
        for (const Side& s : sides) EXPECT_EQ(synced.count(s.uri), s.served ? 1u : 0u) << s.uri;
    }
};

}  // namespace syncml::test
