// Every file of the corpus: read, written back in its own version, converted
// to every other version and back; what survives each trip and what a merge
// keeps aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/convert.h"
#include "content/match.h"
#include "content/merge.h"
#include "content/text_codec.h"

namespace syncml::content {
namespace {

// One corpus file under CONTENT_CORPUS_DIR, with the number of items it must yield.
struct File {
    const char* name;
    std::size_t items;
};
constexpr File kCards[] = {{"google_contacts.vcf", 3}, {"apple_contacts.vcf", 1}, {"thunderbird.vcf", 1},
                           {"evolution.vcf", 1},       {"outlook.vcf", 1},        {"nokia_21.vcf", 1},
                           {"sonyericsson_latin1.vcf", 1}, {"windows1252.vcf", 1}};
constexpr File kCalendars[] = {{"google.ics", 2},       {"apple.ics", 1},        {"thunderbird.ics", 1},
                               {"evolution.ics", 1},    {"outlook.ics", 1},      {"nokia_vcal10.vcs", 4},
                               {"sonyericsson_vcal10.vcs", 4}};

// The file is read in binary mode, so line endings and legacy byte encodings reach the reader
// untouched.
std::string Load(const char* name) {
    std::ifstream in(std::filesystem::path(CONTENT_CORPUS_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A read failure is recorded as a non-fatal expectation, and whatever items were read are still
// returned.
std::vector<Component> Items(const std::string& text) {
    Error error;
    std::vector<Component> items = ReadItems(text, error);
    EXPECT_TRUE(error.ok()) << error.Text();
    return items;
}

// Keys of the named properties of an item and its events (not the detached
// exceptions), for "what survives".
std::vector<std::string> Values(const Component& c, std::initializer_list<const char*> names) {
    // Keys are gathered name by name in the order asked, then property by property. The comparison
    // is therefore sensitive to the order of repeated properties, such as two TEL lines.
    std::vector<std::string> out;
    for (const char* n : names)
        for (const Property& p : c.props)
            if (p.name == n) out.push_back(PropertyKey(p));
    // Recurrence exceptions carry RECURRENCE-ID and are skipped. Their SUMMARY or RRULE would
    // otherwise be counted a second time against the master event.
    for (const Component& child : c.children)
        if ((child.name == "VEVENT" || child.name == "VTODO") && !child.Find("RECURRENCE-ID"))
            for (const std::string& v : Values(child, names)) out.push_back(v);
    return out;
}

TEST(Corpus, CardsSurviveEveryVersion) {
    for (const File& f : kCards) {
        const std::vector<Component> items = Items(Load(f.name));
        ASSERT_EQ(items.size(), f.items) << f.name;
        for (const Component& card : items) {
            // The Latin-1 and Windows-1252 files only pass if the reader turned their names into
            // UTF-8.
            EXPECT_TRUE(IsValidUtf8(card.Get("FN") + card.Get("N"))) << f.name;
            // Own version: everything, byte for byte on the second trip.
            const std::string own = ToPeer(card, {{"", card.Get("VERSION")}, nullptr}).text;
            const std::vector<Component> back = Items(own);
            ASSERT_EQ(back.size(), 1u) << f.name;
            EXPECT_EQ(ToPeer(back[0], {{"", card.Get("VERSION")}, nullptr}).text, own) << f.name;
            EXPECT_TRUE(Same(card, back[0])) << f.name;
            // Each version trip must keep the item matchable by Same and keep the listed
            // multi-valued properties key for key, even where the version writes them differently.
            for (const char* version : {"2.1", "3.0", "4.0"}) {
                const std::string text = ToPeer(card, {{"", version}, nullptr}).text;
                EXPECT_TRUE(IsValidUtf8(text)) << f.name << " " << version;
                const std::vector<Component> trip = Items(text);
                ASSERT_EQ(trip.size(), 1u) << f.name << " " << version;
                EXPECT_TRUE(Same(card, trip[0])) << f.name << " " << version << "\n" << text;
                EXPECT_EQ(Values(trip[0], {"TEL", "EMAIL", "ADR", "NOTE", "PHOTO", "CATEGORIES"}),
                          Values(card, {"TEL", "EMAIL", "ADR", "NOTE", "PHOTO", "CATEGORIES"}))
                    << f.name << " " << version;
            }
            // The PC form: 3.0 (or the card's own 4.0), with a UID made once.
            const std::string pc = ToPcText(card, f.name);
            EXPECT_NE(pc.find("\r\nUID:"), std::string::npos) << f.name;
            EXPECT_EQ(ToPcText(Items(pc)[0], "other seed"), pc) << f.name;
        }
    }
}

TEST(Corpus, CalendarsSurviveBothVersions) {
    for (const File& f : kCalendars) {
        const std::vector<Component> items = Items(Load(f.name));
        ASSERT_EQ(items.size(), f.items) << f.name;
        for (const Component& item : items) {
            // The 1.0 .vcs files also come out as VERSION 2.0, so ReadItems raises every calendar
            // item to 2.0.
            EXPECT_EQ(item.Get("VERSION"), "2.0") << f.name;
            const std::string v20 = ToPeer(item, {{"text/calendar", "2.0"}, nullptr}).text;
            const std::vector<Component> back = Items(v20);
            ASSERT_EQ(back.size(), 1u) << f.name;
            EXPECT_EQ(ToPeer(back[0], {{"text/calendar", "2.0"}, nullptr}).text, v20) << f.name;
            // Converting to 1.0 may lose detail. The Values comparison below checks only the
            // listed properties, not the whole item.
            const std::string v10 = ToPeer(item, {{"text/x-vcalendar", "1.0"}, nullptr}).text;
            EXPECT_TRUE(IsValidUtf8(v10)) << f.name;
            const std::vector<Component> trip = Items(v10);
            ASSERT_EQ(trip.size(), 1u) << f.name << "\n" << v10;
            // What 1.0 carries: summary, times in UTC, the rule, categories, one alarm.
            EXPECT_EQ(Values(trip[0], {"SUMMARY", "DESCRIPTION", "LOCATION", "CATEGORIES", "RRULE"}),
                      Values(item, {"SUMMARY", "DESCRIPTION", "LOCATION", "CATEGORIES", "RRULE"}))
                << f.name << "\n" << v10;
            // And what a merge keeps aside: an unchanged answer gives back the PC's item.
            const Component merged = Merge(item, trip[0], {{"text/x-vcalendar", "1.0"}, nullptr});
            EXPECT_EQ(ToPcText(merged, "s"), ToPcText(item, "s")) << f.name;
        }
    }
}

TEST(Corpus, CardsMergeUnchangedFromA21Phone) {
    for (const File& f : kCards) {
        for (const Component& card : Items(Load(f.name))) {
            const Target phone{{"text/x-vcard", "2.1"}, nullptr};
            const std::vector<Component> trip = Items(ToPeer(card, phone).text);
            ASSERT_EQ(trip.size(), 1u);
            EXPECT_EQ(ToPcText(Merge(card, trip[0], phone), "s"), ToPcText(card, "s")) << f.name;
        }
    }
}

}  // namespace
}  // namespace syncml::content
