// The control and response commands: Alert, Status, Results, Get and Put.
#pragma once

#include <climits>
#include <memory>

#include "syncml/emt_addressing.h"
#include "syncml/emt_base.h"
#include "syncml/emt_item.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"

// Setters of these classes destroy the child in their slot, create the new child, fill it and
// return it. A refused value returns NULL and leaves the new, empty child in the slot, where
// generation skips it; the exceptions (slot left untouched) are stated per setter. All five
// classes are always generated; children are written when present, in the order of their
// member declarations below. Parse first destroys every child, then rebuilds them from the
// direct children of buf[0..len) (numbers read with atoi; a second Item replaces the first);
// it returns false only when memory runs out.

// "Alert": starts the synchronisation of a datastore or asks for the next message.
class SYNCML_API CSyncMLEmtAlert : public CSyncMLEmt {
public:
    CSyncMLEmtAlert() noexcept : CSyncMLEmt("Alert") {}
    ~CSyncMLEmtAlert() override;

    // Refused when n < 1.
    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    // p not NULL and n < 1: NULL, slot untouched; p NULL: refused.
    CSyncMLEmtData* SetData(const char* p, int n) { return _SetBytesSlot(m_pData, p, n); }
    // Decimal text of the alert code (200, 201, 206, 222, ...); refused when code < 1.
    CSyncMLEmtData* SetData(int code) { return _SetNumberSlot(m_pData, code, 1); }
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtItem* CreateItem() { return _Create(m_pItem); }
    CSyncMLEmtNoResp* CreateNoResp() { return _Create(m_pNoResp); }
    CSyncMLEmtItem* GetItem() const { return m_pItem.get(); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // CmdID, Data (as parsed text) and Item are read; NoResp, Cred and others are ignored.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtNoResp> m_pNoResp;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtData> m_pData;
    std::unique_ptr<CSyncMLEmtItem> m_pItem;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};

// "Status": the answer to a command or to the header, e.g. "<Status><CmdID>2</CmdID>
// <MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>...<Data>200</Data></Status>".
class SYNCML_API CSyncMLEmtStatus : public CSyncMLEmt {
public:
    CSyncMLEmtStatus() noexcept : CSyncMLEmt("Status") {}
    ~CSyncMLEmtStatus() override;

    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    // Refused when n < 0.
    CSyncMLEmtMsgRef* SetMsgRef(int n) { return _SetNumberSlot(m_pMsgRef, n, 0); }
    // Refused when n < 0; 0 refers to the header.
    CSyncMLEmtCmdRef* SetCmdRef(int n) { return _SetNumberSlot(m_pCmdRef, n, 0); }
    // NULL or empty name: NULL, slot untouched. Otherwise accepted only when it is exactly one
    // of "Add", "Alert", "Atomic", "Copy", "Delete", "Exec", "Get", "Map", "Put", "Replace",
    // "Results", "Search", "Sequence", "Status", "Sync", "SyncHdr".
    CSyncMLEmtCmd* SetCmd(const char* name);
    // NULL or empty text: NULL, slot untouched; otherwise the text is stored.
    CSyncMLEmtTargetRef* SetTargetRef(const char* uri);
    CSyncMLEmtSourceRef* SetSourceRef(const char* uri);
    // p not NULL and n < 1: NULL, slot untouched; p NULL: refused.
    CSyncMLEmtData* SetData(const char* p, int n) { return _SetBytesSlot(m_pData, p, n); }
    // Decimal text of any status code (200, 201, 401, 508, ...).
    CSyncMLEmtData* SetData(int code) { return _SetNumberSlot(m_pData, code, INT_MIN); }
    // atoi of the Data text; 0 without Data or with an empty one.
    int GetDataInt();
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtChal* CreateChal() { return _Create(m_pChal); }
    CSyncMLEmtItem* CreateItem() { return _Create(m_pItem); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // CmdID, MsgRef, CmdRef, Cmd, TargetRef, SourceRef (texts up to their first NUL), Cred,
    // Data (as parsed text) and Item are read; Chal and others are ignored.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtMsgRef> m_pMsgRef;
    std::unique_ptr<CSyncMLEmtCmdRef> m_pCmdRef;
    std::unique_ptr<CSyncMLEmtCmd> m_pCmd;
    std::unique_ptr<CSyncMLEmtTargetRef> m_pTargetRef;
    std::unique_ptr<CSyncMLEmtSourceRef> m_pSourceRef;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtChal> m_pChal;
    std::unique_ptr<CSyncMLEmtData> m_pData;
    std::unique_ptr<CSyncMLEmtItem> m_pItem;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};

// "Results": the answer to a Get (device information, for instance). Its Meta is written
// after TargetRef and SourceRef.
class SYNCML_API CSyncMLEmtResults : public CSyncMLEmt {
public:
    CSyncMLEmtResults() noexcept : CSyncMLEmt("Results") {}
    ~CSyncMLEmtResults() override;

    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    CSyncMLEmtMsgRef* SetMsgRef(int n) { return _SetNumberSlot(m_pMsgRef, n, 0); }
    CSyncMLEmtCmdRef* SetCmdRef(int n) { return _SetNumberSlot(m_pCmdRef, n, 0); }
    CSyncMLEmtTargetRef* SetTargetRef(const char* uri);
    CSyncMLEmtSourceRef* SetSourceRef(const char* uri);
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    CSyncMLEmtItem* CreateItem() { return _Create(m_pItem); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // CmdID, MsgRef, CmdRef, TargetRef, SourceRef, Meta and Item are read.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtMsgRef> m_pMsgRef;
    std::unique_ptr<CSyncMLEmtCmdRef> m_pCmdRef;
    std::unique_ptr<CSyncMLEmtTargetRef> m_pTargetRef;
    std::unique_ptr<CSyncMLEmtSourceRef> m_pSourceRef;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;
    std::unique_ptr<CSyncMLEmtItem> m_pItem;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};

// Common body of Get and Put: CmdID, Meta, Item.
class SYNCML_API CSyncMLEmtGetPut : public CSyncMLEmt {
public:
    ~CSyncMLEmtGetPut() override;

    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    CSyncMLEmtItem* CreateItem() { return _Create(m_pItem); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // CmdID, Meta and Item are read.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;
    std::unique_ptr<CSyncMLEmtItem> m_pItem;

protected:
    explicit CSyncMLEmtGetPut(const char* tag) noexcept : CSyncMLEmt(tag) {}
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;
};

class SYNCML_API CSyncMLEmtGet : public CSyncMLEmtGetPut {
public:
    CSyncMLEmtGet() noexcept : CSyncMLEmtGetPut("Get") {}
};

class SYNCML_API CSyncMLEmtPut : public CSyncMLEmtGetPut {
public:
    CSyncMLEmtPut() noexcept : CSyncMLEmtGetPut("Put") {}
};
