// Test fixture helper: points the per-user data and state folders at a fresh
// temporary folder so that no test ever touches the real home.
#pragma once

#include <filesystem>
#include <string>

namespace syncml::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // $XDG_DATA_HOME: the stores live below it.
    std::filesystem::path data() const { return root_ / "data"; }
    // $XDG_STATE_HOME: the diagnostics marker file and folder live below it.
    std::filesystem::path state() const { return root_ / "state"; }

private:
    std::filesystem::path root_;
    std::string saved_[4];
    bool had_[4] = {};
};

// Reads a whole file; an empty string when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes a whole file, replacing it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace syncml::test
