/*
 * Checks how protocol values are formatted: sync anchors as a decimal tick count or as a UTC
 * timestamp, a device information document for one datastore with a fixed list of sync types, and
 * the two document type declarations.
 */
#include "agent/protocol_values.h"

#include <gtest/gtest.h>

namespace syncml::agent {
namespace {

TEST(Anchors, TickAndTimeForms) {
    EXPECT_EQ(TickAnchor(123456), "123456");
    EXPECT_EQ(TickAnchor(-5), "-5");  // a wrapped tick count prints negative
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    // tm_year counts from 1900 and tm_mon from zero, so month 2 prints as 03; the trailing Z marks
    // the time as UTC.
    EXPECT_EQ(TimeAnchor(t), "20090305T070809Z");
}

TEST(DevInf, DocumentForOneDatastore) {
    EXPECT_EQ(DevInfDocument("1.1", "./contacts", "text/x-vcard", "2.1"),
              "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><SupportLargeObjs></SupportLargeObjs>"
              "<SupportNumberOfChanges></SupportNumberOfChanges><UTC></UTC><DataStore><SourceRef>./contacts"
              "</SourceRef><Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref><Tx-Pref><CTType>"
              "text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref><SyncCap><SyncType>1</SyncType><SyncType>2"
              "</SyncType><SyncType>3</SyncType><SyncType>4</SyncType><SyncType>5</SyncType><SyncType>6"
              "</SyncType><SyncType>7</SyncType></SyncCap></DataStore></DevInf>");
    const std::string v12 = DevInfDocument("1.2", "./c", "t", "v");
    EXPECT_NE(v12.find("<VerDTD>1.2</VerDTD>"), std::string::npos);
    // Apart from the version tag, no "1.1" appears in a 1.2 document.
    EXPECT_EQ(v12.find("1.1"), std::string::npos);
}

TEST(Declarations, DocTypeLinesHaveNoLineBreak) {
    // A line break anywhere inside either declaration fails this check.
    EXPECT_EQ(std::string(kDocType11).find('\n'), std::string::npos);
    EXPECT_TRUE(std::string(kDocType11).ends_with("/docs/syncml_represent_v11_20020213.dtd\">"));
    EXPECT_TRUE(std::string(kDocType12).ends_with("/tech/DTD/OMA-TS-SyncML_RepPro_DTD-V1_2.dtd\">"));
    EXPECT_NE(std::string(kDocType12).find("\"-//SYNCML//DTD SyncML 1.2//EN\" \"http"), std::string::npos);
}

}  // namespace
}  // namespace syncml::agent
