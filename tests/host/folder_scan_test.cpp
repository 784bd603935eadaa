// Which files of a datastore folder are items.
#include "core/folders/folder_scan.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace syncml::host {
namespace {

// Keeps the order of scan.files, so each expected list below also checks the order in which the
// scan returns the files.
std::vector<std::string> Names(const FolderScan& scan) {
    std::vector<std::string> names;
    for (const auto& f : scan.files) names.push_back(f.name);
    return names;
}

// Of these files, only the two matching the extension (case ignored) become items. Hidden files,
// temporary files and the sub-folder's file are dropped without a trace, while the empty file and
// the symlink to a file outside the folder are reported in scan.skipped.
TEST(HostFolderScan, TakesOnlyItemFiles) {
    test::TempHome home;
    auto folder = home.root() / "contacts";
    std::filesystem::create_directories(folder / "sub");
    test::WriteFile(folder / "b.vcf", "B");
    test::WriteFile(folder / "a.VCF", "A");
    test::WriteFile(folder / "notes.txt", "not a contact");
    test::WriteFile(folder / ".hidden.vcf", "H");
    test::WriteFile(folder / ".b.vcf.tmp", "temp of an interrupted write");
    test::WriteFile(folder / "sub" / "c.vcf", "in a sub-folder");
    test::WriteFile(folder / "empty.vcf", "");
    test::WriteFile(home.root() / "outside.vcf", "O");
    std::filesystem::create_symlink(home.root() / "outside.vcf", folder / "link.vcf");

    FolderScan scan;
    std::string error;
    ASSERT_TRUE(ScanFolder(folder, *FindDatastore("contacts"), scan, error)) << error;
    EXPECT_EQ(Names(scan), (std::vector<std::string>{"a.VCF", "b.vcf"}));
    // Index 1 is b.vcf; its hash must equal HashContent of its bytes.
    EXPECT_EQ(scan.files[1].content, "B");
    EXPECT_EQ(scan.files[1].hash, HashContent("B"));
    std::vector<std::string> skipped;
    for (const auto& s : scan.skipped) skipped.push_back(s.name);
    // The order of skipped entries is not part of what is checked, so the names are sorted first.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"empty.vcf", "link.vcf"}));
}

TEST(HostFolderScan, FoldersWithoutExtensionTakeEveryFile) {
    test::TempHome home;
    auto folder = home.root() / "sms";
    std::filesystem::create_directories(folder);
    test::WriteFile(folder / "m1.vmg", "1");
    test::WriteFile(folder / "whatever", "2");
    FolderScan scan;
    std::string error;
    // Both files are items here, including one whose name has no extension.
    ASSERT_TRUE(ScanFolder(folder, *FindDatastore("sms"), scan, error));
    EXPECT_EQ(Names(scan), (std::vector<std::string>{"m1.vmg", "whatever"}));
}

TEST(HostFolderScan, MissingFolderIsEmptyAndAFileIsAnError) {
    test::TempHome home;
    FolderScan scan;
    std::string error;
    // A folder that does not exist yet scans as a success with no files.
    EXPECT_TRUE(ScanFolder(home.root() / "calendar", *FindDatastore("calendar"), scan, error));
    EXPECT_TRUE(scan.files.empty());
    test::WriteFile(home.root() / "notes", "a file where the folder should be");
    EXPECT_FALSE(ScanFolder(home.root() / "notes", *FindDatastore("notes"), scan, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos);
}

TEST(HostFolderScan, TextHashIgnoresTheTerminatorThePhoneSends) {
    const DatastoreInfo& notes = *FindDatastore("notes");
    const DatastoreInfo& mms = *FindDatastore("mms");
    // For notes, "hi" plus a zero byte (3 bytes) hashes like "hi"; for mms the same 3 bytes hash
    // differently.
    EXPECT_EQ(FileContentHash(notes, std::string("hi\0", 3)), FileContentHash(notes, "hi"));
    EXPECT_NE(FileContentHash(mms, std::string("hi\0", 3)), FileContentHash(mms, "hi"));
}

}  // namespace
}  // namespace syncml::host
