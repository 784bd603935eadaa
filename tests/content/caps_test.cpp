// Capabilities from device information, the format chosen for a peer, what
// its CTCap leaves out, and the CTCap this side declares.
#include "content/caps.h"

#include <gtest/gtest.h>

#include "content/convert.h"
#include "content/vcard.h"

namespace syncml::content {
namespace {

// A phone of the DevInf 1.2 shape that takes only vCard 2.1 and vCalendar 1.0.
const char* const kDevInf12 = R"(<?xml version="1.0"?>
<DevInf xmlns="syncml:devinf"><VerDTD>1.2</VerDTD><DevID>IMEI:1</DevID>
<DataStore><SourceRef>./contacts</SourceRef>
 <Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref>
 <Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref>
 <CTCap><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT>
  <Property><PropName>BEGIN</PropName><ValEnum>VCARD</ValEnum></Property>
  <Property><PropName>VERSION</PropName><ValEnum>2.1</ValEnum></Property>
  <Property><PropName>N</PropName><MaxOccur>1</MaxOccur></Property>
  <Property><PropName>TEL</PropName><MaxOccur>2</MaxOccur>
   <PropParam><ParamName>TYPE</ParamName><ValEnum>CELL</ValEnum><ValEnum>HOME</ValEnum><ValEnum>WORK</ValEnum></PropParam>
  </Property>
  <Property><PropName>EMAIL</PropName></Property>
 </CTCap>
</DataStore>
<DataStore><SourceRef>./calendar</SourceRef>
 <Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref>
 <Rx><CTType>text/calendar</CTType><VerCT>2.0</VerCT></Rx>
</DataStore>
</DevInf>)";

// The flat DevInf 1.1 shape: one CTCap for every datastore.
const char* const kDevInf11 =
    "<DevInf><VerDTD>1.1</VerDTD><DataStore><SourceRef>Contacts</SourceRef>"
    "<Rx-Pref><CTType>text/vcard</CTType><VerCT>3.0</VerCT></Rx-Pref>"
    "<Rx><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx></DataStore>"
    "<CTCap><CTType>text/x-vcard</CTType><PropName>BEGIN</PropName><ValEnum>VCARD</ValEnum>"
    "<PropName>TEL</PropName><ParamName>TYPE</ParamName><ValEnum>CELL</ValEnum><ValEnum>VOICE</ValEnum>"
    "<PropName>FN</PropName>"
    "<CTType>text/x-vcalendar</CTType><PropName>DTSTART</PropName><PropName>AALARM</PropName></CTCap></DevInf>";

// The datastores are looked up by their SourceRef. CapsFor picks the CTCap of one format. The
// calendar store has Rx-Pref and Rx but no CTCap, so CapsFor gives null there. Its rx list holds
// only the Rx entry: the Rx-Pref format is kept apart in rxPref.
TEST(DevInf, ReadsPerDatastoreCapabilities) {
    Error error;
    const DeviceCaps device = ParseDevInf(kDevInf12, error);
    ASSERT_TRUE(error.ok()) << error.Text();
    ASSERT_EQ(device.datastores.size(), 2u);
    const DatastoreCaps* contacts = device.Find("./contacts");
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->rxPref, (Format{"text/x-vcard", "2.1"}));
    const FormatCaps* caps = contacts->CapsFor({"text/x-vcard", "2.1"});
    ASSERT_NE(caps, nullptr);
    ASSERT_NE(caps->Find("TEL"), nullptr);
    // MaxOccur 2 is read as a number, and the three ValEnum values of the TYPE parameter keep
    // their document order.
    EXPECT_EQ(caps->Find("TEL")->maxOccur, 2);
    EXPECT_EQ(caps->Find("TEL")->FindParam("TYPE")->valEnum, (std::vector<std::string>{"CELL", "HOME", "WORK"}));
    // PHOTO is not among the listed properties, so this CTCap does not keep it.
    EXPECT_FALSE(caps->Keeps("PHOTO"));
    const DatastoreCaps* calendar = device.Find("./calendar");
    EXPECT_EQ(calendar->rx, (std::vector<Format>{{"text/calendar", "2.0"}}));
    EXPECT_EQ(calendar->CapsFor({"text/x-vcalendar", "1.0"}), nullptr);
}

