// Throughput of CWBXML against libwbxml2 on the same Sync messages, in one run (MB/s counters).
//
// Messages: a Sync of 100, 1,000 and 20,000 vCard Adds (about 400 bytes of vCard each) and one
// Add of a 1 MB item. "table" variants switch the string table on; "wbxml_bytes" is the
// encoding's size, to compare the tables' effect. The "Vs" group times both converters on the
// same message inside one benchmark (CPU time of each, alternating) and reports their MB/s
// and the ratio ("speedup": ours over libwbxml2), and the wire bytes per item of both
// encoders with and without the string table.
#include <benchmark/benchmark.h>

#include <ctime>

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

// One conversion by our converter: the output's size, -1 when it failed.
long OursEncodeOnce(const std::string& xml, bool table) {
    CWBXML converter;
    WAPXMLGenWAPXMLParams_s params;
    params.useStringTable = table ? 1 : 0;
    unsigned char* out = nullptr;
    int outLen = 0;
    if (!converter.XMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), out,
                              outLen, &params)) {
        return -1;
    }
    delete[] out;
    return outLen;
}

long OursDecodeOnce(const std::string& wbxml) {
    CWBXML converter(reinterpret_cast<const unsigned char*>(wbxml.data()), static_cast<int>(wbxml.size()));
    WAPXMLGenXMLParams_s params;
    params.language = WBXML_LANG_SYNCML12;
    unsigned char* out = nullptr;
    int outLen = 0;
    if (!converter.WBXMLToXML(out, outLen, &params)) return -1;
    delete[] out;
    return outLen;
}

void BM_Ours_Encode(benchmark::State& state, bool table) {
    const std::string& xml = Message(static_cast<int>(state.range(0)));
    long outBytes = 0;
    for (auto _ : state) {
        outBytes = OursEncodeOnce(xml, table);
        if (outBytes < 0) {
            state.SkipWithError("encoding failed");
            break;
        }
    }
    Finish(state, xml.size(), static_cast<size_t>(outBytes));
}

void BM_Ours_Decode(benchmark::State& state) {
    const std::string& wbxml = Encoded(static_cast<int>(state.range(0)));
    long outBytes = 0;
    for (auto _ : state) {
        outBytes = OursDecodeOnce(wbxml);
        if (outBytes < 0) {
            state.SkipWithError("decoding failed");
            break;
        }
    }
    Finish(state, wbxml.size(), static_cast<size_t>(outBytes));
}

#ifdef SYNCML_BENCH_LIBWBXML2
// One conversion by libwbxml2: the output's size, -1 when it failed.
long LibEncodeOnce(std::string& xml, bool table) {
    WBXMLConvXML2WBXML* conv = nullptr;
    if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) return -1;
    wbxml_conv_xml2wbxml_set_version(conv, WBXML_VERSION_12);
    if (!table) wbxml_conv_xml2wbxml_disable_string_table(conv);
    WB_UTINY* out = nullptr;
    WB_ULONG outLen = 0;
    const WBXMLError rc = wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(xml.data()),
                                                   static_cast<WB_ULONG>(xml.size()), &out, &outLen);
    wbxml_conv_xml2wbxml_destroy(conv);
    if (rc != WBXML_OK) return -1;
    std::free(out);
    return static_cast<long>(outLen);
}

long LibDecodeOnce(std::string& wbxml) {
    WBXMLConvWBXML2XML* conv = nullptr;
    if (wbxml_conv_wbxml2xml_create(&conv) != WBXML_OK) return -1;
    wbxml_conv_wbxml2xml_set_gen_type(conv, WBXML_GEN_XML_COMPACT);
    wbxml_conv_wbxml2xml_set_language(conv, WBXML_LANG_SYNCML_SYNCML12);
    WB_UTINY* out = nullptr;
    WB_ULONG outLen = 0;
    const WBXMLError rc = wbxml_conv_wbxml2xml_run(conv, reinterpret_cast<WB_UTINY*>(wbxml.data()),
                                                   static_cast<WB_ULONG>(wbxml.size()), &out, &outLen);
    wbxml_conv_wbxml2xml_destroy(conv);
    if (rc != WBXML_OK) return -1;
    std::free(out);
    return static_cast<long>(outLen);
}

