// WBXML -> XML text: one pass over the tokens with an explicit element stack.
#include "wbxml/decoder.h"

#include <cstring>
#include <string_view>

#include "model/text_value.h"
#include "wbxml/opaque_data.h"
#include "wbxml/wbxml_format.h"
#include "wbxml/xml_lexer.h"

namespace syncml::wbxml {
namespace {


// Language a known public identifier names; false for any other value.
bool LanguageOfPublicId(uint32_t id, Language& language) {
    // MetInf 1.1 has no numeric id here, so it is recognized only through LanguageOfFpi.
    switch (id) {
        case kPublicIdSyncML10: language = Language::SyncML10; return true;
        case kPublicIdDevInf10: language = Language::DevInf10; return true;
        case kPublicIdSyncML11: language = Language::SyncML11; return true;
        case kPublicIdSyncML12: language = Language::SyncML12; return true;
        case kPublicIdDevInf11: language = Language::DevInf11; return true;
        case kPublicIdDevInf12: language = Language::DevInf12; return true;
        case kPublicIdMetInf12: language = Language::MetInf12; return true;
        default: return false;
    }
}

// Tries each language in turn and takes the first whose FPI equals the text exactly.
bool LanguageOfFpi(std::string_view fpi, Language& language) {
    for (Language l : {Language::SyncML10, Language::SyncML11, Language::SyncML12, Language::DevInf10,
                       Language::DevInf11, Language::DevInf12, Language::MetInf11, Language::MetInf12}) {
        if (fpi == FpiOf(l)) {
            language = l;
            return true;
        }
    }
    return false;
}

// Run reads the header, then the body, in one forward pass over data_. It writes text into out_
// while stack_ holds the open elements. language_ comes from the header, but the root element can
// still change it once in Open.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, const DecodeOptions& options, ByteBuffer& out)
        : data_(data), size_(size), options_(options), out_(out) {}

    bool Run();
    // Where decoding stands (where it stopped after a failure).
    size_t Position() const { return pos_; }

private:
    // One entry per element that has content. The entry stays on the stack until its END token
    // arrives.
    struct Frame {
        std::string_view name;
        // Close uses this to read back the text written inside a LocURI.
        size_t contentStart;  // output size after the start tag
        uint8_t page;
        uint8_t token;        // 0 for a literal
        // When set, Close puts the end tag on a new line in indented output.
        bool hasChildren;
        DevInfData devinfItem;  // how the Data of this Item holds device information
    };

