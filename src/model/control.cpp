// The control and response commands: Alert, Status, Results, Get and Put.
#include "syncml/emt_control.h"

#include <algorithm>
#include <string_view>

#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;
using syncml::model::CString;
using syncml::model::ParseInt;
using syncml::model::ParsedText;

namespace {

// The command names a Status may answer.
constexpr std::string_view kCommandNames[] = {
    "Add",     "Alert",   "Atomic",   "Copy",   "Delete", "Exec", "Get",  "Map",
    "Put",     "Replace", "Results",  "Search", "Sequence", "Status", "Sync", "SyncHdr",
};

// The match is exact and case-sensitive against the 16 names above, so "SyncHdr" passes and
// "synchdr" or " Sync" does not.
bool IsCommandName(std::string_view name) {
    return std::find(std::begin(kCommandNames), std::end(kCommandNames), name) != std::end(kCommandNames);
}

}  // namespace

// --- Alert

CSyncMLEmtAlert::~CSyncMLEmtAlert() = default;

// _EmitChild writes nothing for a child that is null, has no tag or is not present, so absent
// slots simply drop out of this fixed order.
void CSyncMLEmtAlert::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pNoResp.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pData.get());
    _EmitChild(sink, m_pItem.get());
}

void CSyncMLEmtAlert::_ParseContent(std::string_view content) {
    // Every slot is cleared before scanning, so parsing twice leaves nothing from the first
    // content; children with tags not tested below are passed over.
    m_pCmdID.reset();
    m_pNoResp.reset();
    m_pCred.reset();
    m_pData.reset();
    m_pItem.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            // The raw content goes to ParseInt; a second CmdID child replaces the number set by
            // the first.
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "Data") {
            // _AppendParsed decodes the text and adds it plus a zero byte to the leaf's value.
            _AppendParsed(_CreateParsed(m_pData), child.content);
        } else if (child.tag == "Item") {
            _ParseChild(_CreateParsed(m_pItem), child.content);
        }
    }
}

// --- Status

CSyncMLEmtStatus::~CSyncMLEmtStatus() = default;

// A null or empty name returns null before any slot is made; a non-empty name creates the Cmd slot
// first, and only a listed name gets its bytes appended, e.g. "Sync" appends 4 bytes and returns
// the leaf.
CSyncMLEmtCmd* CSyncMLEmtStatus::SetCmd(const char* name) {
    const std::string_view text = CString(name);
    if (text.empty()) return nullptr;
    CSyncMLEmtCmd* leaf = _Create(m_pCmd);
    if (!leaf || !IsCommandName(text)) return nullptr;
    return leaf->AppendValue(text.data(), static_cast<int>(text.size())) ? leaf : nullptr;
}

CSyncMLEmtTargetRef* CSyncMLEmtStatus::SetTargetRef(const char* uri) {
    return _SetTextSlot(m_pTargetRef, CString(uri));
}

CSyncMLEmtSourceRef* CSyncMLEmtStatus::SetSourceRef(const char* uri) {
    return _SetTextSlot(m_pSourceRef, CString(uri));
}

// Returns 0 when there is no Data leaf or its value is empty. GetValue then gives null and leaves
// n at 0. A parsed value carries the zero byte _AppendParsed added, so "200" arrives with n = 4.
int CSyncMLEmtStatus::GetDataInt() {
    int n = 0;
    const char* text = m_pData ? m_pData->GetValue(n) : nullptr;
    return text ? ParseInt({text, static_cast<std::size_t>(n)}) : 0;
}

// Children are written in this fixed order whatever order they were set or parsed in.
void CSyncMLEmtStatus::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pMsgRef.get());
    _EmitChild(sink, m_pCmdRef.get());
    _EmitChild(sink, m_pCmd.get());
    _EmitChild(sink, m_pTargetRef.get());
    _EmitChild(sink, m_pSourceRef.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pChal.get());
    _EmitChild(sink, m_pData.get());
    _EmitChild(sink, m_pItem.get());
}

