#include "syncml/convert.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ExportedConversion, RoundTripAndFailures) {
    const std::string xml = "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID>"
                            "</SyncHdr><SyncBody><Final></Final></SyncBody></SyncML>";
    unsigned char* wbxml = nullptr;
    int wbxmlLen = 0;
    ASSERT_EQ(SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()),
                               &wbxml, &wbxmlLen, 1), 1);
    ASSERT_NE(wbxml, nullptr);
    EXPECT_EQ(wbxml[0], 0x02);

    unsigned char* text = nullptr;
    int textLen = 0;
    ASSERT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen, &text, &textLen, 19, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(textLen)), xml);
    EXPECT_EQ(text[textLen], 0);
    SyncMLFreeBuffer(text);

    ASSERT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen, &text, &textLen, 19, 1), 1);
    EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find('\n'), std::string::npos);
    SyncMLFreeBuffer(text);

    EXPECT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen - 3, &text, &textLen, 19, 0), 0);  // truncated
    EXPECT_EQ(text, nullptr);
    SyncMLFreeBuffer(wbxml);
    EXPECT_EQ(SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>("<a"), 2, &wbxml, &wbxmlLen, 0), 0);
    EXPECT_EQ(SyncMLXMLToWBXML(nullptr, 0, &wbxml, &wbxmlLen, 0), 0);
    SyncMLFreeBuffer(nullptr);
}

}  // namespace
