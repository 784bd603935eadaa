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
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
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
    std::snprintf(name, sizeof name, format, number);
    return DumpPath(env, name);
}

std::string DumpPath(Environment& env, const char* name) {
    const std::string folder = env.DumpFolder();
    return folder.empty() ? std::string() : folder + name;
}

void WriteDumpFile(const std::string& path, const void* bytes, int count, bool replace) {
    if (path.empty() || count < 1) return;
    if (replace) platform::DeleteFileIfExists(path);
    WriteAll(path, O_TRUNC, static_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

void AppendLogText(const std::string& path, const std::string& text, bool replace) {
    if (path.empty()) return;
    std::string lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines.push_back(text[i]);
        if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '<') lines += "\r\n";
    }
    lines.push_back('\0');
    lines.push_back('\n');
    if (replace) platform::DeleteFileIfExists(path);
    WriteAll(path, O_APPEND, lines.data(), lines.size());
}

void LogAgentError(Environment& env, const std::string& line) {
    AppendLogText(DumpPath(env, "Agent.log"), line, false);
}

std::string RedactCredentials(const std::string& xml) {
    static const std::string kCredOpen = "<Cred>", kCredClose = "</Cred>";
    static const std::string kDataOpen = "<Data>", kDataClose = "</Data>";
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t cred = xml.find(kCredOpen, pos);
        if (cred == std::string::npos) break;
        const std::size_t credEnd = xml.find(kCredClose, cred);
        const std::size_t limit = credEnd == std::string::npos ? xml.size() : credEnd;
        std::size_t cursor = cred;
        out.append(xml, pos, cred - pos);
        while (true) {
            const std::size_t data = xml.find(kDataOpen, cursor);
            if (data == std::string::npos || data >= limit) break;
            const std::size_t content = data + kDataOpen.size();
            std::size_t dataEnd = xml.find(kDataClose, content);
            if (dataEnd == std::string::npos || dataEnd > limit) dataEnd = limit;
            out.append(xml, cursor, content - cursor);
            out += kRedacted;
            cursor = dataEnd;
        }
        out.append(xml, cursor, limit - cursor);
        pos = limit;
    }
    out.append(xml, pos, std::string::npos);
    return out;
}

std::vector<std::string> CredentialSecrets(const std::string& xml) {
    static const std::string kCredOpen = "<Cred>", kCredClose = "</Cred>";
    static const std::string kDataOpen = "<Data>", kDataClose = "</Data>";
    std::vector<std::string> secrets;
    std::size_t pos = 0;
    while (true) {
        const std::size_t cred = xml.find(kCredOpen, pos);
        if (cred == std::string::npos) break;
        std::size_t limit = xml.find(kCredClose, cred);
        if (limit == std::string::npos) limit = xml.size();
        std::size_t cursor = cred;
        while (true) {
            const std::size_t data = xml.find(kDataOpen, cursor);
            if (data == std::string::npos || data >= limit) break;
            const std::size_t content = data + kDataOpen.size();
            std::size_t end = xml.find(kDataClose, content);
            if (end == std::string::npos || end > limit) end = limit;
            if (end > content) secrets.push_back(xml.substr(content, end - content));
            cursor = end;
        }
        pos = limit;
    }
    return secrets;
}

std::string MaskSecrets(const void* bytes, int count, const std::vector<std::string>& secrets) {
    std::string out(static_cast<const char*>(bytes), count > 0 ? static_cast<std::size_t>(count) : 0);
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + secret.size())) {
            out.replace(at, secret.size(), secret.size(), '*');
        }
    }
    return out;
}

}  // namespace syncml::agent
