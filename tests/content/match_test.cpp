// Matching by field: the same item in other serialisations pairs, a changed
// one does not.
#include "content/match.h"

#include <gtest/gtest.h>

#include "content/convert.h"

namespace syncml::content {
namespace {

// If nothing could be read, an empty Component is returned so the comparison fails instead of
// indexing an empty vector.
Component One(const std::string& text) {
    Error error;
    std::vector<Component> items = ReadItems(text, error);
    EXPECT_TRUE(error.ok()) << error.Text();
    return items.empty() ? Component{} : items[0];
}

TEST(Match, SameCardInOtherSerialisations) {
    // Card b differs from a only in form: bare type order, hyphens in the number, e-mail case,
    // Latin-1 bytes, quoted-printable and a fold inside NOTE. It also has six ADR components
    // instead of seven. PRODID, UID, REV and FN appear only in a or differ, so none of them may
    // take part in the match key.
    const std::string a =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//A//EN\r\nUID:1\r\nREV:2026-01-01T00:00:00Z\r\nFN:J\xC3\xBCrgen Weiß\r\n"
        "N:Wei\xC3\x9F;J\xC3\xBCrgen;;;\r\nTEL;TYPE=CELL,VOICE:+49 170 1234567\r\nEMAIL;TYPE=INTERNET:JW@Example.org\r\n"
        "item1.ADR;TYPE=HOME:;;Weg 1;Ulm;;89073;\r\nNOTE:line one\\nline two with a long tail that gets folded "
        "somewhere\r\nEND:VCARD\r\n";
    const std::string b =  // another program: 2.1, bare types in other order, QP, Latin-1, no FN, other group name
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Wei\xDF;J\xFCrgen\r\n"
        "item7.ADR;HOME:;;Weg 1;Ulm;;89073\r\nTEL;VOICE;CELL:+49-170-1234567\r\nEMAIL;INTERNET:jw@example.org\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline two with a long tail that =\r\ngets folded somewhere\r\n"
        "REV:20270101T000000Z\r\nEND:VCARD\r\n";
    EXPECT_TRUE(Same(One(a), One(b))) << MatchKey(One(a)) << "\n" << MatchKey(One(b));
    for (const char* version : {"2.1", "3.0", "4.0"})
        EXPECT_TRUE(Same(One(a), One(ToPeer(One(a), {{"", version}, nullptr}).text))) << version;
}

TEST(Match, ChangedFieldsDoNotPair) {
    const std::string base = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A B\r\nN:B;A;;;\r\nTEL:1\r\nNOTE:x\r\nEND:VCARD\r\n";
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"TEL:1", "TEL:2"}, {"NOTE:x", "NOTE:y"}, {"TEL:1", "TEL;TYPE=WORK:1"}, {"NOTE:x\r\n", ""},
                 {"NOTE:x", "NOTE:x\r\nX-MORE:1"}};
    for (const Case& c : cases) {
        std::string changed = base;
        changed.replace(changed.find(c.from), std::string(c.from).size(), c.to);
        EXPECT_FALSE(Same(One(base), One(changed))) << c.to;
    }
}

TEST(Match, SameEventInOtherSerialisations) {
    // Berlin's DAYLIGHT rule gives +0200 in July. So 10:00 and 11:00 local are 08:00Z and 09:00Z,
    // which are the times of the UTC event. UID, DTSTAMP, LAST-MODIFIED, PRODID, the VTIMEZONE and
    // the order of CATEGORIES must not count.
    const std::string zoned =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//X//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0200\r\n"
        "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
        "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
        "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Meeting\r\n"
        "DTSTART;TZID=Europe/Berlin:20260701T100000\r\nDTEND;TZID=Europe/Berlin:20260701T110000\r\n"
        "CATEGORIES:Work,Home\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::string utc =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nCATEGORIES:Home,Work\r\nDTEND:20260701T090000Z\r\n"
        "UID:other\r\nDTSTART:20260701T080000Z\r\nSUMMARY:Meeting\r\nLAST-MODIFIED:20260102T000000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    EXPECT_TRUE(Same(One(zoned), One(utc))) << MatchKey(One(zoned)) << "\n" << MatchKey(One(utc));
    const std::string v10 = ToPeer(One(zoned), {{"text/x-vcalendar", "1.0"}, nullptr}).text;
    EXPECT_TRUE(Same(One(zoned), One(v10))) << v10;
    // Moving the start half an hour, to 08:30Z, must break the pairing.
    std::string moved = utc;
    moved.replace(moved.find("T080000Z"), 8, "T083000Z");
    EXPECT_FALSE(Same(One(zoned), One(moved)));
}

}  // namespace
}  // namespace syncml::content