void CSyncMLEmtStatus::_ParseContent(std::string_view content) {
    m_pCmdID.reset();
    m_pMsgRef.reset();
    m_pCmdRef.reset();
    m_pCmd.reset();
    m_pTargetRef.reset();
    m_pSourceRef.reset();
    m_pCred.reset();
    m_pChal.reset();
    m_pData.reset();
    m_pItem.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    // One buffer serves every ParsedText call; each returned view is used at once, before the next
    // call can reuse it.
    std::string decoded;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "MsgRef") {
            SetMsgRef(ParseInt(child.content));
        } else if (child.tag == "CmdRef") {
            SetCmdRef(ParseInt(child.content));
        } else if (child.tag == "Cmd") {
            const std::string_view name = ParsedText(child.content, decoded);
            // An empty Cmd creates no slot; a non-empty one creates the slot, but a name outside
            // the list leaves it without text.
            if (name.empty()) continue;
            CSyncMLEmtCmd& leaf = _CreateParsed(m_pCmd);
            if (IsCommandName(name)) _AppendText(leaf, name);
        } else if (child.tag == "TargetRef") {
            // The decoded text of the reference is stored through _SetTextSlot, as SetTargetRef
            // does for a caller's string.
            _SetTextSlot(m_pTargetRef, ParsedText(child.content, decoded));
        } else if (child.tag == "SourceRef") {
            _SetTextSlot(m_pSourceRef, ParsedText(child.content, decoded));
        } else if (child.tag == "Cred") {
            _ParseChild(_CreateParsed(m_pCred), child.content);
        } else if (child.tag == "Data") {
            _AppendParsed(_CreateParsed(m_pData), child.content);
        } else if (child.tag == "Item") {
            _ParseChild(_CreateParsed(m_pItem), child.content);
        }
    }
}

// --- Results

CSyncMLEmtResults::~CSyncMLEmtResults() = default;

// Same slot handling as Status::SetTargetRef, for the Results command.
CSyncMLEmtTargetRef* CSyncMLEmtResults::SetTargetRef(const char* uri) {
    return _SetTextSlot(m_pTargetRef, CString(uri));
}

CSyncMLEmtSourceRef* CSyncMLEmtResults::SetSourceRef(const char* uri) {
    return _SetTextSlot(m_pSourceRef, CString(uri));
}

void CSyncMLEmtResults::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pMsgRef.get());
    _EmitChild(sink, m_pCmdRef.get());
    _EmitChild(sink, m_pTargetRef.get());
    _EmitChild(sink, m_pSourceRef.get());
    _EmitChild(sink, m_pMeta.get());
    _EmitChild(sink, m_pItem.get());
}

// Clearing first keeps a re-parse from mixing old and new children; the numbers and references are
// read as in Status.
void CSyncMLEmtResults::_ParseContent(std::string_view content) {
    m_pCmdID.reset();
    m_pMsgRef.reset();
    m_pCmdRef.reset();
    m_pTargetRef.reset();
    m_pSourceRef.reset();
    m_pMeta.reset();
    m_pItem.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    std::string decoded;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "MsgRef") {
            SetMsgRef(ParseInt(child.content));
        } else if (child.tag == "CmdRef") {
            SetCmdRef(ParseInt(child.content));
        } else if (child.tag == "TargetRef") {
            _SetTextSlot(m_pTargetRef, ParsedText(child.content, decoded));
        } else if (child.tag == "SourceRef") {
            _SetTextSlot(m_pSourceRef, ParsedText(child.content, decoded));
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "Item") {
            _ParseChild(_CreateParsed(m_pItem), child.content);
        }
    }
}

// --- Get and Put

CSyncMLEmtGetPut::~CSyncMLEmtGetPut() = default;

// Get and Put share this class and write the same three children, CmdID, Meta and Item.
void CSyncMLEmtGetPut::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pMeta.get());
    _EmitChild(sink, m_pItem.get());
}

// Only CmdID, Meta and Item children are read; others pass unread.
void CSyncMLEmtGetPut::_ParseContent(std::string_view content) {
    m_pCmdID.reset();
    m_pMeta.reset();
    m_pItem.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "Item") {
            _ParseChild(_CreateParsed(m_pItem), child.content);
        }
    }
}
