// Writing many files of one folder at once, each atomically, with few flushes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace syncml::host {

// Stages the new content of files of one folder and puts them in place
// together. Each file is staged as "<folder>/.<name>.tmp" (created as
// WriteFileAtomically creates it); Commit makes every staged file's data
// durable first (each file flushed when they are few, else one flush of the
// file system), only then renames them over their names, and at last flushes
// the folder so that the renames last. After a crash each file is therefore
// either its old or its new version, never a part; a staged file left over is
// a hidden temporary file that the next write of its name replaces.
// A batch not committed removes its staged files.
// With a nonzero `stampNs` every staged file is given that modification time
// (ns since the epoch) before it is put in place; Placed() tells the time each
// file then has (a file system with coarser times rounds it).
class FileBatch {
public:
    explicit FileBatch(std::filesystem::path folder, std::int64_t stampNs = 0);
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Up to this many staged files are flushed one by one; more take one
    // flush of the whole file system.
    static constexpr std::size_t kFlushEachUpTo = 16;

    // Writes `bytes` as the staged content of "<folder>/<name>" (the folder
    // is created, 0700, on the first call). Staging a name again replaces its
    // staged content. false with a one-line reason in `error`; the file at the
    // name is unchanged.
    bool Stage(const std::string& name, std::string_view bytes, std::string& error);

    // Puts every staged file in place. false with a one-line reason in
    // `error`: when the flush failed no file was renamed (the old ones stay);
    // when a rename failed the files before it are in place, the others
    // keep their old content. Either way no staged file is left behind.
    bool Commit(std::string& error);

    std::size_t Staged() const { return staged_.size(); }

    // The files put in place by Commit so far: name -> modification time in
    // ns (0 when no stamp was given or it could not be set).
    const std::unordered_map<std::string, std::int64_t>& Placed() const { return placed_; }

private:
    struct StagedFile {
        std::string name;
        std::filesystem::path temp;
        int fd = -1;  // kept open while the files are flushed one by one
        std::int64_t mtimeNs = 0;
    };
    bool Flush(std::string& error);
    void Discard();
    void Reindex();

    std::filesystem::path folder_;
    std::int64_t stampNs_ = 0;
    bool folderMade_ = false;
    bool flushAll_ = false;  // more than kFlushEachUpTo staged: one file system flush
    std::vector<StagedFile> staged_;
    std::unordered_map<std::string, std::size_t> positions_;  // name -> index in staged_
    std::unordered_map<std::string, std::int64_t> placed_;
};

}  // namespace syncml::host
