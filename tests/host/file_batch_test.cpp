// A session's files written as one batch: all in place after Commit, and under
// disk faults and crashes each file is its old or its new version, with no
// staged file left where it could be taken for an item.
#include "core/folders/file_batch.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_faults.h"
#include "support/temp_home.h"

namespace syncml::host {
namespace {

using test::libc::DiskFault;
using test::libc::ScopedDiskFault;

std::string Name(std::size_t i) {
    return "card-" + std::to_string(i) + ".vcf";
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A folder holding card-0.vcf ("old 0", mode 0400) and card-1.vcf ("old 1"),
// and a batch staging `count` files over it ("new <i>").
struct Batched {
    explicit Batched(std::size_t count) : folder(home.root() / "contacts"), batch(folder) {
        std::filesystem::create_directories(folder);
        test::WriteFile(folder / Name(0), "old 0");
        test::WriteFile(folder / Name(1), "old 1");
        std::filesystem::permissions(folder / Name(0), std::filesystem::perms::owner_read);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(batch.Stage(Name(i), "new " + std::to_string(i), error)) << error;
        }
    }
    // The folder holds the two old files and nothing else.
    void ExpectOldOnly() {
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{Name(0), Name(1)}));
        EXPECT_EQ(test::ReadFile(folder / Name(0)), "old 0");
        EXPECT_EQ(test::ReadFile(folder / Name(1)), "old 1");
    }
    test::TempHome home;
    std::filesystem::path folder;
    FileBatch batch;
    std::string error;
};

// Few files are flushed one by one, many with one flush of the file system.
class FileBatchSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FileBatchSizes, CommitPutsEveryStagedFileInPlace) {
    const std::size_t count = GetParam();
    Batched b(count);
    ASSERT_TRUE(b.batch.Stage(Name(1), "newer 1", b.error)) << b.error;  // staged again: the last one counts
    EXPECT_EQ(b.batch.Staged(), count);
    // Before the commit the old files are untouched.
    EXPECT_EQ(test::ReadFile(b.folder / Name(0)), "old 0");
    EXPECT_FALSE(std::filesystem::exists(b.folder / Name(count - 1)));

    ASSERT_TRUE(b.batch.Commit(b.error)) << b.error;
    EXPECT_EQ(b.batch.Staged(), 0u);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) expected.push_back(Name(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(b.folder), expected);  // no temporary file left
    EXPECT_EQ(test::ReadFile(b.folder / Name(0)), "new 0");
    EXPECT_EQ(test::ReadFile(b.folder / Name(1)), "newer 1");
    EXPECT_EQ(test::ReadFile(b.folder / Name(count - 1)), "new " + std::to_string(count - 1));
    // A replaced file keeps its tighter mode; the others are private.
    EXPECT_EQ(ModeOf(b.folder / Name(0)), 0400u);
    EXPECT_EQ(ModeOf(b.folder / Name(count - 1)), 0600u);
}