// In the 1.1 shape a single CTCap follows every DataStore and switches format at each CTType.
// Every PropName, ParamName and ValEnum belongs to the most recent CTType or PropName. The one
// CTCap is still reachable from the first datastore.
TEST(DevInf, ReadsTheFlatShape) {
    Error error;
    const DeviceCaps device = ParseDevInf(kDevInf11, error);
    ASSERT_TRUE(error.ok()) << error.Text();
    const DatastoreCaps& contacts = device.datastores.at(0);
    // The flat CTCap has no VerCT, yet a lookup for version 2.1 finds it, so a CTCap without a
    // version must answer for the version asked.
    const FormatCaps* vcard = contacts.CapsFor({"text/x-vcard", "2.1"});
    ASSERT_NE(vcard, nullptr);
    EXPECT_EQ(vcard->Find("TEL")->FindParam("TYPE")->valEnum, (std::vector<std::string>{"CELL", "VOICE"}));
    EXPECT_NE(vcard->Find("FN"), nullptr);
    EXPECT_EQ(vcard->Find("DTSTART"), nullptr);  // belongs to the next CTType
    const FormatCaps* vcal = contacts.CapsFor({"text/x-vcalendar", "1.0"});
    ASSERT_NE(vcal, nullptr);
    EXPECT_NE(vcal->Find("AALARM"), nullptr);
}

// Offsets count bytes from the start of the text. "<DevInf>" is 8 bytes and "<DataStore>" is 11,
// so the mismatched "</DevInf>" sits at 19. At 19 the third input has simply ended. The unclosed
// comment is reported where it opens, at 8. A root other than DevInf fails at 0.
TEST(DevInf, RefusesBrokenDocuments) {
    struct Case {
        std::string xml;
        ErrorCode code;
        std::size_t offset;
    } cases[] = {
        {"", ErrorCode::kMalformed, 0},
        {"<DevInf><DataStore></DevInf>", ErrorCode::kMalformed, 19},
        {"<DevInf><DataStore>", ErrorCode::kTruncated, 19},
        {"<DevInf><!-- never closed", ErrorCode::kTruncated, 8},
        {"<SyncML></SyncML>", ErrorCode::kMalformed, 0},
        {"<DevInf></DevInf><DevInf/>", ErrorCode::kNone, Error::kNoOffset},  // text after the root is ignored
        {std::string(40, '<').insert(0, "<a>"), ErrorCode::kTruncated, 3},
    };
    // The loop makes 33 nested "<a>" tags of 3 bytes each. The one refused is the 33rd, which
    // starts at 3 × 32 = 96.
    std::string deep;
    for (int i = 0; i <= 32; ++i) deep += "<a>";
    Error error;
    ParseDevInf(deep, error);
    EXPECT_EQ(error.code, ErrorCode::kTooDeep);
    EXPECT_EQ(error.offset, 96u);
    // One Error is reused across all cases, so every ParseDevInf call must overwrite it. That
    // includes resetting it to kNone and kNoOffset on success, or the case with text after the
    // root would see the previous fault.
    for (const Case& c : cases) {
        ParseDevInf(c.xml, error);
        EXPECT_EQ(error.code, c.code) << c.xml;
        EXPECT_EQ(error.offset, c.offset) << c.xml;
    }
}

// Each datastore's Rx-Pref is taken when that format can be written for the kind. Without device
// information, contacts fall back to vCard 3.0.
TEST(Target, FollowsThePreferenceWhenItCanBeWritten) {
    Error error;
    const DeviceCaps device = ParseDevInf(kDevInf12, error);
    EXPECT_EQ(ChooseTarget(device.Find("./contacts"), Kind::kContact).format, (Format{"text/x-vcard", "2.1"}));
    EXPECT_EQ(ChooseTarget(device.Find("./calendar"), Kind::kCalendar).format, (Format{"text/x-vcalendar", "1.0"}));
    EXPECT_EQ(ChooseTarget(nullptr, Kind::kContact).format, (Format{"text/vcard", "3.0"}));
    // Version 9.9 of the preference cannot be written, so the choice falls to the Rx list. There
    // it passes over text/plain and lands on vCard 4.0.
    DatastoreCaps odd;
    odd.rxPref = {"text/x-vcard", "9.9"};
    odd.rx = {{"text/plain", "1.0"}, {"text/vcard", "4.0"}};
    EXPECT_EQ(ChooseTarget(&odd, Kind::kContact).format, (Format{"text/vcard", "4.0"}));
}

