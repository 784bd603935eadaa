// The message header SyncHdr.
#include "syncml/emt_document.h"

#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;
using syncml::model::CString;
using syncml::model::ParsedText;

CSyncMLEmtSyncHdr::~CSyncMLEmtSyncHdr() = default;

// The VerDTD, VerProto and SessionID setters all go through _SetTextSlot with the caller's text
// seen as a view.
CSyncMLEmtVerDTD* CSyncMLEmtSyncHdr::SetVerDTD(const char* text) { return _SetTextSlot(m_pVerDTD, CString(text)); }

CSyncMLEmtVerProto* CSyncMLEmtSyncHdr::SetVerProto(const char* text) {
    return _SetTextSlot(m_pVerProto, CString(text));
}

CSyncMLEmtSessionID* CSyncMLEmtSyncHdr::SetSessionID(const char* text) {
    return _SetTextSlot(m_pSessionID, CString(text));
}

// Null for an absent leaf or one with an empty value; the length GetValue reports is discarded.
const char* CSyncMLEmtSyncHdr::_Text(CSyncMLEmt* leaf) {
    int n = 0;
    return leaf ? leaf->GetValue(n) : nullptr;
}

// Children are written in this order: versions, session and message ids, addressing, then NoResp,
// Cred and Meta.
void CSyncMLEmtSyncHdr::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pVerDTD.get());
    _EmitChild(sink, m_pVerProto.get());
    _EmitChild(sink, m_pSessionID.get());
    _EmitChild(sink, m_pMsgID.get());
    _EmitChild(sink, m_pTarget.get());
    _EmitChild(sink, m_pSource.get());
    _EmitChild(sink, m_pRespURI.get());
    _EmitChild(sink, m_pNoResp.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pMeta.get());
}

void CSyncMLEmtSyncHdr::_ParseContent(std::string_view content) {
    // Every slot is cleared first, so a header parsed twice keeps nothing from the first text.
    m_pVerDTD.reset();
    m_pVerProto.reset();
    m_pSessionID.reset();
    m_pMsgID.reset();
    m_pTarget.reset();
    m_pSource.reset();
    m_pRespURI.reset();
    m_pNoResp.reset();
    m_pCred.reset();
    m_pMeta.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    // The decoded buffer is reused, so each view from ParsedText is stored before the next child
    // is read.
    std::string decoded;
    while (scanner.Next(child)) {
        if (child.tag == "VerDTD") {
            _SetTextSlot(m_pVerDTD, ParsedText(child.content, decoded));
        } else if (child.tag == "VerProto") {
            _SetTextSlot(m_pVerProto, ParsedText(child.content, decoded));
        } else if (child.tag == "SessionID") {
            _SetTextSlot(m_pSessionID, ParsedText(child.content, decoded));
        } else if (child.tag == "MsgID") {
            // MsgID is kept as a number, so leading zeros or surrounding blanks in the text are
            // not kept.
            SetMsgID(syncml::model::ParseInt(child.content));
        } else if (child.tag == "Target") {
            // Target, Source, Cred and Meta are parsed as elements of their own from their
            // content.
            _ParseChild(_CreateParsed(m_pTarget), child.content);
        } else if (child.tag == "Source") {
            _ParseChild(_CreateParsed(m_pSource), child.content);
        } else if (child.tag == "Cred") {
            _ParseChild(_CreateParsed(m_pCred), child.content);
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        }
    }
}
