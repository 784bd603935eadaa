// XML text -> WBXML: one pass over the text, tags looked up in the code-page tables.
#include "wbxml/encoder.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_value.h"
#include "wbxml/code_pages.h"
#include "wbxml/document_language.h"
#include "wbxml/string_table.h"
#include "wbxml/wbxml_format.h"
#include "wbxml/xml_lexer.h"

namespace syncml::wbxml {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

// Encodes one element tree (a document body) into its own body and string table.
class Encoder {
public:
    Encoder(const uint8_t* xml, size_t size, const EncodeOptions& options, Language language,
            int outerDepth)
        : xml_(xml), size_(size), options_(options), language_(language),
          set_(TagSetOf(language)), outerDepth_(outerDepth) {
        // Tokens are shorter than the markup they replace: the text size is enough for the body.
        if (outerDepth == 0) body_.Reserve(size + 64);
        if (PublicIdOf(language) == kPublicIdLiteral) fpiOffset_ = table_.AddRaw(FpiOf(language));
    }

    // Encodes the element whose start tag begins at pos; pos ends after its end tag.
    bool EncodeTree(size_t& pos);
    // Encodes the start tag at pos (of the root); pos ends after it.
    bool EncodeStart(size_t& pos) { return StartElement(pos); }
    // Encodes the markup (and text before it) from pos up to end inside the elements open now,
    // none of which it may close; pos ends at end.
    bool EncodeRun(size_t& pos, size_t end);
    // Writes header, string table and body to out.
    bool Assemble(ByteBuffer& out);
    // The size Assemble would write after the elements open now are closed by the text of
    // xml[pos, size) (end tags and empty elements, nothing that leaves a string, data or
    // literal behind), the encoder's state left as it was. 0 when that text is not such.
    size_t SizeClosedBy(const uint8_t* xml, size_t size, size_t pos);
    // Further input comes from xml[0, size).
    void Rebase(const uint8_t* xml, size_t size) {
        xml_ = xml;
        size_ = size;
    }
    int depth() const { return depth_; }

private:
    struct Frame {
        std::string_view name;
        size_t tagPos;        // body offset of the tag byte (its content bit may be cleared)
        size_t contentStart;  // body size right after the tag
        bool isData;          // SyncML <Data>: a <DevInf> inside is an embedded document
    };

    // Encodes the text from pos to the next markup (before end) and that markup, which may close
    // only elements deeper than floor.
    bool Step(size_t& pos, size_t end, int floor);
    bool StartElement(size_t& pos);
    bool EndElement(size_t& pos);
    bool Text(size_t begin, size_t end);
    bool CData(size_t& pos);
    bool EmbeddedDevInf(size_t& pos);
    // inInput: s is a view of the input (a decoded text is not).
    void EmitString(std::string_view s, bool inInput);
    // Opaque data (CDATA sections, embedded documents) with nothing written between them is one
    // piece of data: it is collected and written as one OPAQUE before the next token.
    void AddOpaque(std::basic_string_view<uint8_t> bytes);
    void FlushOpaque() {
        if (havePending_) WritePending();
    }
    void WritePending();

