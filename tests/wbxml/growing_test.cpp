// GrowingDocument: the size of a document filled element by element equals the size of
// encoding the whole text at every step; inputs it cannot follow are refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wbxml/encoder.h"
#include "wbxml_test_util.h"

namespace syncml::wbxml::test {
namespace {

std::string Pick(std::mt19937& rng, const std::vector<std::string>& from) {
    return from[rng() % from.size()];
}

// Text of up to maxLen characters from a small alphabet, so that strings repeat.
std::string Word(std::mt19937& rng, int maxLen) {
    static const char alphabet[] = "abc/.-:019";
    std::string s(1 + rng() % static_cast<unsigned>(maxLen), 'x');
    for (char& c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

// Strings that repeat over a document, long enough that the string table grows past 127 bytes
// (table offsets of two bytes).
std::vector<std::string> Pool(std::mt19937& rng) {
    std::vector<std::string> pool{"./contacts"};
    for (int i = static_cast<int>(rng() % 12); i > 0; --i) pool.push_back(Word(rng, 60));
    return pool;
}

// One command as the engine writes it: CmdID, Meta with metinf entries, an Item with a
// location, data as CDATA (any bytes but the end marker) or text, MoreData.
std::string Command(std::mt19937& rng, const std::vector<std::string>& pool) {
    const std::string name = Pick(rng, {"Add", "Replace", "Delete", "Copy"});
    std::string x = "<" + name + "><CmdID>" + std::to_string(rng() % 40) + "</CmdID>";
    if (rng() % 4 != 0) {
        x += "<Meta><Type xmlns=\"syncml:metinf\">" + Pick(rng, {"text/x-vcard", "text/plain", Word(rng, 30)}) +
             "</Type>";
        if (rng() % 3 == 0) x += "<Size xmlns=\"syncml:metinf\">" + std::to_string(rng() % 100000) + "</Size>";
        x += "</Meta>";
    }
    x += "<Item>";
    const std::string where = rng() % 2 ? "Source" : "Target";
    x += "<" + where + "><LocURI>" + (rng() % 3 == 0 ? Pick(rng, pool) : Word(rng, rng() % 6 == 0 ? 200 : 8)) +
         "</LocURI></" + where + ">";
    switch (rng() % 4) {
        case 0:
            break;
        case 1:
            x += "<Data>" + Word(rng, 20) + "</Data>";
            break;
        default: {
            std::string data(rng() % (rng() % 10 == 0 ? 3000 : 80), '\0');
            for (char& c : data) c = static_cast<char>(rng() % 256);
            for (std::size_t at; (at = data.find("]]>")) != std::string::npos;) data[at] = 'x';
            x += "<Data><![CDATA[" + data + "]]></Data>";
        }
    }
    if (rng() % 5 == 0) x += rng() % 2 ? "<MoreData/>" : "<MoreData></MoreData>";
    return x + "</Item></" + name + ">";
}

struct Document {
    std::string opening;  // up to where the commands go
    std::string closing;
};

// A message with statuses before a Sync (which the commands fill) and closing tags, an empty
// Final or nothing after it.
Document RandomDocument(std::mt19937& rng, const std::vector<std::string>& pool) {
    Document d;
    if (rng() % 2) d.opening += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (rng() % 3 == 0) d.opening += "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" \"x\">";
    const bool v12 = rng() % 2;
    d.opening += v12 ? "<SyncML xmlns=\"SYNCML:SYNCML1.2\">" : "<SyncML xmlns=\"SYNCML:SYNCML1.1\">";
    d.opening += "<SyncHdr><VerDTD>" + std::string(v12 ? "1.2" : "1.1") + "</VerDTD><MsgID>" +
                 std::to_string(rng() % 100) + "</MsgID></SyncHdr><SyncBody>";
    for (int i = static_cast<int>(rng() % 12); i > 0; --i) {
        d.opening += "<Status><CmdID>" + std::to_string(rng() % 40) + "</CmdID><Cmd>" +
                     Pick(rng, {"Add", "Sync", "Alert"}) + "</Cmd><SourceRef>" + Word(rng, 8) + "</SourceRef><Data>" +
                     Pick(rng, {"200", "201", "213"}) + "</Data></Status>";
    }
    d.opening += "<Sync><CmdID>" + std::to_string(rng() % 40) + "</CmdID><Target><LocURI>./contacts</LocURI></Target>";
    if (rng() % 2) d.opening += "<NumberOfChanges>" + std::to_string(rng() % 500) + "</NumberOfChanges>";
    for (int i = static_cast<int>(rng() % 3); i > 0; --i) d.opening += Command(rng, pool);
    d.closing = "</Sync>";
    switch (rng() % 3) {
        case 0:
            d.closing += "<Final/>";
            break;
        case 1:
            d.closing += "<Final></Final>";
            break;
        default:
            break;
    }
    d.closing += "</SyncBody></SyncML>";
    if (rng() % 4 == 0) d.closing += "\n<!-- end -->\n";
    return d;
}

TEST(GrowingDocument, SizeIsTheWholeEncodingsAtEveryStep) {
    std::mt19937 rng(2026);
    int compared = 0;
    int tableUsed = 0;
    int largeTables = 0;
    for (int doc = 0; doc < 400; ++doc) {
        const std::vector<std::string> pool = Pool(rng);
        const Document d = RandomDocument(rng, pool);
        EncodeOptions options;
        options.version = static_cast<uint8_t>(1 + rng() % 3);
        options.useStringTable = rng() % 4 != 0;
        std::string whole = d.opening + d.closing;
        GrowingDocument growing;
        ASSERT_TRUE(growing.Open(whole, d.opening.size(), options)) << whole;
        std::string inserted;
        for (int step = static_cast<int>(rng() % 60); step >= 0; --step) {
            ByteBuffer out;
            ASSERT_TRUE(EncodeDocument(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), options, out));
            ASSERT_EQ(growing.Size(), out.size()) << whole;
            ++compared;
            // The table length after version, public id and charset (one byte each here, or two
            // for a public id of two bytes): non-zero when strings moved to the table.
            const size_t lengthAt = out.data()[1] & 0x80 ? 4 : 3;
            if (options.useStringTable && out.data()[lengthAt] != 0) ++tableUsed;
            if (options.useStringTable && (out.data()[lengthAt] & 0x80) != 0) ++largeTables;
            // One command, or now and then two at once.
            std::string next = Command(rng, pool);
            if (rng() % 8 == 0) next += Command(rng, pool);
            ASSERT_TRUE(growing.Insert(next));
            inserted += next;
            whole = d.opening + inserted + d.closing;
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(tableUsed, 1000);   // the string table's choice changes as strings repeat
    EXPECT_GT(largeTables, 500);  // offsets of two bytes
}

TEST(GrowingDocument, RefusesWhatItCannotFollow) {
    const std::string opening = "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><SyncBody><Sync><CmdID>1</CmdID>";
    EncodeOptions options;
    options.useStringTable = true;  // a string in the closing text would change the table's choice
    struct Refusal {
        const char* what;
        std::string xml;
        size_t insertAt;
    };
    const Refusal refusals[] = {
        {"closing text leaves a string", opening + "</Sync><Final>x</Final></SyncBody></SyncML>", opening.size()},
        {"closing text has an unknown tag", opening + "</Sync><Unknown/></SyncBody></SyncML>", opening.size()},
        {"closing text leaves an element open", opening + "</Sync></SyncBody>", opening.size()},
        {"insertion point inside text",
         "<SyncML xmlns=\"SYNCML:SYNCML1.1\"><SyncBody><Data>ab</Data></SyncBody></SyncML>", 49},
        {"insertion point after the root", opening + "</Sync></SyncBody></SyncML>", opening.size() + 27},
        {"not a SyncML document", "<Other><Sync></Sync></Other>", 13},
    };
    for (const Refusal& r : refusals) {
        GrowingDocument growing;
        EXPECT_FALSE(growing.Open(r.xml, r.insertAt, options)) << r.what;
        EXPECT_FALSE(growing.usable()) << r.what;
        EXPECT_EQ(growing.Size(), 0u) << r.what;
    }
    const std::string closing = "</Sync></SyncBody></SyncML>";
    for (const std::string bad : {"text<Add></Add>", "<Add></Add>text", "</Sync>", "<Add>", "<Add></Delete>"}) {
        GrowingDocument growing;
        ASSERT_TRUE(growing.Open(opening + closing, opening.size(), options));
        EXPECT_FALSE(growing.Insert(bad)) << bad;
        EXPECT_EQ(growing.Size(), 0u) << bad;
    }
}

}  // namespace
}  // namespace syncml::wbxml::test
