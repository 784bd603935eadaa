#include "agent/cdata.h"

#include <gtest/gtest.h>

namespace syncml::agent {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

TEST(RawMode, ExtractReplacesContentsWithDollarsAndKeepsMarkers) {
    std::string xml = "<Data><![CDATA[h\xE9llo]]></Data><Data><![CDATA[]]></Data><![CDATA[open";
    const auto blocks = ExtractCDataBlocks(U(xml), static_cast<int>(xml.size()));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], "h\xE9llo");
    EXPECT_EQ(blocks[1], "");
    EXPECT_EQ(xml, "<Data><![CDATA[$$$$$]]></Data><Data><![CDATA[]]></Data><![CDATA[open");
}

TEST(RawMode, RestorePutsEachBlockIntoTheFirstLongEnoughRun) {
    // An encoding in which the converter kept the dollar runs as opaque data.
    std::string encoding = Bytes({0x4F, 0xC3, 0x05}) + "$$$$$" + Bytes({0x01, 0x4F, 0xC3, 0x02}) + "$$" + Bytes({0x01});
    RestoreCDataBlocks(encoding, {"h\xE9llo", "ab", "zzzzzzzz"});
    EXPECT_EQ(encoding, Bytes({0x4F, 0xC3, 0x05, 'h', 0xE9, 'l', 'l', 'o', 0x01, 0x4F, 0xC3, 0x02, 'a', 'b', 0x01}));
}

TEST(RawMode, RoundTripIsByteExact) {
    std::string xml = std::string("<Item><Data><![CDATA[") + Bytes({0x68, 0xE9, 0x6C, 0x6C, 0x6F}) + "]]></Data></Item>";
    const std::string original = xml;
    const auto blocks = ExtractCDataBlocks(U(xml), static_cast<int>(xml.size()));
    RestoreCDataBlocks(xml, blocks);
    EXPECT_EQ(xml, original);
}

TEST(PackCData, NarrowAndWide) {
    struct Case { std::string data; bool wide; std::string out; };
    const Case cases[] = {
        {"AB", false, "<![CDATA[AB]]>"},
        {std::string("A\0B", 3), false, std::string("<![CDATA[A\0B]]>", 15)},
        {"AB", true, "<![CDATA[" + Bytes({'A', 0, 'B', 0}) + "]]>"},
        {std::string("A\0B", 3), true, "<![CDATA[" + Bytes({'A', 0}) + "]]>"},  // text ends at the zero byte
        {"\xC3\xA9", true, "<![CDATA[" + Bytes({0xE9, 0}) + "]]>"},
        {"", true, ""},                                                          // no characters: nothing usable
        {std::string("\0A", 2), true, ""},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.data.data());
        EXPECT_EQ(PackCData(data, static_cast<int>(c.data.size()), c.wide), c.out) << c.data << c.wide;
    }
    EXPECT_EQ(PackCData(reinterpret_cast<const unsigned char*>("AB"), 2, true).size(), 16u);
}

TEST(NarrowCData, ConvertsEachSectionInTurn) {
    std::string text = "<Item><Data><![CDATA[" + Bytes({'h', 0, 0xE9, 0, 'j', 0}) + "]]></Data></Item>"
                     + "<Item><Data><![CDATA[" + Bytes({'x', 0, 0x3E, 0}) + "]]></Data></Item>";
    NarrowCDataSections(text);
    EXPECT_EQ(text, "<Item><Data><![CDATA[h\xC3\xA9j]]></Data></Item><Item><Data><![CDATA[x>]]></Data></Item>");
}

TEST(NarrowCData, EdgeCases) {
    std::string none = "<Data>plain</Data>";
    EXPECT_FALSE(NarrowCDataSection(none, 0));
    std::string odd = "<![CDATA[" + Bytes({'A'}) + "]]>";  // half a code unit: nothing to convert
    EXPECT_TRUE(NarrowCDataSection(odd, 0));
    EXPECT_EQ(odd, "<![CDATA[A]]>");
    std::string unclosed = "<![CDATA[" + Bytes({'A', 0});
    EXPECT_FALSE(NarrowCDataSection(unclosed, 0));
    std::string two = "<![CDATA[" + Bytes({'a', 0}) + "]]> <![CDATA[" + Bytes({'b', 0}) + "]]>";
    EXPECT_TRUE(NarrowCDataSection(two, 1));  // only the second one
    EXPECT_EQ(two, "<![CDATA[" + Bytes({'a', 0}) + "]]> <![CDATA[b]]>");
    EXPECT_FALSE(NarrowCDataSection(two, 2));
}