    bool Header();
    bool Body();
    bool Open(std::string_view name, uint8_t page, uint8_t token, bool content);
    void Close();
    bool String(std::string_view s);
    bool Entity();
    bool Opaque();
    bool TableString(uint32_t offset, std::string_view& s) const;
    void NewLine(int level);
    bool IsSyncMLTag(const Frame& f, uint8_t token) const {
        return IsSyncML(language_) && f.page == kPageSyncML && f.token == token;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    DecodeOptions options_;
    ByteBuffer& out_;
    // A view into data_, not a copy, so the input must outlive the decoder.
    const uint8_t* table_ = nullptr;
    size_t tableSize_ = 0;
    Language language_ = Language::SyncML11;
    // Stays false when the language came from options_.fallback, which lets a DevInf root switch
    // the language in Open.
    bool knownPublicId_ = false;
    TagSet set_ = TagSet::SyncML11;
    uint8_t page_ = 0;
    Frame stack_[kMaxDepth];
    int depth_ = 0;
    bool rootDone_ = false;
};

// The final failed() check catches a buffer failure caused by the last end tag.
bool Decoder::Run() { return Header() && Body() && !out_.failed(); }

bool Decoder::Header() {
    // The first byte is the WBXML version, and only 1.1 to 1.3 are accepted.
    if (size_ < 1 || data_[0] < kVersion11 || data_[0] > kVersion13) return false;
    pos_ = 1;
    uint32_t publicId = 0, fpiIndex = 0, charset = 0, tableSize = 0;
    if (!ReadMbUInt32(data_, size_, pos_, publicId)) return false;
    // A literal public id is followed by the offset of the FPI text in the string table.
    if (publicId == kPublicIdLiteral && !ReadMbUInt32(data_, size_, pos_, fpiIndex)) return false;
    // Strings pass through as bytes whatever the character set says.
    if (!ReadMbUInt32(data_, size_, pos_, charset)) return false;
    // The string table must fit in the bytes that remain. Comparing with size_ - pos_ rather than
    // pos_ + tableSize avoids an overflowing sum.
    if (!ReadMbUInt32(data_, size_, pos_, tableSize) || tableSize > size_ - pos_) return false;
    table_ = data_ + pos_;
    tableSize_ = tableSize;
    pos_ += tableSize;
    // An unknown public id or FPI leaves this fallback in place.
    language_ = options_.fallback;
    if (publicId == kPublicIdLiteral) {
        std::string_view fpi;
        if (!TableString(fpiIndex, fpi)) return false;
        knownPublicId_ = LanguageOfFpi(fpi, language_);
    } else {
        knownPublicId_ = LanguageOfPublicId(publicId, language_);
    }
    set_ = TagSetOf(language_);
    // devinfOnly is checked after the fallback, so a document of unknown language passes only if
    // the fallback is a DevInf language.
    return !options_.devinfOnly || IsDevInf(language_);
}

// The string runs from offset to the first zero byte inside the table. An offset at or past the
// end, or a string with no terminator before the table ends, fails.
bool Decoder::TableString(uint32_t offset, std::string_view& s) const {
    if (offset >= tableSize_) return false;
    const void* zero = std::memchr(table_ + offset, 0, tableSize_ - offset);
    if (zero == nullptr) return false;
    s = {reinterpret_cast<const char*>(table_) + offset,
         static_cast<size_t>(static_cast<const uint8_t*>(zero) - (table_ + offset))};
    return true;
}

bool Decoder::Body() {
    // Each pass reads one token byte and whatever data that token carries.
    while (pos_ < size_) {
        if (rootDone_) {
            // Only zero padding may follow the root.
            for (; pos_ < size_; ++pos_) {
                if (data_[pos_] != 0) return false;
            }
            return true;
        }
        const uint8_t b = data_[pos_++];
        switch (b) {
            case kSwitchPage:
                // The page byte must name a page of the current set: 0 or 1 for SyncML, only 0 for
                // DevInf.
                if (pos_ >= size_ || data_[pos_] >= PageCount(set_)) return false;
                page_ = data_[pos_++];
                break;
            case kEnd:
                if (depth_ == 0) return false;
                Close();
                break;
            case kEntity:
                if (!Entity()) return false;
                break;
            case kStrI: {
                // An inline string ends at a zero byte, and without one the document is rejected.
                // Reading resumes after the terminator.
                const void* zero = std::memchr(data_ + pos_, 0, size_ - pos_);
                if (zero == nullptr) return false;
                const auto end = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data_);
                if (!String({reinterpret_cast<const char*>(data_) + pos_, end - pos_})) return false;
                pos_ = end + 1;
                break;
            }
            case kStrT: {
                uint32_t offset = 0;
                std::string_view s;
                if (!ReadMbUInt32(data_, size_, pos_, offset) || !TableString(offset, s) || !String(s)) {
                    return false;
                }
                break;
            }
            case kOpaque:
                if (!Opaque()) return false;
                break;
            // A literal tag takes its name from the string table, and the name must pass
            // IsPlainName before it is written as an element name. LITERAL_C means the element has
            // content.
            case kLiteral:
            case kLiteralC: {
                uint32_t offset = 0;
                std::string_view name;
                if (!ReadMbUInt32(data_, size_, pos_, offset) || !TableString(offset, name) ||
                    !IsPlainName(name) || !Open(name, page_, 0, b == kLiteralC)) {
                    return false;
                }
                break;
            }
            default: {
                // Attributes, extensions and processing instructions are not part of SyncML.
                if ((b & kTagAttributes) != 0 || (b & kTokenMask) < kFirstTagToken) return false;
                const uint8_t token = b & kTokenMask;
                const std::string_view name = TagName(set_, page_, token);
                if (name.empty() || !Open(name, page_, token, (b & kTagContent) != 0)) return false;
                break;
            }
        }
        // A buffer failure stops decoding right away instead of at the end.
        if (out_.failed()) return false;
    }
    // Input that ends with elements still open, or before any root, fails. Position then equals
    // size, which DecodeDocument reports as truncated.
    return rootDone_;
}

// The indent is level × indentWidth spaces: level 3 with width 2 writes a newline and six spaces.
void Decoder::NewLine(int level) {
    out_.Push('\n');
    out_.Fill(' ', static_cast<size_t>(level) * options_.indentWidth);
}

bool Decoder::Open(std::string_view name, uint8_t page, uint8_t token, bool content) {
    // stack_ has a fixed size, so nesting deeper than kMaxDepth fails as malformed.
    if (depth_ >= kMaxDepth) return false;
    const bool isRoot = depth_ == 0;
    // Only the root can switch the language, and only when the header named no known language. The
    // name is then looked up again in the DevInf table of the same version.
    if (isRoot && !knownPublicId_ && IsSyncML(language_) && page == kPageSyncML && token == kTokDevInf) {
        // A DevInf document without a known public id read with a SyncML language code: the
        // root says which language it is, in the same version.
        language_ = language_ == Language::SyncML10   ? Language::DevInf10
                    : language_ == Language::SyncML11 ? Language::DevInf11
                                                      : Language::DevInf12;
        set_ = TagSetOf(language_);
        name = TagName(set_, page, token);
    }
    // The parent is marked so that its end tag goes on its own line when indenting.
    if (!isRoot) {
        stack_[depth_ - 1].hasChildren = true;
        if (options_.indent) NewLine(depth_);
    }
    out_.Push('<');
    out_.Append(name);
    if (token != 0) {
        // Only a SyncML root gets the version namespace, and only a DevInf root gets the devinf
        // one. Literal elements (token 0) never get a namespace.
        if (isRoot && IsSyncML(language_) && page == kPageSyncML && token == kTokSyncML) {
            out_.Append(language_ == Language::SyncML10   ? std::string_view(" xmlns=\"syncml:SYNCML1.0\"")
                        : language_ == Language::SyncML11 ? std::string_view(" xmlns=\"syncml:SYNCML1.1\"")
                                                          : std::string_view(" xmlns=\"syncml:SYNCML1.2\""));
        } else if (isRoot && IsDevInf(language_) && token == kTokDevInf) {
            out_.Append(" xmlns=\"syncml:devinf\"");
        } else if (page == kPageMetInf && !IsDevInf(language_) &&
                   (isRoot || stack_[depth_ - 1].page != kPageMetInf || stack_[depth_ - 1].token == 0)) {
            // Each meta entry carries the namespace; its MetInf children (Last, Next, FreeMem ...) not.
            out_.Append(" xmlns=\"syncml:metinf\"");
        }
    }
    out_.Push('>');
    // An element without content is written as a start tag plus an end tag and is not pushed. An
    // empty root ends the document here.
    if (!content) {
        // Never self-closing: readers of the text take <X></X> only.
        out_.Append("</");
        out_.Append(name);
        out_.Push('>');
        rootDone_ = isRoot;
        return true;
    }
    // contentStart is the output size right after '>', so the element's text starts there.
    stack_[depth_++] = Frame{name, out_.size(), page, token, false, DevInfData::kNone};
    return true;
}

// The LocURI is read back from the output, so it is seen in its escaped form. The check is skipped
// once the buffer has failed, because its bytes are then incomplete.
void Decoder::Close() {
    const Frame& f = stack_[--depth_];
    if (IsSyncMLTag(f, kTokLocURI) && !out_.failed()) {
        const std::string_view uri(reinterpret_cast<const char*>(out_.data()) + f.contentStart,
                                   out_.size() - f.contentStart);
        const DevInfData form = DevInfDataOf(uri);
        if (form != DevInfData::kNone) {
            // Only the nearest enclosing Item is marked. Its Data is decoded by this form only if
            // the LocURI closes before that Data's opaque bytes arrive.
            for (int i = depth_ - 1; i >= 0; --i) {
                if (IsSyncMLTag(stack_[i], kTokItem)) {
                    stack_[i].devinfItem = form;
                    break;
                }
            }
        }
    }
    // depth_ was already lowered, so the end tag is indented to the same level as its start tag.
    if (options_.indent && f.hasChildren) NewLine(depth_);
    out_.Append("</");
    out_.Append(f.name);
    out_.Push('>');
    rootDone_ = depth_ == 0;
}

// Text outside any element is rejected.
bool Decoder::String(std::string_view s) {
    if (depth_ == 0) return false;
    // The string is text: written escaped, so that the XML means what the WBXML meant.
    model::EscapeText(s, [this](std::string_view piece) { out_.Append(piece); });
    return true;
}

bool Decoder::Entity() {
    uint32_t c = 0;
    if (depth_ == 0 || !ReadMbUInt32(data_, size_, pos_, c)) return false;
    // Rejects 0, values above 0x10FFFF and the UTF-16 surrogate range, none of which can be
    // written as a character.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    uint8_t utf8[4];
    size_t n = 0;
    if (c < 0x80) {
        // One byte: '&', '<' and '>' are written escaped, as text.
        const char byte = static_cast<char>(c);
        return String(std::string_view(&byte, 1));
    } else if (c < 0x800) {
        utf8[n++] = static_cast<uint8_t>(0xC0 | (c >> 6));
        utf8[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8[n++] = static_cast<uint8_t>(0xE0 | (c >> 12));
        utf8[n++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        utf8[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else {
        utf8[n++] = static_cast<uint8_t>(0xF0 | (c >> 18));
        utf8[n++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        utf8[n++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        utf8[n++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
    out_.Append(utf8, n);
    return true;
}

bool Decoder::Opaque() {
    uint32_t length = 0;
    // The opaque length must fit in the bytes that remain. Outside any element it fails.
    if (depth_ == 0 || !ReadMbUInt32(data_, size_, pos_, length) || length > size_ - pos_) return false;
    const uint8_t* bytes = data_ + pos_;
    pos_ += length;
    // Only Data directly inside an Item takes that Item's form; all other opaque content uses
    // kNone.
    const DevInfData devinf = depth_ >= 2 && IsSyncMLTag(stack_[depth_ - 1], kTokData) &&
                                      IsSyncMLTag(stack_[depth_ - 2], kTokItem)
                                  ? stack_[depth_ - 2].devinfItem
                                  : DevInfData::kNone;
    // The version byte data_[0] is passed along. When AppendDevInfData does not take the bytes,
    // they are written as CDATA sections.
    if (AppendDevInfData(devinf, bytes, length, data_[0], out_)) return true;
    AppendCDataSections(bytes, length, out_);
    return true;
}

}  // namespace

// An empty or null input counts as truncated at position 0.
Error DecodeDocument(const uint8_t* data, size_t size, const DecodeOptions& options, ByteBuffer& out) {
    if (data == nullptr || size == 0) return Error(ErrorCode::kTruncated, "WBXML document", 0);
    Decoder decoder(data, size, options, out);
    if (decoder.Run()) return {};
    // A buffer failure is reported as too large before the position is checked, even if decoding
    // stopped early.
    if (out.failed()) return Error(ErrorCode::kTooLarge, "WBXML document (decoded text)", decoder.Position());
    return Error(decoder.Position() >= size ? ErrorCode::kTruncated : ErrorCode::kMalformed, "WBXML document",
                 decoder.Position());
}

}  // namespace syncml::wbxml
