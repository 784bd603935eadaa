// Resource bounds of a session fed hostile phone messages: the heap a session
// uses beyond that of a minimal session stays within a fixed multiple of the
// bytes the phone sent, deep nesting neither overflows the stack nor takes
// long, and every session ends in bounded time. Links the counting allocator,
// which counts every operator new of the program, so it is a program of its own.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/counting_allocator.h"
#include "support/fake_host.h"
#include "support/resident_memory.h"
#include "support/sent_messages.h"
#include "support/temp_home.h"
#include "syncml/agent_recipient.h"

namespace {

using syncml::test::ToWbxml;

struct Measure {
    std::size_t peakExtra = 0;  // peak heap of the session above the heap before it
    std::size_t received = 0;
    double seconds = 0;
};

// Runs a read session on a thread of its own with a 1 MB stack (a quarter of
// a common default) and measures it.
Measure RunSession(const std::vector<std::string>& messages, bool xml, bool hostFixesSize) {
    Measure m;
    struct Job {
        const std::vector<std::string>* messages;
        bool xml, fixed;
        Measure* m;
    } job{&messages, xml, hostFixesSize, &m};
    auto body = [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        // The phone hands over its messages one per receive, then fails the
        // receive; it keeps nothing, so the heap measured is the session's.
        syncml::test::FakeHost phone;
        phone.incoming.assign(j->messages->begin(), j->messages->end());
        phone.keepRecords = false;
        {
            CSyncMLAgent_Recipient agent;
            SSyncMLCallBack cb = phone.CallBack();
            agent.SetCallBack(&cb);
            if (j->xml) agent.SetXMLCodec();
            if (j->fixed) agent.CSyncMLAgent::SetMaxMsgSize(1 << 20);
            const std::size_t before = syncml::test::heap::InUse();
            syncml::test::heap::ResetPeak();
            const auto start = std::chrono::steady_clock::now();
            agent.SyncReadPB();
            j->m->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            j->m->peakExtra = syncml::test::heap::Peak() - before;
        }
        j->m->received = phone.receivedBytes;
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return m;
}

std::string Header(const std::string& meta = "") {
    return "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>7</SessionID>"
           "<MsgID>1</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1</LocURI></Source>" +
           meta + "</SyncHdr>";
}

std::string Alert() {
    return "<Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>./pcdb</LocURI></Target><Source>"
           "<LocURI>./contacts</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>0</Last><Next>200</Next>"
           "</Anchor></Meta></Item></Alert>";
}

std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A second message: a Sync with the given body.
std::string SyncMessage(const std::string& commands) {
    std::string h = Header();
    h.replace(h.find("<MsgID>1"), 8, "<MsgID>2");
    return h + "<SyncBody><Sync><CmdID>2</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts"
               "</LocURI></Source>" + commands + "</Sync><Final/></SyncBody></SyncML>";
}

std::string Add(int i, const std::string& meta, const std::string& data, bool more = false) {
    return "<Add><CmdID>" + std::to_string(i + 3) + "</CmdID><Item><Source><LocURI>u" + std::to_string(i) +
           "</LocURI></Source>" + meta + "<Data>" + data + "</Data>" + (more ? "<MoreData/>" : "") + "</Item></Add>";
}

struct Case {
    const char* name;
    bool xml;
    std::function<std::vector<std::string>()> messages;
};

const std::string kFirst = Header() + "<SyncBody>" + Alert() + "<Final/></SyncBody></SyncML>";

const Case kCases[] = {
    {"nesting 200000 deep in the body", true,
     [] { return std::vector<std::string>{Header() + "<SyncBody>" + Repeat("<Sync>", 200000)}; }},
    {"nesting 200000 deep in a header element", true,
     [] { return std::vector<std::string>{"<SyncML><SyncHdr>" + Repeat("<Meta>", 200000)}; }},
    {"nesting 100000 deep as WBXML", false,
     [] {
         // The encoder refuses such depth: one Sync (tag with content, 0x6A) holding Final
         // (0x12) is encoded, and its tokens are then repeated around Final.
         std::string w = ToWbxml(Header() + "<SyncBody><Sync><Final/></Sync></SyncBody></SyncML>", false);
         const std::size_t at = w.find("\x6A\x12\x01");
         if (at == std::string::npos) return std::vector<std::string>{};
         w.replace(at, 3, std::string(100000, '\x6A') + '\x12' + std::string(100000, '\x01'));
         return std::vector<std::string>{w};
     }},
    {"20000 Adds in one message", true,
     [] {
         std::string adds;
         for (int i = 0; i < 20000; ++i) adds += Add(i, "", "BEGIN:VCARD\r\nN:x\r\nEND:VCARD");
         return std::vector<std::string>{kFirst, SyncMessage(adds)};
     }},
    {"sizes of gigabytes announced", true,
     [] {
         const std::string meta = "<Meta><Size xmlns=\"syncml:metinf\">2000000000</Size></Meta>";
         std::string first = Header("<Meta><MaxMsgSize xmlns=\"syncml:metinf\">2000000000</MaxMsgSize>"
                                    "<MaxObjSize xmlns=\"syncml:metinf\">2000000000</MaxObjSize></Meta>") +
                             "<SyncBody>" + Alert() + "<Final/></SyncBody></SyncML>";
         return std::vector<std::string>{
             first, SyncMessage("<NumberOfChanges>2000000000</NumberOfChanges>" + Add(0, meta, "AAAA", true))};
     }},
    {"a chunked item told 2 GB, sent in small chunks", true,
     [] {
         const std::string meta = "<Meta><Size xmlns=\"syncml:metinf\">2000000000</Size></Meta>";
         std::vector<std::string> m{kFirst};
         for (int i = 0; i < 50; ++i) m.push_back(SyncMessage(Add(0, i == 0 ? meta : "", std::string(1000, 'A'), true)));
         return m;
     }},
    {"50000 entities", true,
     [] { return std::vector<std::string>{kFirst, SyncMessage(Add(0, "", Repeat("&amp;&lt;&#65;", 50000)))}; }},
    {"WBXML with a string table told 2 GB long", false,
     [] {
         std::string w = ToWbxml(kFirst);
         // version, public id, charset, then the string table length (multi-byte integer).
         const std::string huge = "\x87\xFF\xFF\xFF\x7F";
         return std::vector<std::string>{w.substr(0, 3) + huge + "abc"};
     }},
    {"WBXML opaque data told 2 GB long", false,
     [] {
         std::string w = ToWbxml(kFirst);
         return std::vector<std::string>{w + "\xC3\x87\xFF\xFF\xFF\x7F" + "xyz"};
     }},
};

TEST(SessionBounds, HeapTimeAndStackStayBoundedWhateverThePhoneSends) {
    syncml::test::TempHome home;
    // The heap of a minimal session: its buffers, its store, its reply.
    const Measure base = RunSession({kFirst}, true, true);
    const Measure baseWbxml = RunSession({ToWbxml(kFirst)}, false, true);

    ASSERT_GT(base.received, 0u);
    ASSERT_GT(baseWbxml.received, 0u);
    // Parsed elements cost some ten times their text (20000 small Adds: 15 times).
    constexpr std::size_t kFactor = 24;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No store or backup of an earlier case: a session that finds the
        // backup of a failed one recovers it, and that is not this case's cost.
        std::filesystem::remove_all(home.data());
        const std::vector<std::string> messages = c.messages();
        ASSERT_FALSE(messages.empty());
        ASSERT_FALSE(messages[0].empty());
        const Measure m = RunSession(messages, c.xml, true);
        const Measure& b = c.xml ? base : baseWbxml;
        ASSERT_GT(m.received, 0u);
        const std::size_t extra = m.peakExtra > b.peakExtra ? m.peakExtra - b.peakExtra : 0;
        EXPECT_LE(extra, kFactor * m.received)
            << extra << " bytes of heap beyond a minimal session for " << m.received << " bytes received";
        EXPECT_LT(m.seconds, 10.0);
        std::printf("%-48s received %8zu  heap beyond minimal %9zu (%.2f x)  %.2f s\n", c.name, m.received, extra,
                    static_cast<double>(extra) / static_cast<double>(m.received), m.seconds);
    }
}

// Without a size fixed by the host, an announced message size sets the size
// of the receive buffer (four times the size, taken up to 16 MB); the buffer's
// pages take memory only as a message fills them, and what the PC sends goes
// out without a buffer of that size: a session that announces 2,000,000,000
// costs resident memory for what it sends, not for what it announces. The
// buffers come from calloc, which the counting above does not see, so the
// process's resident peak (VmHWM) is measured.
TEST(SessionBounds, AnAnnouncedMessageSizeCostsWhatArrives) {
    syncml::test::TempHome home;
    const std::string first = Header("<Meta><MaxMsgSize xmlns=\"syncml:metinf\">2000000000</MaxMsgSize></Meta>") +
                              "<SyncBody>" + Alert() + "<Final/></SyncBody></SyncML>";
    RunSession({first, SyncMessage(Add(0, "", "x"))}, true, false);  // warm: threads' arenas, lazy tables
    const long before = syncml::test::ResidentKb();
    ASSERT_TRUE(syncml::test::ResetResidentPeak());
    const Measure m = RunSession({first, SyncMessage(Add(0, "", "x"))}, true, false);
    const long peak = syncml::test::StatusKb("VmHWM:");
    std::printf("announced 2000000000: counted heap peak %zu bytes, resident %ld KB before, peak %ld KB\n",
                m.peakExtra, before, peak);
    if (syncml::test::kMeasureMemory) {
        EXPECT_LT(peak - before, 4 * 1024) << "KB resident for a session that announced 2,000,000,000";
    }
}

}  // namespace
