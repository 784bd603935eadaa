// Heap use of parsing: the peak stays within a small multiple of the input, whatever its shape.
// Links the counting allocator, which counts every operator new of the program, so it is a program of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/counting_allocator.h"
#include "syncml/elements.h"

namespace {

std::string Repeat(const std::string& unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// Peak heap bytes above the starting point while parsing text and generating it, divided by
// the text's size.
double PeakRatio(const std::string& text) {
    const std::size_t base = syncml::test::heap::InUse();
    syncml::test::heap::ResetPeak();
    {
        CSyncMLEmtSyncML root;
        EXPECT_TRUE(root.Parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())));
        int n = 0;
        EXPECT_NE(root.MakeXML(n), nullptr);
    }
    EXPECT_EQ(syncml::test::heap::InUse(), base);  // everything released again
    return static_cast<double>(syncml::test::heap::Peak() - base) / static_cast<double>(text.size());
}

TEST(Memory, PeakIsASmallMultipleOfTheInput) {
    const std::size_t n = 20000;
    // Text and data cost about their own size (the parsed copy plus the generated text); the
    // worst shapes are runs of empty commands, where each 11 bytes of text become an object.
    struct Case {
        const char* what;
        double limit;
        std::string text;
    };
    const Case cases[] = {
        {"one large item", 3,
         "<SyncML><SyncBody><Sync><Replace><Item><Data>" + std::string(1 << 20, 'x') +
             "</Data></Item></Replace></Sync></SyncBody></SyncML>"},
        {"empty commands", 20, "<SyncML><SyncBody>" + Repeat("<Map></Map>", n) + "</SyncBody></SyncML>"},
        {"empty statuses", 20, "<SyncML><SyncBody>" + Repeat("<Status></Status>", n) + "</SyncBody></SyncML>"},
        {"empty changes", 20, "<SyncML><SyncBody><Sync>" + Repeat("<Add></Add>", n) + "</Sync></SyncBody></SyncML>"},
        {"empty items", 20, "<SyncML><SyncBody><Sync><Add>" + Repeat("<Item></Item>", n) + "</Add></Sync></SyncBody></SyncML>"},
        {"empty map items", 20, "<SyncML><SyncBody><Map>" + Repeat("<MapItem></MapItem>", n) + "</Map></SyncBody></SyncML>"},
        {"metinf entries", 20,
         "<SyncML><SyncBody><Get><Meta>" + Repeat("<A xmlns=\"syncml:metinf\">1</A>", n) + "</Meta></Get></SyncBody></SyncML>"},
        {"empty leaves", 3, "<SyncML><SyncBody><Sync><Add><Item><Source>" + Repeat("<LocURI></LocURI>", n) +
                             "</Source></Item></Add></Sync></SyncBody></SyncML>"},
        {"nested", 3, "<SyncML><SyncBody>" + Repeat("<Sync><Add><Item><Meta>", n) + Repeat("</Meta></Item></Add></Sync>", n) +
                       "</SyncBody></SyncML>"},
    };
    for (const auto& c : cases) {
        const double ratio = PeakRatio(c.text);
        RecordProperty(c.what, std::to_string(ratio));
        std::printf("%-16s peak %.1f x input\n", c.what, ratio);
        EXPECT_LT(ratio, c.limit) << c.what;
    }
}

}  // namespace
