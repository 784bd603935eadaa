// Whole sessions of every agent class against the simulated phone, compared
// byte for byte with recorded transcripts (tests/golden/data/<case>.txt): two
// sessions each — a first one with items on both sides, then an incremental
// one with additions, changes and deletions on both sides and a large item
// each way in chunks. The clock, the store's ticks and the randomness are
// fixed, so every run exchanges the same bytes. A change of any message byte
// fails here and shows the first differing line.
//
// SYNCML_GOLDEN_UPDATE=1 rewrites the transcripts (only when a change of the
// messages is intended).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/access.h"
#include "phone_sim.h"
#include "san_push.h"
#include "store/store_access.h"
#include "support/fake_environment.h"
#include "support/temp_home.h"
#include "transcript.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

namespace {

using syncml::sim::Codec;
using syncml::sim::SimulatedPhone;

// How the session is opened.
enum class Opening { ByPhone, ByPc, BySan };

struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> make;
    Opening opening;
    Codec codec;
    int version;   // the phone's SyncML version
    bool messages; // the message store (SMS) instead of contacts
};

template <class Agent>
std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> Make() {
    return [] { return std::make_unique<Agent>(); };
}

// The stores' tick: one step per read from a fixed start, shared by every
// store of the agent.
class SteppingTicks : public syncml::platform::SystemEnvironment {
public:
    int32_t Ticks() override { return tick_++; }

private:
    int32_t tick_ = 500000;
};

std::string Card(const std::string& name, std::size_t pad = 0) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nNOTE:" + std::string(pad, 'x') + "\r\nEND:VCARD\r\n";
}
std::string Sms(const std::string& text) {
    return "BEGIN:VMSG\r\nVERSION:1.1\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VMSG\r\n";
}

using syncml::test::CompareWithGolden;
using syncml::test::Transcribe;

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, SessionsExchangeTheRecordedBytes) {
    const GoldenCase& c = GetParam();
    syncml::test::TempHome home;

    syncml::sim::PhoneConfig config;
    config.codec = c.codec;
    config.version = c.version;
    config.chunkSize = 1500;
    SimulatedPhone phone(config);
    const char* uri = c.messages ? "./Messages" : "./contacts";
    auto& ds = c.messages ? phone.AddDatastore(uri, "text/x-vMessage", "1.1")
                          : phone.AddDatastore(uri, "text/x-vcard", "2.1");
    auto item = [&](const std::string& name, std::size_t pad = 0) {
        return c.messages ? Sms(name + std::string(pad, 'y')) : Card(name, pad);
    };
    syncml::sim::SanPushPhone push(phone);

    std::unique_ptr<CSyncMLAgent_Recipient> agent = c.make();
    auto env = std::make_shared<syncml::test::FakeEnvironment>();
    syncml::engine::Access::SetEnvironment(*agent, env);
    const auto storeTicks = std::make_shared<SteppingTicks>();
    for (CSyncMLDB_CT* db : std::initializer_list<CSyncMLDB_CT*>{&agent->m_dbPB, &agent->m_dbCal, &agent->m_dbTask,
                                                                  &agent->m_dbNote, &agent->m_dbBookMark,
                                                                  &agent->m_dbMessage, &agent->m_dbMms}) {
        syncml::store::Access::SetEnvironment(*db, storeTicks);
    }
    agent->SetMaxObjSize(2000);
    agent->SetClientDevice("IMEI:350000000000001", "");
    agent->SetServerDevice("PC Suite", "");
    agent->SetClientDB(uri, "");
    agent->SetServerDB("./pcdb", "");
    if (c.codec == Codec::Xml) agent->SetXMLCodec();
    if (c.opening == Opening::BySan) {
        auto* server = dynamic_cast<CDS_Server_Agent*>(agent.get());
        ASSERT_NE(server, nullptr);
        server->GetSAN()->SetServerURI("PC Suite");
        server->GetSAN()->CreateSyncItem(206, c.messages ? 3 : 7, uri);
    }
    SSyncMLCallBack cb = c.opening == Opening::BySan ? push.CallBack() : phone.CallBack();
    ASSERT_EQ(agent->SetCallBack(&cb), 1);
    CSyncMLDB_CT& store = c.messages ? static_cast<CSyncMLDB_CT&>(agent->m_dbMessage) : agent->m_dbPB;
    auto run = [&] {
        if (c.opening == Opening::ByPhone) phone.BeginPhoneSession(uri);
        if (c.opening == Opening::ByPc) phone.BeginPcSession();
        return c.messages ? agent->SyncWriteMessage() : agent->SyncWritePB();
    };

    std::ostringstream transcript;
    // First session: items on both sides, one of the phone's in chunks.
    ds.Add(item("Phone One"));
    ds.Add(item("Phone Two", 3000));
    store.AddItem(CxString(item("PC One")));
    Transcribe(phone, 1, run(), transcript);

    // Second session: changes on both sides, a large PC item in chunks.
    const std::string first = ds.items.begin()->first;
    ds.Replace(first, item("Phone One changed"));
    ds.Add(item("Phone Three"));
    store.AddItem(CxString(item("PC Two", 4500)));
    store.AddItem(CxString(item("PC Three")));
    int handle = 0;
    CxString text;
    for (int i = 0; store.GetItemByIndex(i, handle, text); ++i) {
        if (text.find("Phone Two") != CxString::npos) {
            store.DeleteItem(handle);
            break;
        }
    }
    Transcribe(phone, 2, run(), transcript);

    CompareWithGolden(c.name, transcript.str());
}

const GoldenCase kCases[] = {
    {"recipient_wbxml", Make<CSyncMLAgent_Recipient>(), Opening::ByPhone, Codec::Wbxml, 11, false},
    {"recipient_xml", Make<CSyncMLAgent_Recipient>(), Opening::ByPhone, Codec::Xml, 11, false},
    {"generic_wbxml", Make<CGenericDS_SyncML_Agent>(), Opening::ByPhone, Codec::Wbxml, 12, false},
    {"generic_xml", Make<CGenericDS_SyncML_Agent>(), Opening::ByPhone, Codec::Xml, 11, false},
    {"sszv30", Make<CSSZV30_SyncML_Agent>(), Opening::ByPhone, Codec::Wbxml, 11, false},
    {"ssd830", Make<CSSD830_SyncML_Agent>(), Opening::ByPhone, Codec::Wbxml, 11, false},
    {"u600", Make<CU600_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"originator_wbxml", Make<CSyncMLAgent_Originator>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"originator_xml", Make<CSyncMLAgent_Originator>(), Opening::ByPc, Codec::Xml, 11, false},
    {"sek750i", Make<CSEK750I_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"nkn80", Make<CNKN80_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"motoz3", Make<CMotoZ3_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"nkn73", Make<CNKN73_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 12, false},
    {"sse740", Make<CSSE740_SyncML_Agent>(), Opening::ByPc, Codec::Wbxml, 11, false},
    {"ds_server", Make<CDS_Server_Agent>(), Opening::BySan, Codec::Wbxml, 12, false},
    {"nokia_message", Make<CNokia_Message_Agent>(), Opening::BySan, Codec::Wbxml, 12, true},
    {"nokia_message11", Make<CNokia_Message_Agent11>(), Opening::ByPc, Codec::Wbxml, 11, true},
};

INSTANTIATE_TEST_SUITE_P(AllAgents, Golden, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
