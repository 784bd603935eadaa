// Diagnostic dumps and logs.
#include "agent/diagnostic_files.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files.h"

namespace syncml::agent {

namespace {

// Writes all bytes to a file opened with the given flags, created as 0600.
void WriteAll(const std::string& path, int flags, const char* bytes, std::size_t count) {
    // The mode 0600 applies only when the file is created. A failure to open writes nothing and
    // reports nothing.
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // A write may take fewer bytes than asked, so the loop continues from where it stopped; an
    // error or a zero-byte write ends it.
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n <= 0) break;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

std::string DumpPath(Environment& env, const char* format, int number) {
    char name[128];
    // snprintf cuts a longer name to 127 characters plus the terminator.
    std::snprintf(name, sizeof name, format, number);
    return DumpPath(env, name);
}

std::string DumpPath(Environment& env, const char* name) {
    const std::string folder = env.DumpFolder();
    // An empty folder gives an empty path, which every writer here treats as "write nothing". No
    // separator is added between the folder, the prefix and the name.
    return folder.empty() ? std::string() : folder + env.dumpPrefix + name;
}

void WriteDumpFile(const std::string& path, const void* bytes, int count, bool replace) {
    if (path.empty() || count < 1) return;
    // Deleting first makes the open create a new file with mode 0600. Without replace, O_TRUNC
    // still empties an existing file.
    if (replace) platform::DeleteFileIfExists(path);
    WriteAll(path, O_TRUNC, static_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

void AppendLogText(const std::string& path, const std::string& text, bool replace) {
    if (path.empty()) return;
    std::string lines;
    // The reserve allows one inserted break per 16 characters, plus the two closing bytes.
    lines.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines.push_back(text[i]);
        // For example, "<a><b>" becomes "<a>\r\n<b>", while a "><" split across two calls is left
        // alone.
        if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '<') lines += "\r\n";
    }
    lines.push_back('\0');
    lines.push_back('\n');
    if (replace) platform::DeleteFileIfExists(path);
    // O_APPEND makes entries accumulate across calls unless replace deleted the file.
    WriteAll(path, O_APPEND, lines.data(), lines.size());
}

void LogAgentError(Environment& env, const std::string& line) {
    AppendLogText(DumpPath(env, "Agent.log"), line, false);
}

std::string MaskSecrets(const void* bytes, int count, const std::vector<std::string>& secrets) {
    // A count of zero or below gives an empty copy.
    std::string out(static_cast<const char*>(bytes), count > 0 ? static_cast<std::size_t>(count) : 0);
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        // Masking keeps every length, so WBXML length bytes stay valid. For example, the secret
        // "pw" turns "xpwypw" into "x**y**".
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + secret.size())) {
            out.replace(at, secret.size(), secret.size(), '*');
        }
    }
    return out;
}

}  // namespace syncml::agent
