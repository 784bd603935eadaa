// Temporary per-test home folders.
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace syncml::test {

namespace {

// Variables redirected by TempHome; index i here matches index i of the constructor's values array
// and of had_ and saved_.
const char* const kVars[4] = {"XDG_DATA_HOME", "XDG_STATE_HOME", "HOME", "TMPDIR"};

// Uses SYNCML_TEST_TMP as the parent when set, else the system temp folder; create_directory
// returns false for a name that already exists, so a clash draws another random name, and 100
// clashes in a row throw.
std::filesystem::path NewRoot() {
    const char* base = std::getenv("SYNCML_TEST_TMP");
    std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path();
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = dir / ("home-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        if (std::filesystem::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("cannot create a temporary home");
}

}  // namespace

TempHome::TempHome() : root_(NewRoot()) {
    const std::filesystem::path values[4] = {data(), state(), root_ / "home", root_ / "tmp"};
    for (int i = 0; i < 4; ++i) {
        // An unset variable is recorded as such so the destructor unsets it again instead of
        // setting it to an empty value.
        if (const char* old = std::getenv(kVars[i])) {
            had_[i] = true;
            saved_[i] = old;
        }
        std::filesystem::create_directories(values[i]);
        setenv(kVars[i], values[i].c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (int i = 0; i < 4; ++i) {
        if (had_[i]) {
            setenv(kVars[i], saved_[i].c_str(), 1);
        } else {
            unsetenv(kVars[i]);
        }
    }
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives a failed stream, which reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace syncml::test
