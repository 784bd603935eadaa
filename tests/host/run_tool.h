// Runs the built syncml-host with arguments and captures its exit code and output.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace syncml::host::test {

struct ToolResult {
    int code = -1;
    std::string out;
    std::string err;
    int ErrLines() const {
        int n = 0;
        for (char c : err) n += c == '\n';
        return n;
    }
};

// `args` are already quoted for the shell; output goes through files in `scratch`.
inline ToolResult RunTool(const std::filesystem::path& scratch, const std::string& args) {
    const std::filesystem::path out = scratch / "tool-stdout", err = scratch / "tool-stderr";
    const std::string cmd = std::string("'") + SYNCML_HOST_EXE + "' " + args + " >'" + out.string() + "' 2>'" +
                            err.string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    ToolResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = syncml::test::ReadFile(out);
    r.err = syncml::test::ReadFile(err);
    return r;
}

}  // namespace syncml::host::test
