// The phone's device information: a full document read, the document found in
// a phone's message (inline or as WBXML), and the bounds kept on what a phone
// sends (datastores, formats, field lengths, control characters).
#include <gtest/gtest.h>

#include "core/session/device_info.h"
#include "syncml/convert.h"

namespace {

using namespace syncml::host;

// A device information document with two datastores: the first has a preferred and one other
// received format and a preferred sent format, the second only a preferred received format.
const std::string kDevInf =
    "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><Man>Sony Ericsson</Man><Mod>K750i</Mod>"
    "<SwV>R1AA008</SwV><DevID>IMEI:351234567890123</DevID><DevTyp>phone</DevTyp>"
    "<DataStore><SourceRef>Contacts</SourceRef><DisplayName>Phonebook</DisplayName>"
    "<Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref>"
    "<Rx><CTType>text/vcard</CTType><VerCT>3.0</VerCT></Rx>"
    "<Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref></DataStore>"
    "<DataStore><SourceRef>Calendar</SourceRef>"
    "<Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref></DataStore></DevInf>";

// Wraps data in a phone message with a Status ahead of the Put, so the reader has to find the
// Put's item among other commands.
std::string Message(const std::string& data) {
    return "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr><SyncBody>"
           "<Status><CmdID>1</CmdID><Data>200</Data></Status>"
           "<Put><CmdID>2</CmdID><Meta><Type>application/vnd.syncml-devinf+xml</Type></Meta>"
           "<Item><Source><LocURI>./devinf11</LocURI></Source><Data>" +
           data + "</Data></Item></Put><Final/></SyncBody></SyncML>";
}

TEST(DeviceInfo, ReadsMakeModelDatastoresAndFormats) {
    DeviceInfo d;
    ASSERT_TRUE(ParseDevInf(kDevInf, d));
    EXPECT_EQ(d.manufacturer, "Sony Ericsson");
    EXPECT_EQ(d.model, "K750i");
    EXPECT_EQ(d.softwareVersion, "R1AA008");
    EXPECT_EQ(d.deviceId, "IMEI:351234567890123");
    EXPECT_EQ(d.verDtd, "1.1");
    ASSERT_EQ(d.datastores.size(), 2u);
    EXPECT_EQ(d.datastores[0].uri, "Contacts");
    EXPECT_EQ(d.datastores[0].displayName, "Phonebook");
    EXPECT_EQ(d.datastores[0].rxPref.type, "text/x-vcard");
    EXPECT_EQ(d.datastores[0].rxPref.version, "2.1");
    ASSERT_EQ(d.datastores[0].rx.size(), 1u);
    EXPECT_EQ(d.datastores[0].rx[0].type, "text/vcard");
    EXPECT_EQ(d.datastores[0].txPref.version, "2.1");
    EXPECT_EQ(d.datastores[1].uri, "Calendar");
    EXPECT_EQ(d.document, kDevInf);  // kept as received
}

TEST(DeviceInfo, FoundInThePhonesMessageInlineOrAsWbxml) {
    DeviceInfo d;
    ASSERT_TRUE(ReadDeviceInfo(Message(kDevInf), d));
    EXPECT_EQ(d.model, "K750i");

    // The converter allocates the output buffer; a result of 1 is taken as success, and the buffer
    // is released with SyncMLFreeBuffer.
    unsigned char* wbxml = nullptr;
    int len = 0;
    ASSERT_EQ(SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(kDevInf.data()), static_cast<int>(kDevInf.size()),
                               &wbxml, &len, 0),
              1);
    // The bytes are copied out before the buffer is freed.
    const std::string bytes(reinterpret_cast<const char*>(wbxml), static_cast<std::size_t>(len));
    SyncMLFreeBuffer(wbxml);
    DeviceInfo w;
    // The WBXML form is carried inside a CDATA section of the Put's data.
    ASSERT_TRUE(ReadDeviceInfo(Message("<![CDATA[" + bytes + "]]>"), w));
    EXPECT_EQ(w.manufacturer, "Sony Ericsson");
    EXPECT_EQ(w.datastores.size(), 2u);

    // Data that is not device information, a message with no body, and a message cut at 300
    // characters are all rejected.
    EXPECT_FALSE(ReadDeviceInfo(Message("not device information"), d));
    EXPECT_FALSE(ReadDeviceInfo("<SyncML><SyncHdr/></SyncML>", d));
    EXPECT_FALSE(ReadDeviceInfo(Message(kDevInf).substr(0, 300), d));  // cut short
}

TEST(DeviceInfo, WhatAPhoneSendsIsBounded) {
    // Too much of everything: a 5000-character manufacturer, a model holding \x01 and ESC, and 100
    // datastores of 40 received formats each.
    std::string many = "<DevInf><Man>" + std::string(5000, 'M') + "</Man><Mod>a\x01\x1b[2Jb</Mod>";
    for (int i = 0; i < 100; ++i) {
        many += "<DataStore><SourceRef>s" + std::to_string(i) + "</SourceRef>";
        for (int f = 0; f < 40; ++f) many += "<Rx><CTType>t</CTType></Rx>";
        many += "</DataStore>";
    }
    many += "</DevInf>";
    DeviceInfo d;
    ASSERT_TRUE(ParseDevInf(many, d));
    EXPECT_EQ(d.manufacturer.size(), kMaxDeviceField);
    // Only the control characters go; the printable "[2J" after ESC stays.
    EXPECT_EQ(d.model, "a[2Jb");  // control characters dropped
    // The extra datastores and formats are dropped, not rejected: parsing still succeeds.
    ASSERT_EQ(d.datastores.size(), kMaxDeviceDatastores);
    EXPECT_EQ(d.datastores[0].rx.size(), kMaxDeviceFormats);
}

TEST(DeviceInfo, MergeAddsDatastoresNotYetListed) {
    DeviceInfo a, b;
    ASSERT_TRUE(ParseDevInf(kDevInf, a));
    ASSERT_TRUE(ParseDevInf("<DevInf><Man>x</Man><DataStore><SourceRef>Calendar</SourceRef></DataStore>"
                            "<DataStore><SourceRef>Notes</SourceRef></DataStore></DevInf>",
                            b));
    DeviceInfo merged;
    // Merging into an empty value takes a's fields and its two datastores.
    MergeDeviceInfo(merged, a);
    MergeDeviceInfo(merged, b);
    // b's manufacturer "x" does not replace the one already merged.
    EXPECT_EQ(merged.manufacturer, "Sony Ericsson");
    // Calendar, in both, is kept once; Notes, new in b, is appended at the end.
    ASSERT_EQ(merged.datastores.size(), 3u);
    EXPECT_EQ(merged.datastores[2].uri, "Notes");
}

}  // namespace
