// The Item element: one record with its addresses, meta information and data (or a chunk of it).
#pragma once

#include <memory>

#include "syncml/emt_addressing.h"
#include "syncml/emt_base.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"

// "Item". Generated in the order Target, Source, SourceParent, TargetParent, Meta, Data (each
// when present), then "<MoreData></MoreData>" when m_bMoreData is set. Always generated.
class SYNCML_API CSyncMLEmtItem : public CSyncMLEmt {
public:
    CSyncMLEmtItem() noexcept : CSyncMLEmt("Item") {}
    ~CSyncMLEmtItem() override;

    // Each destroys the child in its slot and returns a new empty one (NULL when memory runs out).
    CSyncMLEmtTarget* CreateTarget() { return _Create(m_pTarget); }
    CSyncMLEmtSource* CreateSource() { return _Create(m_pSource); }
    CSyncMLEmtTargetParent* CreateTargetParent() { return _Create(m_pTargetParent); }
    CSyncMLEmtSourceParent* CreateSourceParent() { return _Create(m_pSourceParent); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    // p not NULL and n < 1: NULL, slot untouched. Otherwise the old Data is replaced by a new
    // one holding the n bytes of p unchanged (no escaping, no CDATA wrapping: callers pass text
    // that is already safe inside XML); NULL, with an empty Data left, when p is NULL.
    CSyncMLEmtData* SetData(const char* p, int n) { return _SetBytesSlot(m_pData, p, n); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Rebuilds the six slots from buf[0..len). A Data child wrapped exactly as a CDATA section
    // that ends the content is stored unwrapped; other Data is stored as it is, markup and all
    // (both as parsed values: length = bytes + 1). "MoreData" (also "<MoreData/>") sets
    // m_bMoreData; the flag is never cleared by parsing. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtTarget> m_pTarget;
    std::unique_ptr<CSyncMLEmtSource> m_pSource;
    std::unique_ptr<CSyncMLEmtSourceParent> m_pSourceParent;
    std::unique_ptr<CSyncMLEmtTargetParent> m_pTargetParent;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;
    std::unique_ptr<CSyncMLEmtData> m_pData;
    // Set on a chunk that is not the last of its object.
    bool m_bMoreData = false;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};
