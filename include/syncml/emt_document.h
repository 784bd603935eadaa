// One SyncML message: the document root SyncML, its header SyncHdr and its body SyncBody.
#pragma once

#include <memory>
#include <vector>

#include "syncml/emt_addressing.h"
#include "syncml/emt_base.h"
#include "syncml/emt_changes.h"
#include "syncml/emt_control.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_map.h"
#include "syncml/emt_meta.h"

// "SyncHdr". Generated in the order VerDTD, VerProto, SessionID, MsgID, Target, Source,
// RespURI, NoResp, Cred, Meta (each when present). Always generated.
class SYNCML_API CSyncMLEmtSyncHdr : public CSyncMLEmt {
public:
    CSyncMLEmtSyncHdr() noexcept : CSyncMLEmt("SyncHdr") {}
    ~CSyncMLEmtSyncHdr() override;

    // NULL or empty text: NULL, slot untouched; otherwise a new leaf holds the text.
    CSyncMLEmtVerDTD* SetVerDTD(const char* text);
    CSyncMLEmtVerProto* SetVerProto(const char* text);
    CSyncMLEmtSessionID* SetSessionID(const char* text);
    // Decimal text of n; refused (NULL, empty leaf left) when n < 0.
    CSyncMLEmtMsgID* SetMsgID(int n) { return _SetNumberSlot(m_pMsgID, n, 0); }
    // Each destroys the child in its slot and returns a new empty one (NULL when memory runs
    // out). An empty RespURI or NoResp is not generated.
    CSyncMLEmtTarget* CreateTarget() { return _Create(m_pTarget); }
    CSyncMLEmtSource* CreateSource() { return _Create(m_pSource); }
    CSyncMLEmtRespURI* CreateRespURI() { return _Create(m_pRespURI); }
    CSyncMLEmtNoResp* CreateNoResp() { return _Create(m_pNoResp); }
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }

    // The child's text (NUL-terminated), NULL when the child is absent or empty.
    const char* GetVerDTD() { return _Text(m_pVerDTD.get()); }
    const char* GetVerProto() { return _Text(m_pVerProto.get()); }
    const char* GetSessionID() { return _Text(m_pSessionID.get()); }
    const char* GetMsgID() { return _Text(m_pMsgID.get()); }
    // The child objects, NULL when absent.
    CSyncMLEmtTarget* GetTarget() const { return m_pTarget.get(); }
    CSyncMLEmtSource* GetSource() const { return m_pSource.get(); }
    CSyncMLEmtCred* GetCred() const { return m_pCred.get(); }
    CSyncMLEmtMeta* GetMeta() const { return m_pMeta.get(); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Destroys all ten children and rebuilds them from buf[0..len): VerDTD, VerProto and
    // SessionID through their setters (text up to the first NUL), MsgID read with atoi,
    // Target, Source, Cred and Meta parsed; RespURI, NoResp and others ignored. False only
    // when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtVerDTD> m_pVerDTD;
    std::unique_ptr<CSyncMLEmtVerProto> m_pVerProto;
    std::unique_ptr<CSyncMLEmtSessionID> m_pSessionID;
    std::unique_ptr<CSyncMLEmtMsgID> m_pMsgID;
    std::unique_ptr<CSyncMLEmtTarget> m_pTarget;
    std::unique_ptr<CSyncMLEmtSource> m_pSource;
    std::unique_ptr<CSyncMLEmtRespURI> m_pRespURI;
    std::unique_ptr<CSyncMLEmtNoResp> m_pNoResp;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    static const char* _Text(CSyncMLEmt* leaf);
};

// "SyncBody": the commands of one message in document order, then "<Final></Final>" when
// m_bFinal is set. Always generated.
class SYNCML_API CSyncMLEmtSyncBody : public CSyncMLEmt {
public:
    CSyncMLEmtSyncBody() noexcept : CSyncMLEmt("SyncBody") {}
    ~CSyncMLEmtSyncBody() override;

    // Create an empty command, append it to its type's list and to the command list and
    // return it (NULL, nothing appended, when memory runs out). The body owns it.
    CSyncMLEmtAlert* AddAlert();
    CSyncMLEmtStatus* AddStatus();
    CSyncMLEmtGet* AddGet();
    CSyncMLEmtResults* AddResults();
    CSyncMLEmtSync* AddSync();
    CSyncMLEmtMap* AddMap();
    CSyncMLEmtPut* AddPut();