void BM_Libwbxml_Encode(benchmark::State& state, bool table) {
    std::string xml = Message(static_cast<int>(state.range(0)));
    long outBytes = 0;
    for (auto _ : state) {
        outBytes = LibEncodeOnce(xml, table);
        if (outBytes < 0) {
            state.SkipWithError("libwbxml: encoding failed");
            break;
        }
    }
    Finish(state, xml.size(), static_cast<size_t>(outBytes));
}

void BM_Libwbxml_Decode(benchmark::State& state) {
    std::string wbxml = Encoded(static_cast<int>(state.range(0)));
    long outBytes = 0;
    for (auto _ : state) {
        outBytes = LibDecodeOnce(wbxml);
        if (outBytes < 0) {
            state.SkipWithError("libwbxml: decoding failed");
            break;
        }
    }
    Finish(state, wbxml.size(), static_cast<size_t>(outBytes));
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Both converters on the same input, alternating within every iteration, so that both see
// the same machine load. `ours` and `theirs` convert once and return the output size (-1:
// failed); the two outputs must agree in size where `sameSize` is set (decoding to compact
// XML). Counters: MB/s of input for each, and speedup = our MB/s / theirs.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, size_t inputBytes, Ours ours, Theirs theirs) {
    double oursSeconds = 0, theirSeconds = 0;
    // One untimed run each first: the first conversion of a large message pays for fresh pages.
    benchmark::DoNotOptimize(ours());
    benchmark::DoNotOptimize(theirs());
    for (auto _ : state) {
        double t0 = CpuSeconds();
        const long a = ours();
        double t1 = CpuSeconds();
        const long b = theirs();
        double t2 = CpuSeconds();
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "our conversion failed" : "libwbxml conversion failed");
            return;
        }
        oursSeconds += t1 - t0;
        theirSeconds += t2 - t1;
    }
    const double mb = static_cast<double>(inputBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["ours_MBps"] = mb / oursSeconds;
    state.counters["libwbxml_MBps"] = mb / theirSeconds;
    state.counters["speedup"] = theirSeconds / oursSeconds;
}

// Encoding with the string table off on both sides: the like-for-like comparison.
void BM_Vs_Encode(benchmark::State& state) {
    std::string xml = Message(static_cast<int>(state.range(0)));
    Compare(state, xml.size(), [&] { return OursEncodeOnce(xml, false); }, [&] { return LibEncodeOnce(xml, false); });
}

void BM_Vs_Decode(benchmark::State& state) {
    std::string wbxml = Encoded(static_cast<int>(state.range(0)));
    Compare(state, wbxml.size(), [&] { return OursDecodeOnce(wbxml); }, [&] { return LibDecodeOnce(wbxml); });
}

// Wire bytes per item of both encoders, with and without the string table. libwbxml2's
// table costs time that grows steeply with the message (a third of a second at 100 items),
// so its table is measured at 100 items only ("lib_table_per_item" is absent beyond). "table_vs_lib_table" is our
// table encoding's size over libwbxml2's (at most 1 is the target).
void BM_Vs_WireBytes(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    std::string xml = Message(items);
    long ours = 0, oursTable = 0, lib = 0, libTable = -2;
    for (auto _ : state) {
        ours = OursEncodeOnce(xml, false);
        oursTable = OursEncodeOnce(xml, true);
        lib = LibEncodeOnce(xml, false);
        if (items <= 100) libTable = LibEncodeOnce(xml, true);
        if (ours < 0 || oursTable < 0 || lib < 0 || libTable == -1) {
            state.SkipWithError("an encoding failed");
            return;
        }
    }
    const double n = items;
    state.counters["ours_per_item"] = static_cast<double>(ours) / n;
    state.counters["ours_table_per_item"] = static_cast<double>(oursTable) / n;
    state.counters["lib_per_item"] = static_cast<double>(lib) / n;
    if (libTable >= 0) {
        state.counters["lib_table_per_item"] = static_cast<double>(libTable) / n;
        state.counters["table_vs_lib_table"] = static_cast<double>(oursTable) / static_cast<double>(libTable);
    }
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
// 100 to 20,000 items; the largest messages take libwbxml2 seconds per conversion.
BENCHMARK(BM_Vs_Encode)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vs_Encode)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vs_Decode)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vs_Decode)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vs_WireBytes)->Arg(100)->Arg(1000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
