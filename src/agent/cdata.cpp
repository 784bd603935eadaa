// CDATA and raw-byte helpers of the message transport.
#include "agent/cdata.h"

#include <cstring>
#include <string_view>

#include "model/character_data.h"
#include "platform/charset.h"

namespace syncml::agent {

namespace {

constexpr std::string_view kOpen = "<![CDATA[";
constexpr std::string_view kClose = "]]>";

// The index-th run of CDATA sections of text (sections that follow each other directly are
// one run: one piece of data split where it holds "]]>"): the offsets of the run's first
// "<![CDATA[" and just after its last "]]>". False when there is none.
bool FindRun(std::string_view text, int index, std::size_t& begin, std::size_t& end) {
    std::size_t pos = 0;
    for (int i = 0;; ++i) {
        const std::size_t open = text.find(kOpen, pos);
        if (open == std::string_view::npos) return false;
        std::size_t after = open;
        while (text.substr(after).starts_with(kOpen)) {
            const std::size_t close = text.find(kClose, after + kOpen.size());
            if (close == std::string_view::npos) break;
            after = close + kClose.size();
        }
        if (after == open) return false;  // the first section is not closed
        if (i == index) {
            begin = open;
            end = after;
            return true;
        }
        pos = after;
    }
}

// The joined contents of the run text[begin, end) that FindRun found.
std::string RunContents(std::string_view text, std::size_t begin, std::size_t end) {
    std::string joined;
    for (std::size_t at = begin; at < end;) {
        const std::size_t close = text.find(kClose, at + kOpen.size());
        joined.append(text.substr(at + kOpen.size(), close - at - kOpen.size()));
        at = close + kClose.size();
    }
    return joined;
}

}  // namespace

std::vector<std::string> ExtractCDataBlocks(unsigned char* xml, int len) {
    std::vector<std::string> blocks;
    if (xml == nullptr || len <= 0) return blocks;
    const std::string_view text(reinterpret_cast<const char*>(xml), static_cast<std::size_t>(len));
    std::size_t pos = 0;
    bool joined = false;  // the section follows the previous one directly: one block with it
    while (true) {
        const std::size_t open = text.find(kOpen, pos);
        if (open == std::string_view::npos) break;
        const std::size_t begin = open + kOpen.size();
        const std::size_t end = text.find(kClose, begin);
        if (end == std::string_view::npos) break;
        if (!joined || blocks.empty()) blocks.emplace_back();
        blocks.back().append(text.substr(begin, end - begin));
        std::memset(xml + begin, '$', end - begin);
        pos = end + kClose.size();
        joined = text.substr(pos).starts_with(kOpen);
    }
    return blocks;
}

void RestoreCDataBlocks(std::string& encoding, const std::vector<std::string>& blocks) {
    // The runs stand in the encoding in the order of the blocks, so each search starts after
    // the block restored last: a restored block that holds '$' is never taken for a run.
    std::size_t from = 0;
    for (const std::string& block : blocks) {
        if (block.empty()) continue;
        const std::string run(block.size(), '$');
        const std::size_t at = encoding.find(run, from);
        if (at == std::string::npos) continue;
        encoding.replace(at, block.size(), block);
        from = at + block.size();
    }
}

std::string PackCData(const unsigned char* data, int len, bool wide) {
    if (data == nullptr || len < 0) len = 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string_view body(bytes, static_cast<std::size_t>(len));
    std::string wideBody;
    if (wide) {
        const void* zero = len > 0 ? std::memchr(bytes, 0, static_cast<std::size_t>(len)) : nullptr;
        const std::size_t textLen = zero ? static_cast<const char*>(zero) - bytes : static_cast<std::size_t>(len);
        wideBody = platform::Utf8ToUtf16le(bytes, textLen);
        if (wideBody.empty()) return {};
        body = wideBody;
    }
    std::string out;
    out.reserve(model::CDataSize(body));
    model::AppendCData(out, body);
    return out;
}

bool NarrowCDataSection(std::string& text, int index) {
    // Zero bytes (plentiful in UTF-16 contents) must not end the search, so
    // the markers are searched in a copy where they read as carriage returns.
    std::string search = text;
    for (char& c : search) {
        if (c == '\0') c = '\r';
    }
    std::size_t begin = 0, end = 0;
    if (!FindRun(search, index, begin, end)) return false;
    // A split may cut a code unit in two: the run is narrowed whole.
    const std::string wide = RunContents(text, begin, end);
    const std::size_t units = wide.size() / 2;
    if (units == 0) return true;
    const std::string narrow = platform::Utf16leToUtf8(wide.data(), units * 2);
    if (narrow.empty()) return true;
    std::string sections;
    sections.reserve(model::CDataSize(narrow));
    model::AppendCData(sections, narrow);
    text.replace(begin, end - begin, sections);
    return true;
}

void NarrowCDataSections(std::string& text) {
    for (int index = 0; NarrowCDataSection(text, index); ++index) {
    }
}

void PatchOpaqueTerminators(unsigned char* buf, int len) {
    if (buf == nullptr) return;
    for (int i = 0; i + 1 < len; ++i) {
        if (buf[i] != 0x4F || buf[i + 1] != 0xC3) continue;
        if (i + 2 >= len) continue;
        const int dataLen = buf[i + 2];
        const int last = i + 2 + dataLen;
        if (dataLen == 0 || last >= len) continue;
        if (buf[last] == 0x00) buf[last] = 0x0A;
    }
}

bool HasLeadingByte(const unsigned char* buf, int len) {
    return buf != nullptr && len >= 2 && buf[0] != 2 && buf[1] == 2;
}

}  // namespace syncml::agent
