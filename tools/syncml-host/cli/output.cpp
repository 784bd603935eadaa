// Input, output and error reporting of the sub-commands.
#include "cli/output.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>

#include "core/folders/content.h"

namespace syncml::host::cli {

namespace {
// Shared helpers for the sub-commands: a process-wide verbosity level, one-line error reports,
// JSON printing, and input or output that uses the standard streams when the path is "-".
// g_verbosity is plain global state that SetVerbosity writes and Verbosity reads, without locking.
int g_verbosity = 0;
}  // namespace

int Verbosity() {
    return g_verbosity;
}

void SetVerbosity(int level) {
    g_verbosity = level;
}

int Fail(const std::string& command, const std::string& message) {
    std::string line = message;
    for (char& c : line) {
        // Line breaks become spaces so the report stays one line: "a\nb" prints as "a b".
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::cerr << "syncml-host " << command << ": error: " << line << std::endl;
    return 1;
}

void PrintJson(const nlohmann::json& value) {
    // Two-space indent; the replace handler substitutes invalid UTF-8 rather than throwing.
    std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

bool ReadInput(const std::string& path, std::string& bytes, std::string& error) {
    if (path != "-") {
        std::error_code ec;
        // Checking existence first gives a plain "no such file" message before ReadWholeFile is
        // asked.
        if (!std::filesystem::exists(path, ec)) {
            error = "no such file: " + path;
            return false;
        }
        return ReadWholeFile(path, bytes, error, true);
    }
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        error = "cannot read standard input";
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::string& bytes, bool binary, std::string& error) {
    if (path != "-") return WriteFileAtomically(path, bytes, error);
    // Binary bytes are refused only when stdout is a terminal; a pipe or redirect receives them.
    if (binary && ::isatty(STDOUT_FILENO)) {
        error = "refusing to write binary output to a terminal; use --output FILE or a pipe";
        return false;
    }
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    // The stream state is checked after flushing, so a failed write also shows up here.
    if (!std::cout) {
        error = "cannot write standard output";
        return false;
    }
    return true;
}

}  // namespace syncml::host::cli
