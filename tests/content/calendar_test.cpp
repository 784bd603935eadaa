// Calendar objects: 1.0 recurrence grammar both ways, alarms, time zones,
// all-day events, value mappings, items split by UID with their exceptions.
#include "content/calendar.h"

#include <gtest/gtest.h>

#include "content/recurrence.h"

namespace syncml::content {
namespace {

// Each 1.0 rule maps to its 2.0 form or is refused: #0 means no end, a trailing timestamp becomes
// UNTIL, positions such as 1+ or 2- become 1 and -2 in BYDAY, and 1- or LD in a monthly day list
// become -1.
TEST(Recurrence, From10) {
    struct Case {
        const char* v10;
        const char* v20;  // "" when the rule is refused
    } cases[] = {
        {"D1 #5", "FREQ=DAILY;COUNT=5"},
        {"D2 #0", "FREQ=DAILY;INTERVAL=2"},
        {"D1", "FREQ=DAILY;COUNT=2"},  // no end given: twice
        {"W1 MO WE #10", "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE"},
        {"W2 FR 20261231T000000Z", "FREQ=WEEKLY;UNTIL=20261231T000000Z;INTERVAL=2;BYDAY=FR"},
        {"MP1 1+ MO #0", "FREQ=MONTHLY;BYDAY=1MO"},
        {"MP1 2- FR 1+ SA #3", "FREQ=MONTHLY;COUNT=3;BYDAY=-2FR,1SA"},
        {"MD1 1 15 #0", "FREQ=MONTHLY;BYMONTHDAY=1,15"},
        {"MD1 1- #5", "FREQ=MONTHLY;COUNT=5;BYMONTHDAY=-1"},
        {"MD1 LD #0", "FREQ=MONTHLY;BYMONTHDAY=-1"},
        {"YM1 6 7 #0", "FREQ=YEARLY;BYMONTH=6,7"},
        {"YD1 1 100 #4", "FREQ=YEARLY;COUNT=4;BYYEARDAY=1,100"},
        {"X1 #2", ""},
        {"W1 MO #x", ""},
        {"", ""},
        {"Wx MO", ""},
    };
    // value_or turns a refused rule into the empty string that the table expects.
    for (const Case& c : cases) {
        const auto rule = RecurrenceFrom10(c.v10);
        EXPECT_EQ(rule.value_or(""), c.v20) << c.v10;
    }
}

// The reverse mapping: COUNT comes back as #n, a missing end as #0, and UNTIL as a trailing
// timestamp; rules that 1.0 has no form for give no value.
TEST(Recurrence, To10) {
    struct Case {
        const char* v20;
        const char* v10;  // "" when 1.0 cannot say it
    } cases[] = {
        {"FREQ=DAILY;COUNT=5", "D1 #5"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU", "W2 MO TU #0"},
        {"FREQ=WEEKLY;UNTIL=20261231T235959Z", "W1 20261231T235959Z"},
        {"FREQ=MONTHLY;BYDAY=1MO;COUNT=12", "MP1 1+ MO #12"},
        {"FREQ=MONTHLY;BYDAY=-1FR", "MP1 1- FR #0"},
        {"FREQ=MONTHLY;BYMONTHDAY=1,-1", "MD1 1 1- #0"},
        {"FREQ=YEARLY;BYMONTH=6", "YM1 6 #0"},
        {"FREQ=YEARLY;BYYEARDAY=100", "YD1 100 #0"},
        {"FREQ=MONTHLY;BYDAY=MO", ""},           // every Monday of the month
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1", ""},
        {"FREQ=HOURLY", ""},
        {"garbage", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RecurrenceTo10(c.v20).value_or(""), c.v10) << c.v20;
}

// Any parse error fails the test and shows its text, while the items read so far are still
// returned.
std::vector<Component> Read(const std::string& text) {
    Error error;
    std::vector<Component> items = ReadCalendars(text, error);
    EXPECT_TRUE(error.ok()) << error.Text();
    return items;
}

// Returns the first VEVENT or VTODO child; on a miss it records a failure and returns a static
// empty component, so the caller gets a valid reference and can go on.
const Component& Event(const Component& item) {
    for (const Component& c : item.children)
        if (c.name == "VEVENT" || c.name == "VTODO") return c;
    static const Component kNone;
    ADD_FAILURE() << "no event";
    return kNone;
}

// The 1.0 input has TZ +01:00 and a daylight offset of +02 from 29 March to 25 October; each local
// time is moved to UTC with whichever offset applies on its date.
TEST(VCalendar, ReadsLocalTimesAlarmsAndAllDayIntoTheSecondVersion) {
    const auto items = Read(
        "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nTZ:+01:00\r\nDAYLIGHT:TRUE;+02;20260329T020000;20261025T030000;CET;CEST\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:summer\r\nDTSTART:20260701T100000\r\nDTEND:20260701T110000\r\n"
        "AALARM:20260701T094500;;;\r\nDALARM:20260701T094500;;;Go\r\nCATEGORIES:A;B\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:winter\r\nDTSTART:20261201T100000\r\nDTEND:20261201T110000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20260810T000000\r\nDTEND:20260814T235900\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260612T000000Z\r\nDTEND:20260613T000000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:e\r\nSTATUS:NEEDS ACTION\r\nPRIORITY:2\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    // One item per event or to-do: four VEVENTs and one VTODO with distinct UIDs give five items.
    ASSERT_EQ(items.size(), 5u);
    // Each item is rewritten as version 2.0, and the TZ property is dropped.
    EXPECT_EQ(items[0].Get("VERSION"), "2.0");
    EXPECT_EQ(items[0].Find("TZ"), nullptr);
    const Component& summer = Event(items[0]);
    EXPECT_EQ(summer.Get("DTSTART"), "20260701T080000Z");  // daylight offset
    ASSERT_EQ(summer.children.size(), 1u);                 // AALARM and DALARM of one time: one alarm
    // An alarm at 09:45 against a 10:00 start gives a trigger 15 minutes early.
    EXPECT_EQ(summer.children[0].Get("TRIGGER"), "-PT15M");
    EXPECT_EQ(summer.children[0].Get("ACTION"), "DISPLAY");
    EXPECT_EQ(summer.children[0].Get("DESCRIPTION"), "Go");
    EXPECT_EQ(summer.Find("CATEGORIES")->values, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Event(items[1]).Get("DTSTART"), "20261201T090000Z");  // standard offset
    EXPECT_EQ(Event(items[1]).Get("DTEND"), "20261201T110000Z");    // UTC stays
    // Events c and d become all-day events marked VALUE=DATE: c runs from local midnight to 23:59,
    // and d from UTC midnight to the next midnight.
    for (std::size_t i : {2, 3}) {
        const Property* start = Event(items[i]).Find("DTSTART");
        ASSERT_NE(start->FindParam("VALUE"), nullptr);
        EXPECT_EQ(start->FindParam("VALUE")->values[0], "DATE");
    }
    // An end of 23:59 on the 14th becomes the next day's date, 20260815, because the 2.0 end date
    // is exclusive.
    EXPECT_EQ(Event(items[2]).Get("DTEND"), "20260815");
    EXPECT_EQ(Event(items[3]).Get("DTSTART"), "20260612");
    EXPECT_EQ(Event(items[4]).Get("STATUS"), "NEEDS-ACTION");
    // The 1.0 status with a space becomes the hyphenated 2.0 form, and priority 2 comes out as 5.
    EXPECT_EQ(Event(items[4]).Get("PRIORITY"), "5");
}

TEST(VCalendar, TodoDueDatesGoOutAsLocalMidnightAndComeBackAsDates) {
    const auto items = Read(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nDUE;VALUE=DATE:20261231\r\n"
        "EXDATE;VALUE=DATE:20261224,20261225\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    const std::string v10 = WriteCalendar(items.at(0), "1.0");
    // A date-only DUE written for 1.0 becomes local midnight, and the EXDATE dates become
    // date-times joined by semicolons.
    EXPECT_NE(v10.find("DUE:20261231T000000\r\nEXDATE:20261224T000000;20261225T000000\r\n"), std::string::npos) << v10;
    const auto back = Read(v10);
    const Property* due = Event(back.at(0)).Find("DUE");
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->Value(), "20261231");
    ASSERT_NE(due->FindParam("VALUE"), nullptr);
    EXPECT_EQ(due->FindParam("VALUE")->values.at(0), "DATE");
    // Unlike DUE, which turns back into a date, the EXDATE values come back as date-times.
    EXPECT_EQ(Event(back.at(0)).Find("EXDATE")->values, (std::vector<std::string>{"20261224T000000", "20261225T000000"}));
}

// The zone is +0200 from the last Sunday of March to the last Sunday of October and +0100
// otherwise; event r repeats on Mondays six times, its 13 July occurrence is moved to 15:00, and
// event other is an all-day span.
const char* const kZoned =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:PUBLISH\r\nBEGIN:VTIMEZONE\r\nTZID:My Zone\r\nBEGIN:STANDARD\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:r\r\nSUMMARY:weekly\r\nDTSTART;TZID=My Zone:20260706T100000\r\n"
    "DTEND;TZID=My Zone:20260706T110000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6\r\nSTATUS:CANCELLED\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nDESCRIPTION:soon\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID;TZID=My Zone:20260713T100000\r\nSUMMARY:moved\r\n"
    "DTSTART;TZID=My Zone:20260713T150000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:other\r\nDTSTART;VALUE=DATE:20261224\r\nDTEND;VALUE=DATE:20261227\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST(ICalendar, SplitsByUidKeepingExceptionsAndTheirZone) {
    const auto items = Read(kZoned);
    ASSERT_EQ(items.size(), 2u);
    std::vector<std::string> names;
    for (const Component& c : items[0].children) names.push_back(c.name);
    // Item r keeps, in one item, the zone it uses, its series and the moved occurrence.
    EXPECT_EQ(names, (std::vector<std::string>{"VTIMEZONE", "VEVENT", "VEVENT"}));
    ASSERT_EQ(items[1].children.size(), 1u);  // the all-day event uses no zone
    // The calendar's METHOD is copied into every item, the second one included.
    EXPECT_EQ(items[1].Get("METHOD"), "PUBLISH");
}

TEST(ICalendar, WritesTheFirstVersionForAPhone) {
    const auto items = Read(kZoned);
    const std::string v10 = WriteCalendar(items[0], "1.0");
    // In July the zone is +0200, so 10:00 becomes 08:00Z; the display alarm 10 minutes early gives
    // DALARM 07:50Z with its text; the audio alarm 5 minutes early gives AALARM 07:55Z; CANCELLED
    // becomes DECLINED; the moved occurrence becomes an EXDATE at its original time.
    for (const char* line : {"VERSION:1.0", "DTSTART:20260706T080000Z", "DTEND:20260706T090000Z", "RRULE:W1 MO #6",
                             "DALARM:20260706T075000Z;;;soon", "AALARM:20260706T075500Z;;;", "STATUS:DECLINED",
                             "EXDATE:20260713T080000Z"})
        EXPECT_NE(v10.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n" << v10;
    // Nothing that exists only in 2.0 survives, and neither does the moved instance's summary.
    for (const char* gone : {"VTIMEZONE", "RECURRENCE-ID", "METHOD", "TZID", "moved"})
        EXPECT_EQ(v10.find(gone), std::string::npos) << gone;
    const std::string allDay = WriteCalendar(items[1], "1.0");
    // The exclusive end of 27 December becomes 23:59 on the 26th, the last day covered.
    EXPECT_NE(allDay.find("DTSTART:20261224T000000\r\nDTEND:20261226T235900\r\n"), std::string::npos) << allDay;
    // and back: the same times, rule, all-day span
    const auto back = Read(v10);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Event(back[0]).Get("DTSTART"), "20260706T080000Z");
    // In the rule read back from 1.0, COUNT comes before BYDAY.
    EXPECT_EQ(Event(back[0]).Find("RRULE")->Joined(), "FREQ=WEEKLY;COUNT=6;BYDAY=MO");
    // 23:59 on the 26th maps back to the exclusive end date of the 27th.
    EXPECT_EQ(Event(Read(allDay)[0]).Get("DTEND"), "20261227");
}

TEST(ICalendar, SecondVersionRoundTripKeepsEverything) {
    const auto items = Read(kZoned);
    const auto again = Read(WriteCalendar(items[0], "2.0"));
    ASSERT_EQ(again.size(), 1u);
    // Writing the reread item gives the same text as writing the original, so a 2.0 round trip
    // loses nothing.
    EXPECT_EQ(WriteCalendar(again[0], "2.0"), WriteCalendar(items[0], "2.0"));
}

}  // namespace
}  // namespace syncml::content
