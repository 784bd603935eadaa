// Item text and folder helpers of the interop tests.
#include "interop/interop_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>

namespace syncml::interop {

// One item of a kind; `tag` makes it distinct, `rev` marks a changed version.
std::string MakeItem(const Kind& k, const std::string& tag, int rev, const std::string& photo) {
    const std::string r = rev == 0 ? "" : " rev" + std::to_string(rev);
    switch (k.kind) {
        case ItemKind::Contact: {
            std::string v = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + tag + ";Person;;;\r\nFN:Person " + tag + r +
                            "\r\nTEL;TYPE=CELL:+1555" + std::to_string(std::hash<std::string>{}(tag) % 1000000) +
                            "\r\nEMAIL:" + tag + "@example.org\r\nNOTE:note of " + tag + r + "\r\n";
            if (!photo.empty()) {
                v += "PHOTO;ENCODING=b;TYPE=JPEG:";
                for (std::size_t i = 0; i < photo.size(); i += 72) v += (i ? "\r\n " : "") + photo.substr(i, 72);
                v += "\r\n";
            }
            return v + "END:VCARD\r\n";
        }
        case ItemKind::Event:
            return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//interop//EN\r\nBEGIN:VEVENT\r\nUID:" + tag +
                   "@interop\r\nDTSTART:20270105T100000Z\r\nDTEND:20270105T110000Z\r\nSUMMARY:Meeting " + tag + r +
                   "\r\nLOCATION:Room " + tag + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        case ItemKind::Note:
            return "Note " + tag + r + "\nSecond line of " + tag + "\n";
    }
    return {};
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // A second clock tick later than anything synced before: a change is seen
    // even by a peer that looks at modification times.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(2));
}

// `bytes` random bytes in Base64 (a picture's worth of data that every
// client decodes and encodes again the same way).
std::string Base64Noise(std::size_t bytes, unsigned seed) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 gen(seed);
    std::vector<unsigned char> raw(bytes);
    for (unsigned char& b : raw) b = static_cast<unsigned char>(gen());
    std::string out;
    for (std::size_t i = 0; i < raw.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, raw.size() - i);
        const unsigned v = raw[i] << 16 | (n > 1 ? raw[i + 1] << 8 : 0) | (n > 2 ? raw[i + 2] : 0);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += n > 1 ? digits[v >> 6 & 63] : '=';
        out += n > 2 ? digits[v & 63] : '=';
    }
    return out;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The item files of a folder, sorted.
std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The file of a folder whose text contains `needle`.
fs::path FileWith(const fs::path& dir, const std::string& needle) {
    for (const fs::path& p : Files(dir)) {
        if (Read(p).find(needle) != std::string::npos) return p;
    }
    return {};
}

}  // namespace syncml::interop
