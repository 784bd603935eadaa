// Merge by field: a phone's update merged into the PC's copy, and the
// three-way merge of a conflict.
#include "content/merge.h"

#include <gtest/gtest.h>

#include "content/convert.h"

namespace syncml::content {
namespace {

// Parses text that must hold exactly one item; when parsing yields none it returns an empty
// Component, so the case fails on its expectations instead of reading past the end of items.
Component One(const std::string& text) {
    Error error;
    std::vector<Component> items = ReadItems(text, error);
    EXPECT_TRUE(error.ok()) << error.Text() << "\n" << text;
    EXPECT_EQ(items.size(), 1u) << text;
    return items.empty() ? Component{} : items[0];
}

// Writes an item back as PC text, so every check below is a substring search on the merged lines.
std::string Text(const Component& item) { return ToPcText(item, "seed"); }

// A 2.1 phone keeping one N, two TEL of three types, EMAIL and nothing else.
FormatCaps PhoneCaps() {
    FormatCaps caps{{"text/x-vcard", "2.1"}, {}};
    caps.props.push_back({"N", 1, {}, {}});
    caps.props.push_back({"TEL", 2, {}, {{"TYPE", {"CELL", "HOME", "WORK"}}}});
    caps.props.push_back({"EMAIL", 0, {}, {}});
    return caps;
}

// The PC's copy holds what the 2.1 phone cannot keep: a third TEL, NOTE, PHOTO, X-ABUID, UID and
// FN, and an extra IPHONE type on the CELL number. A merge must carry these over from the PC side
// even though the phone's update never mentions them.
const char* const kPcCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nN:Doe;Jo;;;\r\nFN:Jo Doe\r\nTEL;TYPE=CELL,IPHONE:+1 111\r\n"
    "TEL;TYPE=HOME:+1 222\r\nTEL;TYPE=WORK:+1 333\r\nEMAIL:jo@old.example\r\nNOTE:likes tea\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nX-ABUID:abc\r\nEND:VCARD\r\n";

TEST(Merge, CardFromALimitedPhone) {
    const FormatCaps caps = PhoneCaps();
    // The 2.1 target carries caps: an unlisted property such as NOTE survives when the phone
    // leaves it out, while a listed one such as EMAIL is deleted.
    const Target phone21{{"text/x-vcard", "2.1"}, &caps};
    // Without caps, the 3.0 update is taken as complete, so whatever it leaves out is removed from
    // the merged card.
    const Target phone30{{"text/vcard", "3.0"}, nullptr};
    struct Case {
        const char* what;
        Target target;
        std::string phone;  // the phone's update, as it sends it
        // Substrings that must and must not appear in the merged PC text.
        std::vector<const char*> present, absent;
    } cases[] = {
        {"nothing changed", phone21,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nTEL;CELL:+1 111\r\nTEL;HOME:+1 222\r\nEMAIL:jo@old.example\r\nEND:VCARD\r\n",
         {"TEL;TYPE=CELL,IPHONE:+1 111", "TEL;TYPE=WORK:+1 333", "NOTE:likes tea", "PHOTO;", "X-ABUID:abc", "UID:u-1",
          "FN:Jo Doe"},
         {}},
        {"email changed", phone21,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nTEL;CELL:+1 111\r\nTEL;HOME:+1 222\r\nEMAIL:jo@new.example\r\nEND:VCARD\r\n",
         {"EMAIL:jo@new.example", "TEL;TYPE=CELL,IPHONE:+1 111", "TEL;TYPE=WORK:+1 333", "NOTE:likes tea", "PHOTO;"},
         {"jo@old.example"}},
        {"a number changed, the type the phone cannot hold kept", phone21,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nTEL;CELL:+1 111\r\nTEL;HOME:+1 999\r\nEMAIL:jo@old.example\r\nEND:VCARD\r\n",
         {"TEL;TYPE=CELL,IPHONE:+1 111", "TEL;TYPE=HOME:+1 999", "TEL;TYPE=WORK:+1 333"},
         {"+1 222"}},
        {"email deleted on a phone that keeps emails", phone21,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nTEL;CELL:+1 111\r\nTEL;HOME:+1 222\r\nEND:VCARD\r\n",
         {"NOTE:likes tea", "TEL;TYPE=WORK:+1 333"},
         {"EMAIL"}},
        {"a phone without CTCap drops the note", phone30,
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nN:Doe;Jo;;;\r\nFN:Jo Doe\r\nTEL;TYPE=CELL,IPHONE:+1 111\r\n"
         "TEL;TYPE=HOME:+1 222\r\nTEL;TYPE=WORK:+1 333\r\nEMAIL:jo@old.example\r\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nX-ABUID:abc\r\nEND:VCARD\r\n",
         {"X-ABUID:abc", "PHOTO;"},
         {"NOTE"}},
    };
    const Component pc = One(kPcCard);
    for (const Case& c : cases) {
        // Merge takes the PC copy first, then the phone's parsed update, then the target whose
        // caps decide what the phone could hold.
        const std::string merged = Text(Merge(pc, One(c.phone), c.target));
        for (const char* line : c.present)
            EXPECT_NE(merged.find(line), std::string::npos) << c.what << ": " << line << "\n" << merged;
        for (const char* line : c.absent)
            EXPECT_EQ(merged.find(line), std::string::npos) << c.what << ": " << line << "\n" << merged;
    }
}

// A weekly event in a named time zone with three alarms, plus a second VEVENT of the same UID
// whose RECURRENCE-ID moves one occurrence. The merge must keep the zone, every alarm and the
// moved occurrence after a round trip through a 1.0 phone.
const char* const kPcEvent =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Google Inc//Google Calendar//EN\r\nMETHOD:PUBLISH\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:ev-1\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Jour fixe\r\n"
    "DTSTART;TZID=Europe/Berlin:20261102T100000\r\nDTEND;TZID=Europe/Berlin:20261102T110000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nX-GOOGLE-CONFERENCE:https://meet.example/abc\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:reminder\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:EMAIL\r\nDESCRIPTION:reminder\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:reminder\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:ev-1\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261116T100000\r\nSUMMARY:Jour fixe (moved)\r\n"
    "DTSTART;TZID=Europe/Berlin:20261116T140000\r\nDTEND;TZID=Europe/Berlin:20261116T150000\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST(Merge, EventFromAFirstVersionPhone) {
    const Target phone{{"text/x-vcalendar", "1.0"}, nullptr};
    const Component pc = One(kPcEvent);
    // What the phone received; each case edits this text as the phone would change its own copy,
    // so fields it never touched come back exactly as sent.
    const std::string sent = ToPeer(pc, phone).text;
    // Replaces the first match of each pair in order; a pattern the converter did not produce
    // fails the case and is skipped, so replace is never called with npos.
    const auto edit = [&](std::vector<std::pair<std::string, std::string>> changes) {
        std::string text = sent;
        for (const auto& [from, to] : changes) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from << "\n" << text;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        return text;
    };
    // The 1.0 text carries the start in UTC, so the edits look for the UTC form. When start and
    // alarm move by the same 30 minutes, the relative TRIGGER of -PT10M stays. When only the alarm
    // moves, to 08:30Z before a 09:00Z start, the merge writes TRIGGER:-PT30M in place of -PT10M
    // and keeps the other two alarms.
    struct Case {
        const char* what;
        std::string phone;
        // Absent entries end in CRLF where needed, so that "SUMMARY:Jour fixe" does not also match
        // the moved occurrence's summary.
        std::vector<const char*> present, absent;
    } cases[] = {
        {"summary changed", edit({{"SUMMARY:Jour fixe", "SUMMARY:Weekly"}}),
         {"SUMMARY:Weekly", "DTSTART;TZID=Europe/Berlin:20261102T100000", "BEGIN:VTIMEZONE", "METHOD:PUBLISH",
          "TRIGGER:-P1D", "TRIGGER:-PT1H", "TRIGGER:-PT10M", "RECURRENCE-ID;TZID=Europe/Berlin:20261116T100000",
          "X-GOOGLE-CONFERENCE", "RRULE:FREQ=WEEKLY;BYDAY=MO"},
         {"SUMMARY:Jour fixe\r\n", "EXDATE"}},
        {"start and its alarm moved",
         edit({{"DTSTART:20261102T090000Z", "DTSTART:20261102T093000Z"}, {"DALARM:20261102T085000Z", "DALARM:20261102T092000Z"},
               {"AALARM:20261102T085000Z", "AALARM:20261102T092000Z"}}),
         {"DTSTART:20261102T093000Z", "DTEND;TZID=Europe/Berlin:20261102T110000", "BEGIN:VTIMEZONE", "TRIGGER:-P1D",
          "TRIGGER:-PT10M", "SUMMARY:Jour fixe (moved)"},
         {"DTSTART;TZID=Europe/Berlin:20261102T100000"}},
        {"alarm changed", edit({{"DALARM:20261102T085000Z", "DALARM:20261102T083000Z"}, {"AALARM:20261102T085000Z", "AALARM:20261102T083000Z"}}),
         {"TRIGGER:-PT30M", "TRIGGER:-P1D", "TRIGGER:-PT1H", "SUMMARY:Jour fixe\r\n"},
         {"TRIGGER:-PT10M"}},
    };
    for (const Case& c : cases) {
        // The edited text is parsed back before merging, against the same 1.0 target that received
        // it.
        const std::string merged = Text(Merge(pc, One(c.phone), phone));
        for (const char* line : c.present)
            EXPECT_NE(merged.find(line), std::string::npos) << c.what << ": " << line << "\n" << merged;
        for (const char* line : c.absent)
            EXPECT_EQ(merged.find(line), std::string::npos) << c.what << ": " << line << "\n" << merged;
    }
}

TEST(Merge3, ConflictOnlyWhenTheSameFieldDiffers) {
    const std::string base =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Jo Doe\r\nN:Doe;Jo;;;\r\nTEL:1\r\nEMAIL:a@x\r\nNOTE:n\r\nEND:VCARD\r\n";
    // Replaces the first match of from in the base and parses the result; from must occur in the
    // base.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        text.replace(text.find(from), from.size(), to);
        return One(text);
    };
    // A change on one side alone wins. The same change on both sides is no conflict. Two different
    // values of one field conflict, and the PC's value is kept. A deletion facing a change
    // conflicts, but a deletion facing an untouched field does not.
    struct Case {
        const char* what;
        Component pc, phone;
        // Names of the properties reported as conflicting; empty when there are none.
        std::vector<std::string> conflicts;
        std::vector<const char*> present;
    } cases[] = {
        {"different fields", with("TEL:1", "TEL:2"), with("EMAIL:a@x", "EMAIL:b@x"), {}, {"TEL:2", "EMAIL:b@x", "NOTE:n"}},
        {"same change", with("NOTE:n", "NOTE:m"), with("NOTE:n", "NOTE:m"), {}, {"NOTE:m"}},
        {"same field differently", with("NOTE:n", "NOTE:pc"), with("NOTE:n", "NOTE:phone"), {"NOTE"}, {"NOTE:pc"}},
        {"deleted on one side, kept on the other", with("NOTE:n\r\n", ""), One(base), {}, {"TEL:1"}},
        {"deleted on one side, changed on the other", with("NOTE:n\r\n", ""), with("NOTE:n", "NOTE:x"), {"NOTE"}, {}},
    };
    for (const Case& c : cases) {
        // Merge3 takes the base, then the PC's copy, then the phone's.
        const ThreeWay r = Merge3(One(base), c.pc, c.phone);
        EXPECT_EQ(r.conflicts, c.conflicts) << c.what;
        const std::string merged = Text(r.merged);
        for (const char* line : c.present)
            EXPECT_NE(merged.find(line), std::string::npos) << c.what << ": " << line << "\n" << merged;
    }
    // A deletion facing an untouched NOTE is not only conflict-free: the merged item has no NOTE
    // at all.
    const ThreeWay deleted = Merge3(One(base), with("NOTE:n\r\n", ""), One(base));
    EXPECT_EQ(Text(deleted.merged).find("NOTE"), std::string::npos);
}

TEST(Merge3, EventsMergePerComponent) {
    const Component base = One(kPcEvent);
    std::string pcText = kPcEvent, phoneText = kPcEvent;
    // 25 is the length of "SUMMARY:Jour fixe (moved)", so only the moved occurrence is renamed on
    // the PC.
    pcText.replace(pcText.find("SUMMARY:Jour fixe (moved)"), 25, "SUMMARY:Moved on the PC");
    // 19 covers "SUMMARY:Jour fixe" and its CRLF, which only the master VEVENT's summary matches.
    phoneText.replace(phoneText.find("SUMMARY:Jour fixe\r\n"), 19, "SUMMARY:Renamed\r\n");
    const ThreeWay r = Merge3(base, One(pcText), One(phoneText));
    // Each side changed a different VEVENT, so merging component by component finds no conflict
    // and keeps both renames.
    EXPECT_TRUE(r.conflicts.empty());
    const std::string merged = Text(r.merged);
    EXPECT_NE(merged.find("SUMMARY:Moved on the PC"), std::string::npos) << merged;
    EXPECT_NE(merged.find("SUMMARY:Renamed"), std::string::npos) << merged;
}

}  // namespace
}  // namespace syncml::content
