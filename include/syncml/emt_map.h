// The Map command and its MapItems: identifiers a client assigned to records the other side added.
#pragma once

#include <memory>
#include <vector>

#include "syncml/emt_addressing.h"
#include "syncml/emt_base.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"

// "MapItem": Target is the other side's identifier, Source the local one. Generated as Target
// then Source (each when present). Always generated.
class SYNCML_API CSyncMLEmtMapItem : public CSyncMLEmt {
public:
    CSyncMLEmtMapItem() noexcept : CSyncMLEmt("MapItem") {}
    ~CSyncMLEmtMapItem() override;

    CSyncMLEmtTarget* CreateTarget() { return _Create(m_pTarget); }
    CSyncMLEmtSource* CreateSource() { return _Create(m_pSource); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // A "Target" or "Source" child replaces that slot; others are ignored.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtTarget> m_pTarget;
    std::unique_ptr<CSyncMLEmtSource> m_pSource;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};

// "Map". Generated as CmdID, Target, Source, every MapItem, then Cred and Meta: the MapItems
// come before Cred and Meta. Always generated.
class SYNCML_API CSyncMLEmtMap : public CSyncMLEmt {
public:
    CSyncMLEmtMap() noexcept : CSyncMLEmt("Map") {}
    ~CSyncMLEmtMap() override;

    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    CSyncMLEmtTarget* CreateTarget() { return _Create(m_pTarget); }
    CSyncMLEmtSource* CreateSource() { return _Create(m_pSource); }
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    // Appends a new empty MapItem and returns it (NULL when memory runs out).
    CSyncMLEmtMapItem* AddMapItem();
    // The i-th MapItem (from 0), NULL when out of range.
    CSyncMLEmtMapItem* GetMapItem(int i) const;
    int GetMapItemCount() const { return static_cast<int>(m_lstMapItem.size()); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Rebuilds every child from buf[0..len). False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtTarget> m_pTarget;
    std::unique_ptr<CSyncMLEmtSource> m_pSource;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    std::vector<std::unique_ptr<CSyncMLEmtMapItem>> m_lstMapItem;
};
