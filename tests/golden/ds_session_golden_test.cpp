// A session of several datastores (contacts, calendar, notes) of one phone
// through CDS_Session_Server, compared byte for byte with recorded transcripts
// in both encodings: a first session with items on both sides (one of the
// phone's in chunks), then an incremental one with changes on both sides, a
// large PC contact in chunks beside a calendar item and a note.
//
// Rerecorded once on purpose: the datastores' commands now share one CmdID
// counter (they were numbered from i * 10,000,000 + 1 for datastore i before);
// only the CmdIDs and CmdRefs, and so the messages' sizes and checksums, changed.
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/access.h"
#include "phone_sim.h"
#include "server/phone_datastores.h"
#include "store/store_access.h"
#include "support/fake_environment.h"
#include "support/temp_home.h"
#include "syncml/ds_session.h"
#include "transcript.h"

namespace {

using syncml::sim::Codec;
using syncml::sim::SimulatedPhone;

struct Datastore {
    const char* uri;
    const char* type;
    const char* version;
    int (*run)(CDS_Datastore_Agent&);
    CSyncMLDB_CT& (*store)(CDS_Datastore_Agent&);
};

std::string Card(const std::string& name, std::size_t pad = 0) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nNOTE:" + std::string(pad, 'x') + "\r\nEND:VCARD\r\n";
}
std::string Event(const std::string& summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:" + summary +
           "\r\nDTSTART:20260101T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

struct GoldenRun {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    std::vector<Datastore> stores;
    std::vector<std::unique_ptr<CDS_Datastore_Agent>> agents;

    explicit GoldenRun(Codec codec) {
        phone.Config().codec = codec;
        phone.Config().version = 12;
        phone.Config().chunkSize = 1500;
        phone.Config().maxMsgSize = 4000;
        stores = {{"./contacts", "text/x-vcard", "2.1", [](CDS_Datastore_Agent& a) { return a.SyncWritePB(); },
                   [](CDS_Datastore_Agent& a) -> CSyncMLDB_CT& { return a.m_dbPB; }},
                  {"./calendar", "text/x-vcalendar", "1.0", [](CDS_Datastore_Agent& a) { return a.SyncWriteCal(); },
                   [](CDS_Datastore_Agent& a) -> CSyncMLDB_CT& { return a.m_dbCal; }},
                  {"./notes", "text/plain", "1.0", [](CDS_Datastore_Agent& a) { return a.SyncWriteNote(); },
                   [](CDS_Datastore_Agent& a) -> CSyncMLDB_CT& { return a.m_dbNote; }}};
        for (const Datastore& d : stores) {
            phone.AddDatastore(d.uri, d.type, d.version);
            auto agent = std::make_unique<CDS_Datastore_Agent>();
            // Each agent its own clock and store ticks: the agents run side by side.
            syncml::engine::Access::SetEnvironment(*agent, std::make_shared<syncml::test::FakeEnvironment>());
            syncml::store::Access::SetEnvironment(d.store(*agent), std::make_shared<syncml::test::FakeEnvironment>());
            agent->SetMaxObjSize(2000);
            agents.push_back(std::move(agent));
        }
    }
    CSyncMLDB_CT& Pc(std::size_t i) { return stores[i].store(*agents[i]); }
    syncml::sim::Datastore& Phone(std::size_t i) { return *phone.FindDatastore(stores[i].uri); }

    int Session() {
        std::vector<std::string> uris;
        for (const Datastore& d : stores) uris.emplace_back(d.uri);
        SSyncMLCallBack cb{};
        CDS_Session_Server server;
        if (!syncml::test::BeginServerSession(phone, uris, cb, server)) return 0;
        std::vector<std::thread> threads;
        std::vector<int> results(stores.size(), -1);
        for (std::size_t i = 0; i < stores.size(); ++i) {
            threads.emplace_back([&, i] {
                server.Attach(static_cast<int>(i), *agents[i]);
                results[i] = stores[i].run(*agents[i]);
                server.Detach(static_cast<int>(i));
            });
        }
        const int ok = server.Run();
        for (std::thread& t : threads) t.join();
        for (std::size_t i = 0; i < stores.size(); ++i) EXPECT_EQ(results[i], ok) << stores[i].uri;
        EXPECT_EQ(ok, 1) << server.GetLastErrorText();
        return ok;
    }
};

class DsSessionGolden : public testing::TestWithParam<Codec> {};

TEST_P(DsSessionGolden, SessionsExchangeTheRecordedBytes) {
    GoldenRun run(GetParam());
    std::ostringstream transcript;

    run.Phone(0).Add(Card("Phone One"));
    run.Phone(0).Add(Card("Phone Two", 3000));
    run.Phone(1).Add(Event("Phone meeting"));
    run.Phone(2).Add("phone note\r\n");
    run.Pc(0).AddItem(CxString(Card("PC One")));
    run.Pc(1).AddItem(CxString(Event("PC meeting")));
    run.Pc(2).AddItem(CxString("pc note\r\n"));
    syncml::test::Transcribe(run.phone, 1, run.Session(), transcript);

    const std::string first = run.Phone(0).items.begin()->first;
    run.Phone(0).Replace(first, Card("Phone One changed"));
    run.Phone(2).Add("second phone note\r\n");
    run.Pc(0).AddItem(CxString(Card("PC Two", 4500)));
    run.Pc(1).AddItem(CxString(Event("PC second meeting")));
    run.Pc(2).AddItem(CxString("second pc note\r\n"));
    syncml::test::Transcribe(run.phone, 2, run.Session(), transcript);

    syncml::test::CompareWithGolden(GetParam() == Codec::Xml ? "ds_session_xml" : "ds_session_wbxml",
                                    transcript.str());
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, DsSessionGolden, testing::Values(Codec::Xml, Codec::Wbxml),
                         [](const testing::TestParamInfo<Codec>& info) {
                             return std::string(info.param == Codec::Xml ? "Xml" : "Wbxml");
                         });

}  // namespace
