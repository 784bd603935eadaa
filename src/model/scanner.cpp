// The direct-child scanner and the byte helpers FindBytes, GetChildEmt and ReplaceAll.
#include "model/scanner.h"

#include <cstring>
#include <new>
#include <utility>
#include <string.h>  // memmem

#include "syncml/emt_base.h"

namespace syncml::model {

std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from) {
    if (from > hay.size() || needle.size() > hay.size() - from) return std::string_view::npos;
    if (needle.empty()) return from;
    const char* const base = hay.data();
    const std::size_t n = needle.size();
    const std::size_t last = hay.size() - n;  // the last place the needle may start
    // The places of one byte of the needle, each compared whole: what the model searches for
    // (end tags, CDATA markers) is rare in item data, which memchr skips quickly. The byte is
    // the one after a leading '<' when there is one: in markup an end tag's '/' (or a
    // section's '!') is half as frequent as '<'. The bytes compared are kept below twice the
    // bytes passed: past that (many near misses) glibc's memmem takes over, which is linear in
    // the text whatever the needle, so that a long tag text never makes the end-tag search
    // quadratic.
    const std::size_t k = n > 1 && needle[0] == '<' ? 1 : 0;
    std::size_t pos = from;
    std::size_t compared = 0;
    while (pos <= last) {
        const void* anchor = std::memchr(base + pos + k, needle[k], last - pos + 1);
        if (anchor == nullptr) return std::string_view::npos;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(anchor) - base) - k;
        // The byte after the anchor (an end tag's first letter) tells most near misses apart
        // without a call.
        if ((n <= k + 1 || base[at + k + 1] == needle[k + 1]) && std::memcmp(base + at, needle.data(), n) == 0) {
            return at;
        }
        pos = at + 1;
        compared += n;
        if (compared > 2 * (pos - from) + 64) {
            const void* hit = memmem(base + pos, hay.size() - pos, needle.data(), n);
            return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

bool ChildScanner::Next(ChildElement& child) {
    if (mode_ == ScanMode::kTolerant) return NextTolerant(child);
    if (done_) return false;
    done_ = true;  // cleared again only when a complete child is found
    const std::size_t lt = text_.find('<', pos_);
    if (lt == std::string_view::npos) return false;
    const std::size_t gt = text_.find('>', lt + 1);
    if (gt == std::string_view::npos) return false;
    const std::string_view tag = text_.substr(lt + 1, gt - lt - 1);

    // The two empty elements the protocol uses as flags; anything after them is not reached.
    if (tag == "Final/" || tag == "MoreData/") {
        child.tag = tag.substr(0, tag.size() - 1);
        child.attributes = {};
        child.content = {};
        child.selfClosing = true;
        return true;
    }

    const std::string_view name = tag.substr(0, tag.find(' '));
    endTag_.assign("</").append(name).append(">");
    const std::size_t end = Find(text_, endTag_, gt + 1);
    if (end == std::string_view::npos) return false;

    child.tag = tag;
    child.attributes = {};
    child.content = text_.substr(gt + 1, end - gt - 1);
    child.selfClosing = false;
    pos_ = end + endTag_.size();
    done_ = false;
    return true;
}

namespace {

// Position just after the '>' that closes the markup starting at lt (a comment, a processing
// instruction, a CDATA section, a declaration with its bracketed internal subset, or a stray
// end tag), or npos when it is not closed.
std::size_t SkipMarkup(std::string_view text, std::size_t lt) {
    const std::string_view rest = text.substr(lt);
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                      {"<![CDATA[", "]]>"},
                                      {"<?", "?>"}}) {
        if (!rest.starts_with(open)) continue;
        const std::size_t end = Find(text, close, lt + open.size());
        return end == std::string_view::npos ? end : end + close.size();
    }
    int depth = 0;  // inside "[...]" of a DOCTYPE
    char quote = 0;
    for (std::size_t i = lt + 2; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && depth > 0) {
            --depth;
        } else if (c == '>' && depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t TagEnd(std::string_view text, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

bool ChildScanner::NextTolerant(ChildElement& child) {
    if (done_) return false;
    done_ = true;  // cleared again only when a complete child is found
    std::size_t lt = text_.find('<', pos_);
    while (lt != std::string_view::npos && lt + 1 < text_.size() &&
           (text_[lt + 1] == '!' || text_[lt + 1] == '?' || text_[lt + 1] == '/')) {
        const std::size_t after = SkipMarkup(text_, lt);
        if (after == std::string_view::npos) return false;
        lt = text_.find('<', after);
    }
    if (lt == std::string_view::npos) return false;

    std::size_t nameEnd = lt + 1;
    while (nameEnd < text_.size() && !IsXmlSpace(text_[nameEnd]) && text_[nameEnd] != '/' && text_[nameEnd] != '>') {
        ++nameEnd;
    }
    const std::size_t gt = TagEnd(text_, nameEnd);
    if (gt == std::string_view::npos) return false;
    const bool empty = gt > lt + 1 && text_[gt - 1] == '/' && gt - 1 >= nameEnd;
    child.tag = text_.substr(lt + 1, nameEnd - lt - 1);
    child.attributes = text_.substr(nameEnd, gt - (empty ? 1 : 0) - nameEnd);
    child.selfClosing = empty;
    if (empty) {
        child.content = {};
        pos_ = gt + 1;
        child.whole = text_.substr(lt, pos_ - lt);
        done_ = false;
        return true;
    }

    endTag_.assign("</").append(child.tag);
    for (std::size_t from = gt + 1;;) {
        const std::size_t end = Find(text_, endTag_, from);
        if (end == std::string_view::npos) return false;
        std::size_t close = end + endTag_.size();
        while (close < text_.size() && IsXmlSpace(text_[close])) ++close;
        if (close < text_.size() && text_[close] == '>') {
            child.content = text_.substr(gt + 1, end - gt - 1);
            pos_ = close + 1;
            child.whole = text_.substr(lt, pos_ - lt);
            done_ = false;
            return true;
        }
        from = end + 1;
    }
}

bool CDataInner(std::string_view text, bool nulFollows, std::string_view& inner) {
    static constexpr std::string_view kOpen = "<![C";
    static constexpr std::string_view kClose("]]>\0", 4);
    static constexpr std::size_t kOpenLen = 9;  // "<![CDATA["
    const std::size_t open = Find(text, kOpen);
    std::size_t close = Find(text, kClose);
    if (close == std::string_view::npos && nulFollows && text.ends_with(kClose.substr(0, 3))) {
        close = text.size() - 3;
    }
    if (open == std::string_view::npos || close == std::string_view::npos) return false;
    // A "]]>" before the end of "<![CDATA[" encloses nothing: not a section.
    if (open + kOpenLen > close) return false;
    inner = text.substr(open + kOpenLen, close - open - kOpenLen);
    return true;
}

}  // namespace syncml::model

using syncml::model::ChildElement;
using syncml::model::ChildScanner;

const char* FindBytes(const char* hay, int hayLen, const char* needle, int needleLen) {
    if (!hay || !needle || hayLen < 0 || needleLen < 1) return nullptr;
    const std::size_t at = syncml::model::Find({hay, static_cast<std::size_t>(hayLen)},
                                               {needle, static_cast<std::size_t>(needleLen)});
    return at == std::string_view::npos ? nullptr : hay + at;
}

namespace {

// A new[] copy of text with a NUL appended.
char* CopyWithNul(std::string_view text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace

bool GetChildEmt(int nIndex, const char* buf, int len, char*& pTag, int& nTagLen, char*& pContent,
                 int& nContentLen) {
    if (!buf || len < 1) return false;
    pTag = nullptr;
    pContent = nullptr;
    nTagLen = 0;
    nContentLen = 0;
    if (nIndex < 0) return false;

    ChildScanner scanner({buf, static_cast<std::size_t>(len)});
    ChildElement child;
    try {
        for (int count = 0;; ++count) {
            if (!scanner.Next(child)) return false;
            if (count < nIndex) continue;
            pTag = CopyWithNul(child.tag);
            nTagLen = static_cast<int>(child.tag.size()) + 1;
            if (!child.selfClosing) {
                pContent = CopyWithNul(child.content);
                nContentLen = static_cast<int>(child.content.size()) + 1;
            }
            return true;
        }
    } catch (const std::bad_alloc&) {
        delete[] pTag;
        pTag = nullptr;
        nTagLen = 0;
        return false;
    }
}

void ReplaceAll(char*& buf, int& len, const char* find, int findLen, const char* repl, int replLen) {
    if (!buf || !find || !repl || len < 1 || findLen < 1 || replLen < 1) return;
    const std::string_view text(buf, static_cast<std::size_t>(len));
    const std::string_view from(find, static_cast<std::size_t>(findLen));
    const std::string_view to(repl, static_cast<std::size_t>(replLen));

    std::size_t hit = syncml::model::Find(text, from);
    if (hit == std::string_view::npos) return;
    try {
        std::string out;
        out.reserve(text.size());
        std::size_t pos = 0;
        for (; hit != std::string_view::npos; hit = syncml::model::Find(text, from, pos)) {
            out.append(text.substr(pos, hit - pos)).append(to);
            pos = hit + from.size();
        }
        out.append(text.substr(pos));
        if (out.size() > static_cast<std::size_t>(INT32_MAX) - 1) return;
        char* result = CopyWithNul(out);
        delete[] buf;
        buf = result;
        len = static_cast<int>(out.size());
    } catch (const std::bad_alloc&) {
        // buf and len stay as they were.
    }
}