    // The first Alert, NULL when there is none.
    CSyncMLEmtAlert* GetFirstAlert() const { return m_lstAlert.empty() ? nullptr : m_lstAlert.front(); }
    // The i-th command in document order, NULL out of range; tell the type by m_pTag.
    CSyncMLEmt* GetCmd(int i) const;
    int GetCmdCount() const { return static_cast<int>(m_lstCmd.size()); }
    // Destroys every command. The two flags are not touched.
    void Clear();

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Clear(), then rebuilds the commands from buf[0..len): Alert, Status, Get, Results, Sync,
    // Map and Put are parsed; "Final" (also "<Final/>", which ends the scan) sets m_bFinal; an
    // Alert whose Data reads 222 with atoi sets m_bNextMsgAlert; anything else (Add, Replace,
    // Delete, Copy, Atomic, Sequence, Exec, Search directly in the body) is ignored. The flags
    // are only ever set here, never cleared. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    // Final: this message ends the sender's package.
    bool m_bFinal = false;
    // Set by Parse when the peer asks for the next message (Alert 222).
    bool m_bNextMsgAlert = false;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    std::vector<std::unique_ptr<CSyncMLEmt>> m_lstCmd;  // owns, in document order
    std::vector<CSyncMLEmtAlert*> m_lstAlert;
    std::vector<CSyncMLEmtStatus*> m_lstStatus;
    std::vector<CSyncMLEmtGet*> m_lstGet;
    std::vector<CSyncMLEmtResults*> m_lstResults;
    std::vector<CSyncMLEmtSync*> m_lstSync;
    std::vector<CSyncMLEmtMap*> m_lstMap;
    std::vector<CSyncMLEmtPut*> m_lstPut;
};

// "SyncML": the document root, constructed by an agent for each message it sends or receives.
// The only element that parses and produces a complete message, with the declaration lines and
// the namespace attribute of its start tag:
//   declarations "<SyncML xmlns=\"" namespace "\">" header body "</SyncML>"
// with no line breaks or indentation anywhere.
class SYNCML_API CSyncMLEmtSyncML : public CSyncMLEmt {
public:
    CSyncMLEmtSyncML() noexcept : CSyncMLEmt("SyncML") {}
    ~CSyncMLEmtSyncML() override;

    // Destroy the existing header (body), store a new empty one and return it (NULL when
    // memory runs out).
    CSyncMLEmtSyncHdr* CreateSyncHdr() { return _Create(m_pSyncHdr); }
    CSyncMLEmtSyncBody* CreateSyncBody() { return _Create(m_pSyncBody); }
    CSyncMLEmtSyncHdr* GetSyncHdr() const { return m_pSyncHdr.get(); }
    CSyncMLEmtSyncBody* GetSyncBody() const { return m_pSyncBody.get(); }

    // The xmlns value of the start tag (agents set "syncml:SYNCML1.1"). False for NULL or
    // empty text.
    bool SetNamespace(const char* ns);
    // Appends a copy of a line written before the start tag, e.g. "<?xml version=\"1.0\"?>"
    // (NULL or empty lines are ignored). Returns the number of declarations.
    int AddDeclaration(const char* line);

    // Parses a whole message. The start tags "<SyncML xmlns=\"syncml:SYNCML1.1\">" and
    // "<SyncML xmlns=\"syncml:SYNCML1.2\">" are read as "<SyncML>" (no other form is: other
    // quotes, spacing or values leave the tag unrecognised). The text between "<SyncML>" and
    // "</SyncML>" (the whole text when either is missing) is scanned for "SyncHdr" and
    // "SyncBody"; a later one replaces an earlier one. Header, body, namespace and declarations
    // are replaced. False only for NULL buf, len < 1 or when memory runs out; callers test
    // the header and body pointers.
    bool Parse(const unsigned char* buf, int len);

    const char* GetValue(int& nLen) override { return MakeXML(nLen); }
    // The whole message text, nLen = length + 1; NULL when memory runs out. Owned by the root
    // until its next MakeXML, Parse or destruction.
    const char* MakeXML(int& nLen) override;

    std::unique_ptr<CSyncMLEmtSyncHdr> m_pSyncHdr;
    std::unique_ptr<CSyncMLEmtSyncBody> m_pSyncBody;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    CxString m_strNamespace;  // empty: no xmlns attribute
    std::vector<CxString> m_lstDeclaration;
};
