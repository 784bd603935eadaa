// The element base class, the CDATA helper element and the byte-level text helpers of the model.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "syncml/export.h"
#include "syncml/types.h"

// Receives generated XML text. Generation runs twice over a tree: first with out NULL to
// count the bytes, then into out, reserved from the count, so that a message is built in one
// buffer of its exact size.
struct SSyncMLXMLSink {
    CxString* out = nullptr;
    std::size_t size = 0;
    void Put(std::string_view text) {
        if (out) {
            out->append(text);
        } else {
            size += text.size();
        }
    }
};

// One SyncML element. The text model is bytes: no character or entity decoding, no
// validation; tags are compared case-sensitively, byte for byte.
//
// Value lengths: a value stored by a setter (or AppendValue from a string) counts its
// characters; a value filled by a parser from incoming text counts one more, the
// terminating zero of the scanned content, which is then part of the value's bytes.
// GetValue reports that length unchanged; callers that need the byte count of parsed data
// subtract 1. The value buffer is always followed by one more zero byte.
//
// Ownership: an element owns its value, its generated XML and every child element it
// holds; destroying it destroys the children. Pointers returned by GetValue and MakeXML stay
// owned by the element and remain valid until its next MakeXML, parse, setter call or
// destruction. No operation throws.
class SYNCML_API CSyncMLEmt {
public:
    // tag: the element name without angle brackets, a static string never freed. A NULL tag
    // makes MakeXML return NULL.
    explicit CSyncMLEmt(const char* tag = nullptr) noexcept : m_pTag(tag) {}
    CSyncMLEmt(const CSyncMLEmt&) = delete;
    CSyncMLEmt& operator=(const CSyncMLEmt&) = delete;

    // Leaf behaviour: the value and its length in nLen when the value length is at least 1;
    // otherwise NULL with nLen untouched. Composite classes return their MakeXML (some only
    // when a tested child is present).
    virtual const char* GetValue(int& nLen);
    // "<tag>" + value-length bytes of value + "</tag>"; nLen = text length + 1 (the NUL).
    // Composites write their present children's XML, in their fixed order, between the tags.
    // NULL when the tag is NULL or memory runs out. Generating a parent regenerates its
    // children, which invalidates XML pointers obtained from them earlier.
    virtual const char* MakeXML(int& nLen);
    virtual ~CSyncMLEmt();

    // Appends n bytes (zero bytes included) to the value; sets it when there is none. False,
    // value unchanged, when p is NULL or n < 1.
    bool AppendValue(const char* p, int n);
    // Value = the bytes between the first "<tag>" and the next "</tag>" of buf, or the whole
    // buffer when either is missing; value length = bytes + 1. False for NULL buf or len < 1.
    bool ParseEmt(const char* buf, int len);

    // The element name; agents tell commands apart by it.
    const char* m_pTag;

protected:
    // The text between the start and the end tag: a leaf's value; a composite's children in
    // generation order (throws std::bad_alloc; the public operations catch it).
    virtual void _EmitContent(SSyncMLXMLSink& sink) { sink.Put(m_strValue); }
    // Whether the element is written into its parent's XML: leaves when their value is not
    // empty; composites as their class states.
    virtual bool _IsPresent() { return !m_strValue.empty(); }
    // Composite classes: destroy the children and rebuild them from the text of a parent's
    // child content (throws std::bad_alloc).
    virtual void _ParseContent(std::string_view content) { (void)content; }