// With a stamp every file put in place has that modification time, and
// Placed() names each with it; the batch without one leaves times alone.
TEST_P(FileBatchSizes, StampedFilesCarryTheStamp) {
    const std::size_t count = GetParam();
    test::TempHome home;
    const std::filesystem::path folder = home.root() / "contacts";
    const std::int64_t stamp = 1'700'000'000'123'456'789;
    FileBatch batch(folder, stamp);
    std::string error;
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(batch.Stage(Name(i), "x", error)) << error;
    ASSERT_TRUE(batch.Commit(error)) << error;
    ASSERT_EQ(batch.Placed().size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        struct stat st {};
        ASSERT_EQ(::stat((folder / Name(i)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, stamp) << Name(i);
        EXPECT_EQ(batch.Placed().at(Name(i)), stamp) << Name(i);
    }

    Batched plain(count);
    ASSERT_TRUE(plain.batch.Commit(plain.error)) << plain.error;
    EXPECT_EQ(plain.batch.Placed().at(Name(0)), 0);
}

TEST_P(FileBatchSizes, FailedFlushRenamesNothing) {
    Batched b(GetParam());
    {
        ScopedDiskFault fault(DiskFault::NoFlush, b.folder);
        EXPECT_FALSE(b.batch.Commit(b.error));
    }
    EXPECT_NE(b.error.find("cannot flush"), std::string::npos) << b.error;
    b.ExpectOldOnly();
}

TEST_P(FileBatchSizes, FailedRenameKeepsTheOldFiles) {
    Batched b(GetParam());
    {
        ScopedDiskFault fault(DiskFault::ReadOnly, b.folder);
        EXPECT_FALSE(b.batch.Commit(b.error));
    }
    EXPECT_NE(b.error.find("cannot replace"), std::string::npos) << b.error;
    EXPECT_EQ(test::ReadFile(b.folder / Name(0)), "old 0");
    EXPECT_EQ(test::ReadFile(b.folder / Name(1)), "old 1");
    EXPECT_FALSE(std::filesystem::exists(b.folder / Name(2)));
}

TEST_P(FileBatchSizes, BatchNotCommittedLeavesNoTrace) {
    Batched b(0);
    {
        FileBatch abandoned(b.folder);
        for (std::size_t i = 0; i < GetParam(); ++i) ASSERT_TRUE(abandoned.Stage(Name(i), "new", b.error)) << b.error;
    }
    b.ExpectOldOnly();
}

INSTANTIATE_TEST_SUITE_P(FewAndMany, FileBatchSizes,
                         ::testing::Values(std::size_t{3}, FileBatch::kFlushEachUpTo + 1, std::size_t{40}));

TEST(FileBatch, FullDiskFailsTheStageAndLeavesTheOldFile) {
    Batched b(0);
    {
        ScopedDiskFault fault(DiskFault::Full, b.folder);
        EXPECT_FALSE(b.batch.Stage(Name(1), "new 1", b.error));
    }
    EXPECT_NE(b.error.find("cannot write"), std::string::npos) << b.error;
    EXPECT_EQ(b.batch.Staged(), 0u);
    ASSERT_TRUE(b.batch.Commit(b.error)) << b.error;
    b.ExpectOldOnly();
}

TEST(FileBatch, CrashBeforeCommitKeepsOldFilesAndTheNextBatchReplacesTheLeftover) {
    Batched b(0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dies with the files staged: no commit, no clean-up.
        FileBatch crashing(b.folder);
        std::string error;
        const bool staged = crashing.Stage(Name(1), "lost", error) && crashing.Stage(Name(5), "lost", error);
        ::_exit(staged ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::ReadFile(b.folder / Name(1)), "old 1");
    EXPECT_FALSE(std::filesystem::exists(b.folder / Name(5)));
    EXPECT_EQ(FilesIn(b.folder).size(), 4u);  // the two staged files are left, hidden

    ASSERT_TRUE(b.batch.Stage(Name(1), "new 1", b.error)) << b.error;
    ASSERT_TRUE(b.batch.Stage(Name(5), "new 5", b.error)) << b.error;
    ASSERT_TRUE(b.batch.Commit(b.error)) << b.error;
    EXPECT_EQ(FilesIn(b.folder), (std::vector<std::string>{Name(0), Name(1), Name(5)}));
    EXPECT_EQ(test::ReadFile(b.folder / Name(1)), "new 1");
}

TEST(FileBatch, CreatesAMissingFolderPrivate) {
    test::TempHome home;
    const auto folder = home.root() / "new" / "contacts";
    FileBatch batch(folder);
    std::string error;
    ASSERT_TRUE(batch.Stage("a.vcf", "A", error)) << error;
    ASSERT_TRUE(batch.Commit(error)) << error;
    EXPECT_EQ(test::ReadFile(folder / "a.vcf"), "A");
    EXPECT_EQ(ModeOf(folder), 0700u);
}

}  // namespace
}  // namespace syncml::host
