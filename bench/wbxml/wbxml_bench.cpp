// Throughput of CWBXML against libwbxml2 on the same Sync messages, in one run (MB/s counters).
//
// Messages: a Sync of 100, 1,000 and 20,000 vCard Adds (about 400 bytes of vCard each) and one
// Add of a 1 MB item. "table" variants switch the string table on; "wbxml_bytes" is the
// encoding's size, to compare the tables' effect.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "wbxml/wbxml.h"

#ifdef SYNCML_BENCH_LIBWBXML2
#include SYNCML_LIBWBXML2_HEADER
#endif

namespace {

std::string VCard(int i) {
    const std::string n = std::to_string(i);
    std::string v = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Surname" + n + ";Given" + n + ";;;\r\nFN:Given" + n + " Surname" + n +
                    "\r\nTEL;CELL:+49 170 " + std::to_string(1000000 + i) + "\r\nTEL;WORK:+49 30 " +
                    std::to_string(2000000 + i) + "\r\nEMAIL;INTERNET:given" + n + ".surname@example.com\r\n"
                    "ADR;HOME:;;Street " + n + ";Berlin;;10115;Germany\r\nORG:Example GmbH;Department " + n +
                    "\r\nTITLE:Engineer\r\nNOTE:";
    while (v.size() < 380) v += "Note text for contact " + n + ". ";
    return v + "\r\nEND:VCARD\r\n";
}

std::string SyncMessage(int items, size_t itemSize) {
    std::string m =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\" "
        "\"http://www.openmobilealliance.org/tech/DTD/OMA-TS-SyncML_RepPro_DTD-V1_2.dtd\">"
        "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
        "<SessionID>1</SessionID><MsgID>2</MsgID><Target><LocURI>IMEI:350000000000000</LocURI></Target>"
        "<Source><LocURI>PC Suite</LocURI></Source><Meta><MaxMsgSize xmlns=\"syncml:metinf\">1000000</MaxMsgSize>"
        "</Meta></SyncHdr><SyncBody><Sync><CmdID>1</CmdID><Target><LocURI>./contacts</LocURI></Target>"
        "<Source><LocURI>Contacts</LocURI></Source><NumberOfChanges>" + std::to_string(items) + "</NumberOfChanges>";
    for (int i = 0; i < items; ++i) {
        std::string data = itemSize == 0 ? VCard(i) : std::string(itemSize, 'v');
        m += "<Add><CmdID>" + std::to_string(i + 2) + "</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
             "</Meta><Item><Source><LocURI>" + std::to_string(100000 + i) + "</LocURI></Source><Data><![CDATA[" +
             data + "]]></Data></Item></Add>";
    }
    return m + "</Sync><Final></Final></SyncBody></SyncML>";
}

// Inputs are made once per shape: 0 items stands for the 1 MB single-item message.
const std::string& Message(int items) {
    static std::map<int, std::string> cache;
    auto it = cache.find(items);
    if (it == cache.end()) it = cache.emplace(items, items == 0 ? SyncMessage(1, 1 << 20) : SyncMessage(items, 0)).first;
    return it->second;
}

std::string OurEncode(const std::string& xml, bool table) {
    CWBXML converter;
    WAPXMLGenWAPXMLParams_s params;
    params.useStringTable = table ? 1 : 0;
    unsigned char* out = nullptr;
    int outLen = 0;
    if (!converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), out,
                              outLen, &params)) {
        return {};
    }
    std::string s(reinterpret_cast<char*>(out), static_cast<size_t>(outLen));
    delete[] out;
    return s;
}

const std::string& Encoded(int items) {
    static std::map<int, std::string> cache;
    auto it = cache.find(items);
    if (it == cache.end()) it = cache.emplace(items, OurEncode(Message(items), false)).first;
    return it->second;
}

void Finish(benchmark::State& state, size_t inputBytes, size_t outputBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
    state.counters["input_bytes"] = static_cast<double>(inputBytes);
    state.counters["output_bytes"] = static_cast<double>(outputBytes);
}

