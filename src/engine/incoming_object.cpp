// Reassembling the phone's chunked item and checking it against its Size.
#include "engine/incoming_object.h"

#include <charconv>
#include <climits>
#include <memory>

namespace syncml::engine {

namespace {

// The longest object kept: its length with the zero byte must fit the store's int.
constexpr std::size_t kLongest = static_cast<std::size_t>(INT_MAX) - 1;

// Only one trailing zero is dropped, so "ab\0" becomes "ab" and "ab\0\0" keeps one zero.
std::string_view WithoutTerminator(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return bytes;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only the ends are stripped, so " 12 3 " becomes "12 3", which AnnouncedSize then refuses because
// from_chars stops at the inner space.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

IncomingObject::Step IncomingObject::Judge(bool add, const CxString& uid, std::string_view bytes, bool more) const {
    // A chunk with more to come is judged only by whether the package ends, before any check of
    // which object it belongs to.
    if (more) return packageEnds_ ? Step::kIncomplete : Step::kBuffered;
    if (!Continues(add, uid)) return Step::kSingle;
    // Example: 30 bytes kept and a last chunk of 20 make 50, which is kWhole for Size 50 and
    // kSizeMismatch for Size 49.
    const std::size_t total = whole_.size() + bytes.size();
    // The overflow flag refuses the object even though whole_ was emptied and the total now looks
    // small.
    if (overflow_ || total > kLongest) return Step::kSizeMismatch;
    if (size_ >= 0 && static_cast<unsigned long long>(size_) != total) return Step::kSizeMismatch;
    return Step::kWhole;
}

IncomingObject::Step IncomingObject::Take(bool add, const CxString& uid, std::string_view bytes, bool more,
                                          long long size, const char* parent) {
    bytes = WithoutTerminator(bytes);
    // Judge must run before the state below changes, because it reads the open object's command
    // and identifier.
    const Step step = Judge(add, uid, bytes, more);
    // An item in one piece ends here as kSingle after the open object is dropped; nothing new is
    // opened.
    if (!Continues(add, uid)) {
        Abandon();
        if (step == Step::kIncomplete) {
            ++dropped_;  // its first chunk was its last
            return step;
        }
        if (!more) return step;
        open_ = true;
        add_ = add;
        uid_ = uid;
        parent_ = parent != nullptr ? parent : "";
        size_ = size;
        overflow_ = false;
        whole_.clear();
    }
    if (step == Step::kIncomplete) {
        Abandon();
        return step;
    }
    // Bytes past the announced Size (or past what an item can hold) are not
    // kept: the object is refused at its last chunk anyway.
    const bool sized = size_ >= 0 && static_cast<unsigned long long>(size_) < kLongest;
    // Example: Size 10, 8 bytes kept and a 5-byte chunk: 5 > 10-8, so the bytes are freed and the
    // last chunk gets kSizeMismatch. The subtraction cannot wrap because whole_ never grows past
    // limit.
    const std::size_t limit = sized ? static_cast<std::size_t>(size_) : kLongest;
    if (overflow_ || bytes.size() > limit - whole_.size()) {
        overflow_ = true;
        whole_.clear();
        whole_.shrink_to_fit();
    } else {
        whole_.append(bytes);
    }
    // At the last chunk whole_ keeps the object plus its zero only for kWhole, so Length counts
    // that zero.
    if (more) return step;
    open_ = false;
    if (step == Step::kWhole)
        whole_.push_back('\0');
    else
        whole_.clear();
    return step;
}

bool IncomingObject::Abandon() {
    if (!open_) return false;
    open_ = false;
    whole_.clear();
    ++dropped_;
    return true;
}

void IncomingObject::Reset() {
    open_ = false;
    packageEnds_ = false;
    whole_.clear();
    dropped_ = 0;
}

// The command's Size is read only when the item's Meta has none or an empty one. Example: " 42\n"
// gives 42, while "4x" or "-1" give -1.
long long AnnouncedSize(const CSyncMLEmtItem& item, const CSyncMLEmtMeta* commandMeta) {
    const char* text = item.m_pMeta ? item.m_pMeta->GetMetInf("Size") : nullptr;
    if ((text == nullptr || *text == 0) && commandMeta != nullptr) text = commandMeta->GetMetInf("Size");
    if (text == nullptr) return -1;
    const std::string_view digits = Trimmed(text);
    long long value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 0) return -1;
    return value;
}

IncomingObject& Incoming::Of(CSyncMLAgent_Recipient& agent) {
    auto& slot = agent.m_incoming.object;
    if (!slot) slot = std::make_unique<IncomingObject>();
    return *slot;
}

}  // namespace syncml::engine

// A copy of an agent starts without an item in progress.
CSyncMLAgent_Recipient::IncomingSlot::IncomingSlot() = default;
// The copy takes nothing from the source, so the copy has no object until Incoming::Of makes one.
CSyncMLAgent_Recipient::IncomingSlot::IncomingSlot(const IncomingSlot&) {}
CSyncMLAgent_Recipient::IncomingSlot& CSyncMLAgent_Recipient::IncomingSlot::operator=(const IncomingSlot& other) {
    if (this != &other) object.reset();
    return *this;
}
CSyncMLAgent_Recipient::IncomingSlot::~IncomingSlot() = default;
