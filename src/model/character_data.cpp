// CDATA sections of character data: the split on writing and the join on reading.
#include "model/character_data.h"

#include <cstdint>

#include "model/scanner.h"
#include "model/text_value.h"

namespace syncml::model {

namespace {

// Each close marker found inside the bytes is written as kSplit: the section ends after the
// marker's "]]" and a new one opens with its ">", so joining the sections gives the marker back.
constexpr std::string_view kSplit = "]]]]><![CDATA[>";

// Appends text that stands between two sections with its references decoded; a '&' that
// starts no known reference stays as it is.
void AppendText(std::string& out, std::string_view text) {
    // A '&' with no ';' after it, or whose name ReferencedCharacter does not know, is copied as is
    // and scanning resumes right after it, so the rest of the name is copied as plain text.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp + 1);
        std::uint32_t c = 0;
        if (semi != std::string_view::npos && ReferencedCharacter(text.substr(amp + 1, semi - amp - 1), c)) {
            AppendUtf8(out, c);
            i = semi + 1;
        } else {
            out.push_back('&');
            i = amp + 1;
        }
    }
}

}  // namespace

void AppendCData(std::string& out, std::string_view bytes) {
    out.append(kCDataOpen);
    for (std::size_t from = 0;;) {
        const std::size_t hit = Find(bytes, kCDataClose, from);
        if (hit == std::string_view::npos) {
            out.append(bytes.substr(from));
            break;
        }
        out.append(bytes.substr(from, hit - from)).append(kSplit);
        from = hit + kCDataClose.size();
    }
    out.append(kCDataClose);
}

// This must equal what AppendCData appends: each close marker inside the bytes adds kSplit.size()
// - kCDataClose.size() bytes, and the search resumes past the marker just as AppendCData's does.
std::size_t CDataSize(std::string_view bytes) {
    std::size_t size = kCDataOpen.size() + bytes.size() + kCDataClose.size();
    for (std::size_t hit = Find(bytes, kCDataClose); hit != std::string_view::npos;
         hit = Find(bytes, kCDataClose, hit + kCDataClose.size())) {
        size += kSplit.size() - kCDataClose.size();
    }
    return size;
}

// Text before the first close marker and after the last open marker is kept as is; each gap
// between a close and the next open is decoded text. With no close marker, a close with no open
// after it, or a '<' in a gap, the result is false and out is untouched, because out is swapped
// only at the end.
bool JoinCDataSections(std::string_view inner, std::string& out) {
    std::size_t close = Find(inner, kCDataClose);
    if (close == std::string_view::npos) return false;
    std::string joined;
    joined.reserve(inner.size());
    std::size_t from = 0;
    for (; close != std::string_view::npos; close = Find(inner, kCDataClose, from)) {
        joined.append(inner.substr(from, close - from));
        const std::size_t textBegin = close + kCDataClose.size();
        const std::size_t open = Find(inner, kCDataOpen, textBegin);
        if (open == std::string_view::npos) return false;
        const std::string_view text = inner.substr(textBegin, open - textBegin);
        if (text.find('<') != std::string_view::npos) return false;
        AppendText(joined, text);
        from = open + kCDataOpen.size();
    }
    joined.append(inner.substr(from));
    out.swap(joined);
    return true;
}

}  // namespace syncml::model