    const uint8_t* xml_;
    size_t size_;
    EncodeOptions options_;
    Language language_;
    TagSet set_;
    int outerDepth_;
    uint8_t page_ = 0;
    uint32_t fpiOffset_ = 0;
    size_t stringEnd_ = SIZE_MAX;  // body size right after the last inline string
    bool lastRecorded_ = false;    // that string is recorded for the string table
    ByteBuffer body_;
    StringTable table_;
    Frame stack_[kMaxDepth];
    int depth_ = 0;
    std::vector<std::basic_string_view<uint8_t>> pending_;  // views into xml_ or documents_
    std::deque<ByteBuffer> documents_;  // embedded documents waiting in pending_
    size_t pendingSize_ = 0;
    bool havePending_ = false;
    bool tooLarge_ = false;  // opaque data beyond what an OPAQUE length holds
};

bool Encoder::EncodeTree(size_t& pos) {
    if (!StartElement(pos)) return false;
    while (depth_ > 0) {
        if (!Step(pos, size_, 0)) return false;
    }
    return !body_.failed() && !tooLarge_;
}

bool Encoder::EncodeRun(size_t& pos, size_t end) {
    const int floor = depth_;
    while (pos < end) {
        if (!Step(pos, end, floor)) return false;
    }
    return pos == end && !body_.failed() && !tooLarge_;
}

bool Encoder::Step(size_t& pos, size_t end, int floor) {
    const void* lt = std::memchr(xml_ + pos, '<', end - pos);
    if (lt == nullptr) return false;  // an element is still open
    const auto next = static_cast<size_t>(static_cast<const uint8_t*>(lt) - xml_);
    if (next > pos && !Text(pos, next)) return false;
    pos = next;
    if (next + 1 >= size_) return false;
    const uint8_t c = xml_[next + 1];
    if (c == '/') {
        return depth_ > floor && EndElement(pos);
    }
    if (c == '!') {
        if (StartsWith(xml_, size_, pos, kCDataOpen)) return CData(pos);
        if (StartsWith(xml_, size_, pos, "<!--")) {
            const size_t close = FindBytes(xml_, size_, pos + 4, "-->");
            if (close == size_) return false;
            pos = close + 3;
            return true;
        }
        return false;
    }
    if (c == '?') return false;  // processing instructions are not part of SyncML
    return StartElement(pos);
}

bool Encoder::StartElement(size_t& pos) {
    StartTag tag;
    if (!ParseStartTag(xml_, size_, pos, tag)) return false;
    if (depth_ + outerDepth_ >= kMaxDepth) return false;
    if (depth_ > 0 && stack_[depth_ - 1].isData && IsSyncML(language_) && tag.name == "DevInf") {
        return EmbeddedDevInf(pos);
    }
    FlushOpaque();
    TagCode code{};
    bool isData = false;
    size_t tagByte = 0;  // body offset of the tag byte, after any page switch
    if (FindTag(set_, tag.name, code)) {
        if (code.page != page_) {
            body_.Push(kSwitchPage);
            body_.Push(code.page);
            page_ = code.page;
        }
        isData = IsSyncML(language_) && code.page == kPageSyncML && code.token == kTokData;
        tagByte = body_.size();
        body_.Push(static_cast<uint8_t>(code.token | kTagContent));
    } else {
        if (!IsPlainName(tag.name)) return false;
        tagByte = body_.size();
        body_.Push(kLiteralC);
        body_.AppendMbUInt32(table_.LiteralOffset(tag.name));
    }
    if (body_.failed()) return false;
    pos = tag.end;
    if (tag.empty) {
        body_.data()[tagByte] &= static_cast<uint8_t>(~kTagContent);
        return !body_.failed();
    }
    stack_[depth_++] = Frame{tag.name, tagByte, body_.size(), isData};
    return !body_.failed();
}

bool Encoder::EndElement(size_t& pos) {
    const Frame& top = stack_[depth_ - 1];
    size_t end = 0;
    const size_t nameAt = pos + 2;
    const size_t n = top.name.size();
    if (size_ - nameAt > n && xml_[nameAt + n] == '>' && std::memcmp(xml_ + nameAt, top.name.data(), n) == 0) {
        // "</" + the open element's name + ">", as written almost always: the name cannot end
        // earlier (it was scanned as a name when it opened).
        end = nameAt + n + 1;
    } else {
        std::string_view name;
        if (!ParseEndTag(xml_, size_, pos, name, end)) return false;
        if (name != top.name) return false;
    }
    FlushOpaque();
    if (body_.size() == top.contentStart) {
        // Nothing inside: the bare token, no END, whether written <X/> or <X></X>.
        body_.data()[top.tagPos] &= static_cast<uint8_t>(~kTagContent);
    } else {
        body_.Push(kEnd);
    }
    --depth_;
    pos = end;
    return !body_.failed();
}

bool Encoder::Text(size_t begin, size_t end) {
    const uint8_t* p = xml_ + begin;
    const size_t n = end - begin;
    size_t i = 0;
    while (i < n && IsXmlSpace(p[i])) ++i;
    if (i == n && !options_.keepWhiteSpace) {
        // White space is kept only as the whole content of a leaf: <X> </X>.
        const Frame& top = stack_[depth_ - 1];
        const bool whole =
            !havePending_ && body_.size() == top.contentStart && end + 1 < size_ && xml_[end + 1] == '/';
        if (!whole) return true;
    }
    if (std::memchr(p, 0, n) != nullptr) return false;  // an inline string cannot hold a zero byte
    const std::string_view text = View(xml_, begin, end);
    if (std::memchr(p, '&', n) == nullptr) {
        EmitString(text, true);
        return true;
    }
    // A string means the text its references stand for ("Tom &amp; Jerry" is "Tom & Jerry").
    std::string decoded;
    std::string_view value;
    if (!model::TextValue(text, decoded, value).ok()) return false;
    if (value.find('\0') != std::string_view::npos) return false;
    EmitString(value, false);
    return true;
}

void Encoder::EmitString(std::string_view s, bool inInput) {
    FlushOpaque();
    if (body_.size() == stringEnd_ && body_.size() > 0) {
        // Text split by a comment continues the string just written: one string, as it decodes.
        // Its pieces are not contiguous in the input, so the joined string stays inline.
        if (options_.useStringTable && lastRecorded_) table_.ForgetLastString();
        lastRecorded_ = false;
        body_.Truncate(body_.size() - 1);
        body_.Append(s);
        body_.Push(0);
        stringEnd_ = body_.size();
        return;
    }
    // Only text that stands in the input as it is may go to the table (it keeps views of it).
    lastRecorded_ = options_.useStringTable && inInput;
    if (lastRecorded_) table_.RecordString(s, body_.size());
    body_.Push(kStrI);
    body_.Append(s);
    body_.Push(0);
    stringEnd_ = body_.size();
}

bool Encoder::CData(size_t& pos) {
    const size_t begin = pos + kCDataOpen.size();
    const size_t close = FindBytes(xml_, size_, begin, kCDataClose);
    if (close == size_) return false;
    AddOpaque({xml_ + begin, close - begin});
    pos = close + kCDataClose.size();
    return true;
}

void Encoder::AddOpaque(std::basic_string_view<uint8_t> bytes) {
    pending_.push_back(bytes);
    pendingSize_ += bytes.size();
    havePending_ = true;
}

void Encoder::WritePending() {
    havePending_ = false;
    if (pendingSize_ > 0xFFFFFFFFu) {
        tooLarge_ = true;
    } else {
        body_.Push(kOpaque);
        body_.AppendMbUInt32(static_cast<uint32_t>(pendingSize_));
        for (const auto& piece : pending_) body_.Append(piece.data(), piece.size());
    }
    pending_.clear();
    documents_.clear();
    pendingSize_ = 0;
}

// <Data><DevInf xmlns="syncml:devinf">...</DevInf></Data>: a complete DevInf document of the
// version its VerDTD names (else the message's) travels as opaque data.
bool Encoder::EmbeddedDevInf(size_t& pos) {
    StartTag tag;
    if (!ParseStartTag(xml_, size_, pos, tag)) return false;
    const Language message = language_ == Language::SyncML10   ? Language::DevInf10
                             : language_ == Language::SyncML11 ? Language::DevInf11
                                                               : Language::DevInf12;
    Encoder inner(xml_, size_, options_, PeekDevInfVersion(xml_, size_, tag.end).value_or(message),
                  outerDepth_ + depth_);
    documents_.emplace_back();
    ByteBuffer& document = documents_.back();
    if (!inner.EncodeTree(pos) || !inner.Assemble(document) || document.failed()) return false;
    AddOpaque({document.data(), document.size()});
    return true;
}

bool Encoder::Assemble(ByteBuffer& out) {
    FlushOpaque();
    if (body_.failed() || tooLarge_) return false;
    if (options_.useStringTable) table_.Choose();
    const ByteBuffer& table = table_.bytes();
    if (table.failed() || table.size() > 0xFFFFFFFFu) return false;
    out.Reserve(out.size() + 32 + table.size() + body_.size());
    out.Push(options_.version);
    const uint32_t publicId = PublicIdOf(language_);
    out.AppendMbUInt32(publicId);
    if (publicId == kPublicIdLiteral) out.AppendMbUInt32(fpiOffset_);
    out.AppendMbUInt32(kCharsetUtf8);
    out.AppendMbUInt32(static_cast<uint32_t>(table.size()));
    out.Append(table.data(), table.size());
    table_.WriteBody(body_, out);
    return !out.failed();
}

size_t Encoder::SizeClosedBy(const uint8_t* xml, size_t size, size_t pos) {
    if (havePending_ || body_.failed() || tooLarge_) return 0;
    // The state the closing text changes, to put back afterwards.
    const uint8_t* const savedXml = xml_;
    const size_t savedSize = size_;
    const uint8_t savedPage = page_;
    const size_t savedStringEnd = stringEnd_;
    const bool savedLastRecorded = lastRecorded_;
    const int savedDepth = depth_;
    const size_t savedBody = body_.size();
    const size_t savedTable = table_.bytes().size();
    const size_t savedStrings = table_.recorded();
    Frame frames[kMaxDepth];
    uint8_t tagBytes[kMaxDepth];
    for (int i = 0; i < depth_; ++i) {
        frames[i] = stack_[i];
        tagBytes[i] = body_.data()[stack_[i].tagPos];
    }
    Rebase(xml, size);
    bool ok = true;
    while (ok && depth_ > 0) ok = Step(pos, size, 0);
    ok = ok && SkipMisc(xml, size, pos) && pos == size && !havePending_ && !body_.failed() && !tooLarge_ &&
         table_.bytes().size() == savedTable && table_.recorded() == savedStrings;
    size_t result = 0;
    if (ok) {
        uint64_t tableSize = 0;
        int64_t bodyChange = 0;
        if (options_.useStringTable)
            table_.ChosenSizes(tableSize, bodyChange);
        else
            tableSize = table_.bytes().size();
        const uint32_t publicId = PublicIdOf(language_);
        if (tableSize <= 0xFFFFFFFFu) {
            result = 1 + MbUInt32Size(publicId) + (publicId == kPublicIdLiteral ? MbUInt32Size(fpiOffset_) : 0) +
                     MbUInt32Size(kCharsetUtf8) + MbUInt32Size(static_cast<uint32_t>(tableSize)) + tableSize +
                     static_cast<size_t>(static_cast<int64_t>(body_.size()) + bodyChange);
        }
    }
    // Back to the state before the closing text.
    body_.Truncate(savedBody);
    for (int i = 0; i < savedDepth; ++i) {
        stack_[i] = frames[i];
        body_.data()[stack_[i].tagPos] = tagBytes[i];
    }
    depth_ = savedDepth;
    page_ = savedPage;
    stringEnd_ = savedStringEnd;
    lastRecorded_ = savedLastRecorded;
    Rebase(savedXml, savedSize);
    return result;
}

// The prologue of a document (BOM, declarations, DOCTYPE) and its root start tag at pos: the
// language, and pos at the root.
bool OpenDocument(const uint8_t* xml, size_t size, size_t& pos, std::optional<Language>& language) {
    if (xml == nullptr || size == 0) return false;
    pos = StartsWith(xml, size, 0, "\xEF\xBB\xBF") ? 3 : 0;
    std::string_view fpi;
    bool seenDoctype = false;
    for (;;) {
        if (!SkipMisc(xml, size, pos) || pos >= size || xml[pos] != '<') return false;
        if (StartsWith(xml, size, pos, "<?xml") && pos + 5 < size &&
            (IsXmlSpace(xml[pos + 5]) || xml[pos + 5] == '?')) {
            const size_t close = FindBytes(xml, size, pos + 5, "?>");
            if (close == size) return false;
            pos = close + 2;
        } else if (StartsWith(xml, size, pos, "<!DOCTYPE") && !seenDoctype) {
            size_t end = 0;
            if (!ParseDoctype(xml, size, pos, fpi, end)) return false;
            seenDoctype = true;
            pos = end;
        } else if (pos + 1 < size && (xml[pos + 1] == '?' || xml[pos + 1] == '!' || xml[pos + 1] == '/')) {
            return false;
        } else {
            break;
        }
    }
    StartTag root;
    if (!ParseStartTag(xml, size, pos, root)) return false;
    language = DetectLanguage(xml, size, fpi, root);
    return language.has_value();
}

}  // namespace

