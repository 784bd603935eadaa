// Benchmarks of the document model: parsing and regenerating whole messages, in bytes per second.
// The baseline walks the same body with GetChildEmt, one rescan from the start per child.
#include <benchmark/benchmark.h>

#include <string>

#include "syncml/elements.h"

namespace {

const char kVCard[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;;;\r\nFN:John Doe\r\nTEL;CELL:+4912345678\r\n"
    "TEL;HOME:+4987654321\r\nEMAIL;INTERNET:john.doe@example.org\r\nEND:VCARD\r\n";

// A PC message: header, a header status and one Sync with the given number of Adds, each
// carrying a vCard of about 170 bytes (or one Replace holding itemSize bytes when itemSize > 0).
std::string Message(int commands, std::size_t itemSize) {
    CSyncMLEmtSyncML root;
    root.AddDeclaration("<?xml version=\"1.0\"?>");
    root.SetNamespace("syncml:SYNCML1.1");
    CSyncMLEmtSyncHdr* hdr = root.CreateSyncHdr();
    hdr->SetVerDTD("1.1");
    hdr->SetVerProto("SyncML/1.1");
    hdr->SetSessionID("1");
    hdr->SetMsgID(2);
    hdr->CreateTarget()->SetLoc("IMEI:356789012345678", nullptr);
    hdr->CreateSource()->SetLoc("PC Suite", nullptr);
    CSyncMLEmtSyncBody* body = root.CreateSyncBody();
    CSyncMLEmtStatus* status = body->AddStatus();
    status->SetCmdID(1);
    status->SetMsgRef(1);
    status->SetCmdRef(0);
    status->SetCmd("SyncHdr");
    status->SetData(200);
    CSyncMLEmtSync* sync = body->AddSync();
    sync->SetCmdID(2);
    sync->CreateTarget()->SetLoc("./C\\System\\Data\\Contacts.cdb", nullptr);
    sync->CreateSource()->SetLoc("./contacts", nullptr);
    sync->SetNumberOfChanges(itemSize > 0 ? 1 : commands);
    const std::string card = itemSize > 0 ? std::string(itemSize, 'x') : std::string("<![CDATA[") + kVCard + "]]>";
    for (int i = 0; i < (itemSize > 0 ? 1 : commands); ++i) {
        CSyncMLEmtChange* change = itemSize > 0 ? static_cast<CSyncMLEmtChange*>(sync->AddReplace())
                                                : static_cast<CSyncMLEmtChange*>(sync->AddAdd());
        change->SetCmdID(3 + i);
        change->CreateMeta()->AddMetInf("Type", "text/x-vcard");
        CSyncMLEmtItem* item = change->AddItem();
        item->CreateSource()->SetLoc(("pc-" + std::to_string(i)).c_str(), nullptr);
        item->SetData(card.data(), static_cast<int>(card.size()));
    }
    body->m_bFinal = true;
    int n = 0;
    const char* xml = root.MakeXML(n);
    return std::string(xml, n - 1);
}

void ParseAndRegenerate(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        CSyncMLEmtSyncML root;
        root.Parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        int n = 0;
        benchmark::DoNotOptimize(root.MakeXML(n));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["message_bytes"] = static_cast<double>(text.size());
}

void BM_HundredCommands(benchmark::State& state) {
    static const std::string text = Message(100, 0);
    ParseAndRegenerate(state, text);
}
BENCHMARK(BM_HundredCommands);

void BM_OneMegabyteItem(benchmark::State& state) {
    static const std::string text = Message(1, 1 << 20);
    ParseAndRegenerate(state, text);
}
BENCHMARK(BM_OneMegabyteItem);

void BM_Generate_HundredCommands(benchmark::State& state) {
    static const std::string text = Message(100, 0);
    CSyncMLEmtSyncML root;
    root.Parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    for (auto _ : state) {
        int n = 0;
        benchmark::DoNotOptimize(root.MakeXML(n));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Generate_HundredCommands);

// Baseline: the children of the Sync of the 100-command message found by asking GetChildEmt
// for index 0, 1, 2, ..., each call rescanning from the start and copying tag and content.
void BM_Baseline_IndexedRescan_HundredCommands(benchmark::State& state) {
    static const std::string text = Message(100, 0);
    const std::size_t open = text.find("<Sync>") + 6;
    const std::size_t close = text.rfind("</Sync>");
    const std::string sync = text.substr(open, close - open);
    for (auto _ : state) {
        char* tag = nullptr;
        char* content = nullptr;
        int tagLen = 0, contentLen = 0;
        for (int i = 0; GetChildEmt(i, sync.data(), static_cast<int>(sync.size()), tag, tagLen, content, contentLen); ++i) {
            delete[] tag;
            delete[] content;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sync.size()));
}
BENCHMARK(BM_Baseline_IndexedRescan_HundredCommands);

// The same children found in one pass: a full parse of the Sync element.
void BM_SinglePass_HundredCommands(benchmark::State& state) {
    static const std::string text = Message(100, 0);
    const std::size_t open = text.find("<Sync>") + 6;
    const std::size_t close = text.rfind("</Sync>");
    const std::string sync = text.substr(open, close - open);
    for (auto _ : state) {
        CSyncMLEmtSync element;
        benchmark::DoNotOptimize(element.Parse(sync.data(), static_cast<int>(sync.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sync.size()));
}
BENCHMARK(BM_SinglePass_HundredCommands);

}  // namespace
