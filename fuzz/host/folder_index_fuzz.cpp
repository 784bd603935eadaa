// Fuzz target: the host tool's folder index as read from its data folder. The
// input is the index's text before its end line; the end line with the right
// count and checksum is appended half of the time, so that the fuzzer reaches
// the line parsing behind the checksum. An index that loads must hold what
// its rules promise (handles > 0, plain unique names) and read back the same
// after being written again.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/folders/content.h"
#include "core/folders/folder_index.h"
#include "core/folders/safe_name.h"

namespace {

// One scratch file per process, removed when the process ends.
struct ScratchFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz-folder-index-" + std::to_string(::getpid()) + ".index");
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::filesystem::path& IndexFile() {
    static const ScratchFile file;
    return file.path;
}

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    if (size == 0) return 0;
    const bool sealed = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (sealed) {
        // The end line as FormatIndex writes it: item lines (all but the first two), checksum.
        const std::string sum = HashText(HashContent(text));
        const std::size_t lines = Lines(text);
        text += "end\t" + std::to_string(lines >= 2 ? lines - 2 : 0) + "\t" + sum.substr(sum.find(':') + 1) + "\n";
    }
    std::ofstream(IndexFile(), std::ios::binary | std::ios::trunc) << text;

    FolderIndex index;
    std::string error;
    const IndexLoad load = LoadIndex(IndexFile(), index, error);
    if (load == IndexLoad::Missing) std::abort();
    if (load == IndexLoad::Corrupt) {
        if (error.empty() || !index.entries.empty() || !index.anchor.empty()) std::abort();
        return 0;
    }
    std::set<int> handles;
    std::set<std::string> names;
    for (const auto& e : index.entries) {
        if (e.handle < 1 || !IsPlainFileName(e.file)) std::abort();
        if (!handles.insert(e.handle).second || !names.insert(e.file).second) std::abort();
    }
    // Written again, it reads back the same.
    std::ofstream(IndexFile(), std::ios::binary | std::ios::trunc) << FormatIndex(index);
    FolderIndex again;
    if (LoadIndex(IndexFile(), again, error) != IndexLoad::Loaded) std::abort();
    if (again.anchor != index.anchor || again.entries.size() != index.entries.size()) std::abort();
    for (std::size_t i = 0; i < again.entries.size(); ++i) {
        const auto& a = again.entries[i];
        const auto& b = index.entries[i];
        if (a.file != b.file || a.handle != b.handle || a.hash.size != b.hash.size || a.hash.fnv != b.hash.fnv ||
            a.mtimeNs != b.mtimeNs)
            std::abort();
    }
    return 0;
}
