// The direct-child scanner and the byte helpers FindBytes, GetChildEmt and ReplaceAll.
#include "model/scanner.h"

#include <array>

#include <cstring>
#include <new>
#include <utility>
#include <vector>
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

// End of a name starting at from: the first white space, '/' or '>' (or the end of text).
std::size_t NameEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && !IsXmlSpace(text[from]) && text[from] != '/' && text[from] != '>') ++from;
    return from;
}

}  // namespace

std::size_t SkipMarkup(std::string_view text, std::size_t lt, Error& fault) {
    const std::string_view rest = text.substr(lt);
    static constexpr struct {
        std::string_view open, close, what;
    } kKinds[] = {{"<!--", "-->", "a comment not closed"},
                  {"<![CDATA[", "]]>", "a CDATA section not closed"},
                  {"<?", "?>", "a processing instruction not closed"}};
    for (const auto& kind : kKinds) {
        if (!rest.starts_with(kind.open)) continue;
        const std::size_t end = Find(text, kind.close, lt + kind.open.size());
        if (end != std::string_view::npos) return end + kind.close.size();
        fault = Error(ErrorCode::kMalformed, std::string(kind.what), lt);
        return end;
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
    fault = Error(ErrorCode::kMalformed, "a declaration not closed", lt);
    return std::string_view::npos;
}

std::size_t MatchingEndTag(std::string_view text, std::size_t from, std::string_view name, std::size_t& after,
                           Error& fault) {
    // Names of the open elements inside, on the stack: the depth is bounded, and a scan
    // allocates nothing and keeps nothing between calls.
    std::array<std::string_view, kMaxNesting> open;
    std::size_t depth = 0;
    for (std::size_t lt = text.find('<', from); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        if (lt + 1 >= text.size()) return std::string_view::npos;
        const char c = text[lt + 1];
        if (c == '!' || c == '?') {
            const std::size_t skipped = SkipMarkup(text, lt, fault);
            if (skipped == std::string_view::npos) return skipped;
            lt = skipped - 1;
        } else if (c == '/') {
            const std::size_t nameEnd = NameEnd(text, lt + 2);
            const std::string_view endName = text.substr(lt + 2, nameEnd - lt - 2);
            std::size_t close = nameEnd;
            while (close < text.size() && IsXmlSpace(text[close])) ++close;
            if (close >= text.size()) return std::string_view::npos;
            if (text[close] != '>') continue;  // "</" that ends no tag: text
            // The innermost open element of that name is closed with the ones inside it.
            std::size_t k = depth;
            while (k > 0 && open[k - 1] != endName) --k;
            if (k > 0) {
                depth = k - 1;
            } else if (endName == name) {
                after = close + 1;
                return lt;
            }
            lt = close;
        } else if (IsNameStart(c)) {
            const std::size_t nameEnd = NameEnd(text, lt + 1);
            // "<Name>" needs no search for its end; attributes are read quote by quote.
            const std::size_t gt = nameEnd < text.size() && text[nameEnd] == '>' ? nameEnd : TagEnd(text, nameEnd);
            if (gt == std::string_view::npos) {
                fault = Error(ErrorCode::kMalformed, "a tag not closed", lt);
                return gt;
            }
            if (text[gt - 1] != '/') {
                if (depth >= kMaxNesting) {
                    fault = Error(ErrorCode::kTooDeep, "elements", lt);
                    return std::string_view::npos;
                }
                open[depth++] = text.substr(lt + 1, nameEnd - lt - 1);
            }
            lt = gt;
        }
        // Any other '<' (followed by white space, a digit ...) is text.
    }
    return std::string_view::npos;
}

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
        // Markup between children, and a stray end tag, are passed over.
        std::size_t after = std::string_view::npos;
        if (text_[lt + 1] == '/') {
            after = TagEnd(text_, lt + 2);
            if (after != std::string_view::npos) ++after;
        } else {
            after = SkipMarkup(text_, lt, fault_);
        }
        if (after == std::string_view::npos) {
            pos_ = lt;
            return false;
        }
        lt = text_.find('<', after);
    }
    if (lt == std::string_view::npos) {
        pos_ = text_.size();
        return false;
    }
    pos_ = lt;

    const std::size_t nameEnd = NameEnd(text_, lt + 1);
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

    std::size_t after = 0;
    const std::size_t end = MatchingEndTag(text_, gt + 1, child.tag, after, fault_);
    if (end == std::string_view::npos) return false;
    child.content = text_.substr(gt + 1, end - gt - 1);
    pos_ = after;
    child.whole = text_.substr(lt, pos_ - lt);
    done_ = false;
    return true;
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