void BM_Ours_Encode(benchmark::State& state, bool table) {
    const std::string& xml = Message(static_cast<int>(state.range(0)));
    size_t outBytes = 0;
    for (auto _ : state) {
        CWBXML converter;
        WAPXMLGenWAPXMLParams_s params;
        params.useStringTable = table ? 1 : 0;
        unsigned char* out = nullptr;
        int outLen = 0;
        if (!converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()),
                                  out, outLen, &params)) {
            state.SkipWithError("encoding failed");
            break;
        }
        outBytes = static_cast<size_t>(outLen);
        delete[] out;
    }
    Finish(state, xml.size(), outBytes);
}

void BM_Ours_Decode(benchmark::State& state) {
    const std::string& wbxml = Encoded(static_cast<int>(state.range(0)));
    size_t outBytes = 0;
    for (auto _ : state) {
        CWBXML converter(reinterpret_cast<const unsigned char*>(wbxml.data()), static_cast<int>(wbxml.size()));
        WAPXMLGenXMLParams_s params;
        params.language = WBXML_LANG_SYNCML12;
        unsigned char* out = nullptr;
        int outLen = 0;
        if (!converter.WBXMLToXML(out, outLen, &params)) {
            state.SkipWithError("decoding failed");
            break;
        }
        outBytes = static_cast<size_t>(outLen);
        delete[] out;
    }
    Finish(state, wbxml.size(), outBytes);
}

#ifdef SYNCML_BENCH_LIBWBXML2
void BM_Libwbxml_Encode(benchmark::State& state, bool table) {
    std::string xml = Message(static_cast<int>(state.range(0)));
    size_t outBytes = 0;
    for (auto _ : state) {
        WBXMLConvXML2WBXML* conv = nullptr;
        if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) {
            state.SkipWithError("libwbxml: create failed");
            break;
        }
        wbxml_conv_xml2wbxml_set_version(conv, WBXML_VERSION_12);
        if (!table) wbxml_conv_xml2wbxml_disable_string_table(conv);
        WB_UTINY* out = nullptr;
        WB_ULONG outLen = 0;
        const WBXMLError rc = wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(xml.data()),
                                                       static_cast<WB_ULONG>(xml.size()), &out, &outLen);
        wbxml_conv_xml2wbxml_destroy(conv);
        if (rc != WBXML_OK) {
            state.SkipWithError("libwbxml: encoding failed");
            break;
        }
        outBytes = outLen;
        std::free(out);
    }
    Finish(state, xml.size(), outBytes);
}

void BM_Libwbxml_Decode(benchmark::State& state) {
    std::string wbxml = Encoded(static_cast<int>(state.range(0)));
    size_t outBytes = 0;
    for (auto _ : state) {
        WBXMLConvWBXML2XML* conv = nullptr;
        if (wbxml_conv_wbxml2xml_create(&conv) != WBXML_OK) {
            state.SkipWithError("libwbxml: create failed");
            break;
        }
        wbxml_conv_wbxml2xml_set_gen_type(conv, WBXML_GEN_XML_COMPACT);
        wbxml_conv_wbxml2xml_set_language(conv, WBXML_LANG_SYNCML_SYNCML12);
        WB_UTINY* out = nullptr;
        WB_ULONG outLen = 0;
        const WBXMLError rc = wbxml_conv_wbxml2xml_run(conv, reinterpret_cast<WB_UTINY*>(wbxml.data()),
                                                       static_cast<WB_ULONG>(wbxml.size()), &out, &outLen);
        wbxml_conv_wbxml2xml_destroy(conv);
        if (rc != WBXML_OK) {
            state.SkipWithError("libwbxml: decoding failed");
            break;
        }
        outBytes = outLen;
        std::free(out);
    }
    Finish(state, wbxml.size(), outBytes);
}
#endif

// Arguments: vCard items; 0 = the 1 MB single-item message.
void Shapes(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(1000)->Arg(20000)->Arg(0)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Ours_Encode, table_off, false)->Apply(Shapes);
BENCHMARK_CAPTURE(BM_Ours_Encode, table_on, true)->Apply(Shapes);
BENCHMARK(BM_Ours_Decode)->Apply(Shapes);
#ifdef SYNCML_BENCH_LIBWBXML2
BENCHMARK_CAPTURE(BM_Libwbxml_Encode, table_off, false)->Apply(Shapes);
// Its string table grows roughly with the cube of the message: only the small message is practical.
BENCHMARK_CAPTURE(BM_Libwbxml_Encode, table_on, true)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libwbxml_Decode)->Apply(Shapes);
#endif

}  // namespace
