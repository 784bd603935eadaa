// Building one server-phase message of n pending adds (caps off, a message
// size that never limits): the cost per command must stay flat as n grows.
// The "Plain" variants make every size decision by generating and measuring
// the whole probe, as a baseline whose cost per command grows with n.
#include <string>

#include <benchmark/benchmark.h>

#include "engine/access.h"
#include "engine/probe_meter.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

namespace {

class BenchAgent : public CSyncMLAgent_Recipient {
public:
    BenchAgent(int n, bool wbxml) {
        if (!wbxml) SetXMLCodec();
        CSyncMLAgent::SetMaxMsgSize(64 * 1024 * 1024);
        m_nMaxAddItem = -1;
        m_nMaxObjSize = -1;
        m_pCurDB = &m_dbPB;
        m_strCTType = "text/x-vcard";
        m_strSourceDB = "./contacts";
        m_strTargetDB = "./pcdb";
        const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Surname;Given\r\nTEL;CELL:+1555000000\r\nEND:VCARD";
        for (int i = 0; i < n; ++i) {
            const CxString uid = "pc-" + std::to_string(100000 + i);
            m_dbPB.AddItem(card.data(), static_cast<int>(card.size()), &uid);
        }
    }
    // One message of the server phase answering a phone message that carries only its header.
    int BuildOne(std::string& phone) {
        m_statusWait.Clear();
        m_nCmdID = 1;
        m_nLastStatus = 200;
        CSyncMLEmtSyncML reply;
        DeclareSyncML(reply);
        bool done = false;
        return ParseSyncMsgServer(reinterpret_cast<unsigned char*>(phone.data()), static_cast<int>(phone.size()),
                                  reply, done);
    }
};

std::string PhoneMessage() {
    return "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID>"
           "<MsgID>3</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1</LocURI></Source></SyncHdr>"
           "<SyncBody><Final/></SyncBody></SyncML>";
}

void Run(benchmark::State& state, bool wbxml, bool plain) {
    const int n = static_cast<int>(state.range(0));
    BenchAgent agent(n, wbxml);
    std::string phone = PhoneMessage();
    syncml::engine::Access::Env(agent).probe.measureEveryProbe = plain;
    for (auto _ : state) {
        if (!agent.BuildOne(phone)) state.SkipWithError("message not built");
    }
    syncml::engine::Access::Env(agent).probe.measureEveryProbe = false;
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_command"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ServerMessageXml(benchmark::State& state) { Run(state, false, false); }
void BM_ServerMessageWbxml(benchmark::State& state) { Run(state, true, false); }
void BM_ServerMessageXmlPlain(benchmark::State& state) { Run(state, false, true); }

BENCHMARK(BM_ServerMessageXml)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerMessageWbxml)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerMessageXmlPlain)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