// "]]>" in item data: the section is split there, so that the data reaches the phone whole.
TEST(PackCData, SplitsTheSectionWhereTheDataHoldsTheClosingMarker) {
    struct Case { std::string data; bool wide; std::string out; };
    const Case cases[] = {
        {"a]]>b", false, "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"]]>", false, "<![CDATA[]]]]><![CDATA[>]]>"},
        {"]]>]]>", false, "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"]]]>>", false, "<![CDATA[]]]]]><![CDATA[>>]]>"},
        {"a]]b>", false, "<![CDATA[a]]b>]]>"},
        // Wide: the UTF-16 bytes of U+5D5D '>' hold "]]>" across two code units.
        {"\xE5\xB5\x9D>", true, "<![CDATA[]]]]><![CDATA[>" + Bytes({0}) + "]]>"},
        {"]]>", true, "<![CDATA[" + Bytes({']', 0, ']', 0, '>', 0}) + "]]>"},  // no "]]>" once wide
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.data.data());
        EXPECT_EQ(PackCData(data, static_cast<int>(c.data.size()), c.wide), c.out) << c.data << c.wide;
    }
}

// Raw mode with a split section: the sections of one piece of data are one block, which fills
// the one opaque run the converter makes of them.
TEST(RawMode, SplitSectionsAreOneBlock) {
    std::string xml = "<Data><![CDATA[a]]]]><![CDATA[>$$]]></Data><Data><![CDATA[xy]]></Data>";
    const auto blocks = ExtractCDataBlocks(U(xml), static_cast<int>(xml.size()));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], "a]]>$$");
    EXPECT_EQ(blocks[1], "xy");
    // The encoding: one opaque of six '$', then one of two. The first block holds "$$": the
    // second block must still go to the second run.
    std::string encoding = Bytes({0xC3, 0x06}) + "$$$$$$" + Bytes({0x01, 0xC3, 0x02}) + "$$";
    RestoreCDataBlocks(encoding, blocks);
    EXPECT_EQ(encoding, Bytes({0xC3, 0x06}) + "a]]>$$" + Bytes({0x01, 0xC3, 0x02}) + "xy");
}

// Wide data read back: a split may fall inside a code unit, so a run of sections is narrowed
// whole, and narrowed data that holds "]]>" is split again.
TEST(NarrowCData, RunsOfSectionsAreNarrowedWhole) {
    std::string text = "<Data><![CDATA[]]]]><![CDATA[>" + Bytes({0}) + "]]></Data><Data><![CDATA[" +
                       Bytes({']', 0, ']', 0, '>', 0}) + "]]></Data>";
    NarrowCDataSections(text);
    EXPECT_EQ(text, "<Data><![CDATA[\xE5\xB5\x9D>]]></Data><Data><![CDATA[]]]]><![CDATA[>]]></Data>");
}

TEST(OpaquePatch, Cases) {
    struct Case { std::string in; std::string out; };
    const Case cases[] = {
        {Bytes({0x4F, 0xC3, 0x03, 'a', 'b', 0x00}), Bytes({0x4F, 0xC3, 0x03, 'a', 'b', 0x0A})},
        {Bytes({0x4F, 0xC3, 0x03, 'a', 'b', 'c'}), Bytes({0x4F, 0xC3, 0x03, 'a', 'b', 'c'})},
        {Bytes({0x01, 0x4F, 0xC3}), Bytes({0x01, 0x4F, 0xC3})},                      // at the very end
        {Bytes({0x4F, 0xC3, 0x05, 'a', 0x00}), Bytes({0x4F, 0xC3, 0x05, 'a', 0x00})},  // length past the end
        {Bytes({0x4F, 0xC3, 0x00, 0x01}), Bytes({0x4F, 0xC3, 0x00, 0x01})},          // empty data: the length stays
        // A two-byte length (0x81 0x00 = 128) is read as its first byte alone (129).
        {Bytes({0x4F, 0xC3, 0x81, 0x00}) + std::string(126, 'x') + Bytes({0x00, 0x00}),
         Bytes({0x4F, 0xC3, 0x81, 0x00}) + std::string(126, 'x') + Bytes({0x00, 0x0A})},
        {Bytes({0x4F, 0xC3, 0x01, 0x00, 0x4F, 0xC3, 0x01, 0x00}), Bytes({0x4F, 0xC3, 0x01, 0x0A, 0x4F, 0xC3, 0x01, 0x0A})},
    };
    for (const auto& c : cases) {
        std::string buf = c.in;
        PatchOpaqueTerminators(U(buf), static_cast<int>(buf.size()));
        EXPECT_EQ(buf, c.out);
    }
}

TEST(LeadingByte, OnlyAStrayByteBeforeVersionTwo) {
    EXPECT_TRUE(HasLeadingByte(reinterpret_cast<const unsigned char*>("\x00\x02"), 2));
    EXPECT_FALSE(HasLeadingByte(reinterpret_cast<const unsigned char*>("\x02\x02"), 2));
    EXPECT_FALSE(HasLeadingByte(reinterpret_cast<const unsigned char*>("\x02\x00"), 2));
    EXPECT_FALSE(HasLeadingByte(reinterpret_cast<const unsigned char*>("\x00"), 1));
    EXPECT_FALSE(HasLeadingByte(nullptr, 2));
}

}  // namespace
}  // namespace syncml::agent
