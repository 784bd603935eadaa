// The manifest of a session backup: what is written reads back the same, and
// every way a manifest can be damaged makes it unusable as a whole.
#include <gtest/gtest.h>

#include "core/backup/backup_manifest.h"

namespace syncml::host {
namespace {

// A complete, valid manifest: header, datastore, time, a note with a %09 escape, three entries and
// an end line whose count of 3 matches them. FormatManifest must reproduce it byte for byte, so
// these field orders and escapes are the ones the writer uses.
const std::string kGood =
    "syncml-host-backup 1\ndatastore\tcontacts\ntime\t1765650000000000000\nnote\tsession%09x\n"
    "kept\t0\ta.vcf\nnew\tz%25.vcf\nkept\t1\tb.vcf\nend\t3\n";

TEST(BackupManifest, ReadsBackWhatItWrites) {
    BackupManifest m;
    std::string error;
    ASSERT_TRUE(ParseManifest(kGood, m, error)) << error;
    EXPECT_EQ(m.datastore, "contacts");
    EXPECT_EQ(m.timeNs, 1765650000000000000);
    EXPECT_EQ(m.note, "session\tx");
    ASSERT_EQ(m.entries.size(), 3u);
    // "%25" in the stored name unescapes to a single percent sign, and a "new" line carries no
    // copy number, only the file.
    EXPECT_EQ(m.entries[1].file, "z%.vcf");
    EXPECT_TRUE(m.entries[1].created);
    EXPECT_EQ(m.entries[2].copy, 1);
    // The round trip is exact only if formatting escapes the tab in the note and the percent in
    // the name again.
    EXPECT_EQ(FormatManifest(m), kGood);
}

TEST(BackupManifest, DamagedManifestsAreRefused) {
    // Edits the first occurrence of from; every from must occur in kGood, since a failed find
    // gives npos and replace would throw.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string text = kGood;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each case damages kGood in one place only, so that a single rule must reject it. "repeated
    // copy" gives two kept entries copy 0, and "cut end line" drops just the final line break.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"other header", replaced("backup 1", "backup 2")},
        {"unknown datastore", replaced("contacts", "photos")},
        {"negative time", replaced("\t1765", "\t-1765")},
        {"no note", replaced("note\tsession%09x\n", "")},
        {"name with a slash", replaced("a.vcf", "../a.vcf")},
        {"hidden name", replaced("a.vcf", ".a.vcf")},
        {"repeated name", replaced("b.vcf", "a.vcf")},
        {"repeated copy", replaced("kept\t1", "kept\t0")},
        {"bad escape", replaced("z%25", "z%2")},
        {"unknown entry", replaced("new\t", "gone\t")},
        {"wrong count", replaced("end\t3", "end\t2")},
        {"no end line", replaced("end\t3\n", "")},
        {"cut end line", replaced("end\t3\n", "end\t3")},
        {"text after the end", kGood + "new\tq.vcf\n"},
    };
    for (const auto& [what, text] : cases) {
        BackupManifest m;
        std::string error;
        EXPECT_FALSE(ParseManifest(text, m, error)) << what;
        // A refusal must also say why.
        EXPECT_FALSE(error.empty()) << what;
    }
}

}  // namespace
}  // namespace syncml::host
