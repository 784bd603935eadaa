// Meta information: the Meta element and its "syncml:metinf" entries (Type, Anchor, Mem, ...).
#pragma once

#include <memory>
#include <vector>

#include "syncml/emt_base.h"

// One metinf entry: a name and its text. For structured entries ("Anchor", "Mem") the text is
// the raw inner XML, e.g. "<Last>1</Last><Next>2</Next>". Not an element class, but with the
// same two virtual operations.
class SYNCML_API CSyncMLEmtMetInf {
public:
    CSyncMLEmtMetInf() = default;
    CSyncMLEmtMetInf(const CSyncMLEmtMetInf&) = delete;
    CSyncMLEmtMetInf& operator=(const CSyncMLEmtMetInf&) = delete;

    // NULL unless name and value are set; otherwise MakeXML.
    virtual const char* GetValue(int& nLen);
    // "<" name " xmlns=\"syncml:metinf\">" value "</" name ">", nLen = length + 1; NULL when
    // nothing is set or the value is empty. Owned by the entry until its next MakeXML or Set.
    virtual const char* MakeXML(int& nLen);
    virtual ~CSyncMLEmtMetInf();

    // Copies both texts (value length = characters). False, entry unchanged, for NULL.
    bool Set(const char* name, const char* value);
    // The stored texts; NULL until Set.
    const char* GetName() const { return m_bSet ? m_strName.c_str() : nullptr; }
    const char* GetText() const { return m_bSet ? m_strValue.c_str() : nullptr; }

private:
    friend class CSyncMLEmtMeta;
    void _Emit(SSyncMLXMLSink& sink) const;  // throws std::bad_alloc

    bool m_bSet = false;
    CxString m_strName;
    CxString m_strValue;
    CxString m_strXML;
};

// "Meta": an ordered list of metinf entries. Each entry carries its own name-space attribute;
// the Meta element itself never does. Always generated, an empty one as "<Meta></Meta>".
class SYNCML_API CSyncMLEmtMeta : public CSyncMLEmt {
public:
    CSyncMLEmtMeta() noexcept : CSyncMLEmt("Meta") {}
    ~CSyncMLEmtMeta() override;

    // Appends an entry with copies of both texts (no check for an entry of the same name).
    // False, list unchanged, when either is NULL or memory runs out.
    bool AddMetInf(const char* name, const char* value);
    // Text of the first entry whose name equals name exactly, or NULL. Owned by the entry.
    const char* GetMetInf(const char* name) const;
    // Content of the first direct child element whose tag text is exactly sub inside the text
    // of entry name, or NULL. The result is held in this Meta's XML buffer: valid until the
    // next GetMetInfSub, MakeXML, parse or destruction.
    const char* GetMetInfSub(const char* name, const char* sub);
    const char* GetAnchorLast() { return GetMetInfSub("Anchor", "Last"); }
    const char* GetAnchorNext() { return GetMetInfSub("Anchor", "Next"); }
    const char* GetFreeMem() { return GetMetInfSub("Mem", "FreeMem"); }
    const char* GetFreeID() { return GetMetInfSub("Mem", "FreeID"); }
    const char* GetMaxObjSize() const { return GetMetInf("MaxObjSize"); }

    // Entries in list order; NULL past the end.
    int GetMetInfCount() const { return static_cast<int>(m_lstMetInf.size()); }
    CSyncMLEmtMetInf* GetMetInfAt(int i) const;

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Replaces the entries by the children of buf[0..len) whose tag text contains
    // " xmlns=\"syncml:metinf\"": the name is the tag text before it, the text the child's
    // content up to its first NUL. Other children are dropped. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    std::vector<std::unique_ptr<CSyncMLEmtMetInf>> m_lstMetInf;
};