// Against the contacts CTCap of kDevInf12, FN is not listed and is dropped. TEL allows two
// occurrences, so the WORK number is left out. Of the TEL types only CELL, HOME and WORK are
// enumerated, so IPHONE is left out. PHOTO and the X- property are not listed either.
TEST(Target, LeavesOutWhatTheCtCapDoesNotList) {
    Error error;
    const DeviceCaps device = ParseDevInf(kDevInf12, error);
    const Target target = ChooseTarget(device.Find("./contacts"), Kind::kContact);
    const Component card = ReadCards(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo;;;\r\nFN:Jo Doe\r\nTEL;TYPE=CELL,IPHONE:1\r\nTEL;TYPE=HOME:2\r\n"
        "TEL;TYPE=WORK:3\r\nEMAIL:a@b\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nX-ABUID:x\r\nEND:VCARD\r\n",
        error)[0];
    // The target carries the CTCap, so ToPeer writes 2.1 with bare TEL types and reports each
    // dropped piece. Dropped properties are reported by name, and a dropped parameter value as
    // "TEL;TYPE". The report follows the order the pieces appear in the card.
    const Converted out = ToPeer(card, target);
    EXPECT_EQ(out.format, (Format{"text/x-vcard", "2.1"}));
    EXPECT_EQ(out.text,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nTEL;CELL:1\r\nTEL;HOME:2\r\nEMAIL:a@b\r\nEND:VCARD\r\n");
    EXPECT_EQ(out.keptAside, (std::vector<std::string>{"FN", "TEL;TYPE", "TEL", "PHOTO", "X-ABUID"}));
}

// The contact or calendar kind is guessed from whether the MIME type contains "card". Every
// declared CTCap is appended to one datastore and parsed back. The comparison then checks that
// names and MaxOccur survive in the declared order.
TEST(Declared, EveryFormatWeWriteIsDeclaredAndReadsBack) {
    std::string devinf = "<DevInf><DataStore><SourceRef>x</SourceRef>";
    for (const FormatCaps& caps : DeclaredCaps()) {
        EXPECT_TRUE(CanWrite(caps.format, caps.format.type.find("card") != std::string::npos ? Kind::kContact
                                                                                               : Kind::kCalendar));
        devinf += CtCapXml(caps);
    }
    devinf += "</DataStore></DevInf>";
    Error error;
    const DeviceCaps device = ParseDevInf(devinf, error);
    ASSERT_TRUE(error.ok()) << error.Text();
    for (const FormatCaps& caps : DeclaredCaps()) {
        const FormatCaps* back = device.datastores[0].CapsFor(caps.format);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->props.size(), caps.props.size());
        for (std::size_t i = 0; i < caps.props.size(); ++i) {
            EXPECT_EQ(back->props[i].name, caps.props[i].name);
            EXPECT_EQ(back->props[i].maxOccur, caps.props[i].maxOccur);
        }
    }
    // A property name with '<' and '&' and a ValEnum of "<V>" must be escaped by CtCapXml and
    // unescaped by ParseDevInf to come back unchanged.
    FormatCaps odd{{"text/x-odd", "1.0"}, {{"X-A<B&C", 0, {"<V>"}, {}}}};
    const DeviceCaps back = ParseDevInf("<DevInf><DataStore>" + CtCapXml(odd) + "</DataStore></DevInf>", error);
    ASSERT_TRUE(error.ok()) << error.Text();
    EXPECT_EQ(back.datastores.at(0).ctcaps.at(0).props.at(0).name, "X-A<B&C");
    EXPECT_EQ(back.datastores.at(0).ctcaps.at(0).props.at(0).valEnum, std::vector<std::string>{"<V>"});
    // The declared vCalendar 1.0 CTCap lists the 1.0 alarm property AALARM but not the 2.0
    // component name VALARM.
    const FormatCaps* v10 = device.datastores[0].CapsFor({"text/x-vcalendar", "1.0"});
    EXPECT_NE(v10->Find("AALARM"), nullptr);
    EXPECT_EQ(v10->Find("VALARM"), nullptr);
}

}  // namespace
}  // namespace syncml::content