bool EncodeDocument(const uint8_t* xml, size_t size, const EncodeOptions& options, ByteBuffer& out) {
    size_t pos = 0;
    std::optional<Language> language;
    if (!OpenDocument(xml, size, pos, language)) return false;
    Encoder encoder(xml, size, options, *language, 0);
    if (!encoder.EncodeTree(pos)) return false;
    if (!SkipMisc(xml, size, pos) || pos != size) return false;
    return encoder.Assemble(out);
}

struct GrowingDocument::State {
    std::string document;  // the opening text and, after it, the closing text
    size_t insertAt = 0;
    std::deque<std::string> pieces;  // inserted text: the string table and data refer to it
    std::optional<Encoder> encoder;
};

GrowingDocument::GrowingDocument() = default;
GrowingDocument::~GrowingDocument() = default;

bool GrowingDocument::Open(std::string_view xml, size_t insertAt, const EncodeOptions& options) {
    state_.reset();
    if (insertAt == 0 || insertAt >= xml.size() || xml[insertAt - 1] != '>' || xml[insertAt] != '<') return false;
    try {
        auto state = std::make_unique<State>();
        state->document.assign(xml);
        state->insertAt = insertAt;
        const auto* text = reinterpret_cast<const uint8_t*>(state->document.data());
        const size_t size = state->document.size();
        size_t pos = 0;
        std::optional<Language> language;
        if (!OpenDocument(text, size, pos, language)) return false;
        Encoder& encoder = state->encoder.emplace(text, size, options, *language, 0);
        // The root's start tag, then everything up to the insertion point inside the root.
        if (!encoder.EncodeStart(pos) || encoder.depth() != 1) return false;
        if (pos > insertAt || !encoder.EncodeRun(pos, insertAt) || encoder.depth() < 1) return false;
        state_ = std::move(state);
        if (Size() == 0) {
            state_.reset();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        state_.reset();
        return false;
    }
}

bool GrowingDocument::Insert(std::string_view elements) {
    if (!state_) return false;
    if (elements.size() < 2 || elements.front() != '<' || elements.back() != '>') {
        state_.reset();
        return false;
    }
    try {
        const std::string& piece = state_->pieces.emplace_back(elements);
        Encoder& encoder = *state_->encoder;
        encoder.Rebase(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        size_t pos = 0;
        const int depth = encoder.depth();
        if (!encoder.EncodeRun(pos, piece.size()) || encoder.depth() != depth) state_.reset();
    } catch (const std::bad_alloc&) {
        state_.reset();
    }
    return state_ != nullptr;
}

void GrowingDocument::Abandon() {
    state_.reset();
}

size_t GrowingDocument::Size() {
    if (!state_) return 0;
    try {
        const size_t size = state_->encoder->SizeClosedBy(reinterpret_cast<const uint8_t*>(state_->document.data()),
                                                          state_->document.size(), state_->insertAt);
        if (size == 0) state_.reset();
        return size;
    } catch (const std::bad_alloc&) {
        state_.reset();
        return 0;
    }
}

}  // namespace syncml::wbxml