    // The value written as text: '&', '<' and '>' as references (throws).
    void _EmitText(SSyncMLXMLSink& sink);
    // "<tag>" content "</tag>" (throws).
    void _Emit(SSyncMLXMLSink& sink);
    // Emits child when it exists and is present (or whenever it exists, with always set).
    static void _EmitChild(SSyncMLXMLSink& sink, CSyncMLEmt* child, bool always = false);
    // Generates this element into m_strXML, sized in advance; NULL when memory runs out.
    const char* _Generate(int& nLen);
    // Helpers through which a parent works on a child of another class (all throw
    // std::bad_alloc): run its content parser; test whether it is present; append parsed
    // content (the bytes and a counted terminating zero); append text (length = bytes);
    // replace its value by the decimal text of n.
    static void _ParseChild(CSyncMLEmt& child, std::string_view content) { child._ParseContent(content); }
    static bool _Present(CSyncMLEmt& child) { return child._IsPresent(); }
    static void _AppendParsed(CSyncMLEmt& child, std::string_view content);
    static void _AppendText(CSyncMLEmt& child, std::string_view text) { child.m_strValue.append(text); }
    static void _SetDecimal(CSyncMLEmt& child, int n);
    // Public Parse of composites: runs _ParseContent over buf[0..len); false only when memory
    // runs out.
    bool _ParseText(const char* buf, int len);
    // Create operation of a single-valued slot: destroys the child in the slot and stores a
    // new empty one; NULL (and an empty slot) when memory runs out.
    template <class T>
    static T* _Create(std::unique_ptr<T>& slot) noexcept {
        slot.reset();
        slot.reset(new (std::nothrow) T());
        return slot.get();
    }
    // The same while parsing: throws std::bad_alloc instead of returning NULL.
    template <class T>
    static T& _CreateParsed(std::unique_ptr<T>& slot) {
        slot.reset();
        slot = std::make_unique<T>();
        return *slot;
    }
    // Text setter of a single slot: an empty text returns NULL and leaves the slot as it was;
    // otherwise a new leaf holding the text (length = bytes) replaces the old child.
    template <class T>
    static T* _SetTextSlot(std::unique_ptr<T>& slot, std::string_view text) noexcept {
        if (text.empty() || text.size() > 0x7FFFFFFE) return nullptr;
        T* leaf = _Create(slot);
        if (!leaf || !leaf->AppendValue(text.data(), static_cast<int>(text.size()))) return nullptr;
        return leaf;
    }
    // Byte setter of a single slot: p not NULL and n < 1 returns NULL and leaves the slot as it
    // was; otherwise a new leaf replaces the old child and receives the n bytes (NULL, with the
    // empty leaf left, when p is NULL).
    template <class T>
    static T* _SetBytesSlot(std::unique_ptr<T>& slot, const char* p, int n) noexcept {
        if (p && n < 1) return nullptr;
        T* leaf = _Create(slot);
        if (!leaf || !p || !leaf->AppendValue(p, n)) return nullptr;
        return leaf;
    }
    // Number setter of a single slot: a new leaf replaces the old child; it receives the
    // decimal text of n when n >= minimum, else it stays empty and NULL is returned.
    template <class T>
    static T* _SetNumberSlot(std::unique_ptr<T>& slot, int n, int minimum) noexcept {
        T* leaf = _Create(slot);
        if (!leaf || n < minimum) return nullptr;
        _SetDecimal(*leaf, n);  // at most 11 characters: fits the string's inline buffer
        return leaf;
    }
    // A composite's GetValue: MakeXML when present, else NULL.
    const char* _ValueAsXML(int& nLen) { return _IsPresent() ? MakeXML(nLen) : nullptr; }

    // Value bytes; size() is the value length. Composites do not keep their generated content
    // here: their text is written straight into the buffer of the element being generated.
    CxString m_strValue;
    CxString m_strXML;  // text of the last MakeXML
};

// Holds the inside of a CDATA section while an item's Data is parsed. MakeXML returns the
// bare value, like GetValue.
class SYNCML_API CSyncMLEmtCData : public CSyncMLEmt {
public:
    CSyncMLEmtCData() noexcept : CSyncMLEmt("Data") {}
    const char* MakeXML(int& nLen) override { return GetValue(nLen); }
    // Recognises "<![C" ... "]]>" + NUL in p[0..n) (so only a section that ends the text, with
    // the text's terminating NUL passed in n) and stores the inside (9 bytes after "<![C" up to
    // "]]>") with value length = bytes + 1. False, value unchanged, otherwise.
    virtual bool ParseCData(const char* p, int n);
};

// First position in hay[0..hayLen) where the needleLen bytes of needle occur, or NULL. Zero
// bytes are ordinary bytes. NULL for NULL pointers, negative lengths or an empty needle.
SYNCML_API const char* FindBytes(const char* hay, int hayLen, const char* needle, int needleLen);

// Finds the nIndex-th (from 0) direct child element of buf[0..len). On success pTag holds the
// tag text (attributes included; "Final" or "MoreData" for "<Final/>" and "<MoreData/>",
// which also end the scan), nTagLen its length + 1, pContent the bytes between start and end
// tag with a NUL appended (NULL for the two empty forms) and nContentLen their number + 1.
// Both buffers are allocated with new[]; the caller frees them with delete[]. On failure both
// are NULL and the result is false; for a NULL buf or len < 1 the outputs are not touched.
// The end tag is found by plain substring search, so a child that nests an element of its
// own name ends at the first inner end tag.
SYNCML_API bool GetChildEmt(int nIndex, const char* buf, int len, char*& pTag, int& nTagLen,
                            char*& pContent, int& nContentLen);

// Replaces every occurrence of find[0..findLen) in buf[0..len) by repl[0..replLen), left to
// right (replaced text is not scanned again). buf must come from new[]; when anything is
// replaced it is freed and replaced by a new[] buffer of the new length plus a NUL, and len is
// updated. Does nothing for NULL pointers or lengths below 1, or when memory runs out.
SYNCML_API void ReplaceAll(char*& buf, int& len, const char* find, int findLen, const char* repl,
                           int replLen);
