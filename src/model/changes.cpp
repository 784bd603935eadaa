// The data-change commands Add, Replace and Delete, and the Sync command.
#include "syncml/emt_changes.h"

#include "model/lists.h"
#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;
using syncml::model::ParseInt;
using syncml::model::Require;

CSyncMLEmtChange::~CSyncMLEmtChange() = default;

// Items are kept in the order added, and GetItem indexes that same list.
CSyncMLEmtItem* CSyncMLEmtChange::AddItem() { return syncml::model::AppendNew(m_lstItem); }

CSyncMLEmtItem* CSyncMLEmtChange::GetItem(int i) const { return syncml::model::At(m_lstItem, i); }

// Children are written in a fixed order (CmdID, NoResp, Cred, Meta, then each Item), whatever
// order they were parsed in.
void CSyncMLEmtChange::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pNoResp.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pMeta.get());
    for (const auto& item : m_lstItem) _EmitChild(sink, item.get());
}

// Every slot and the item list are reset first, so an element parsed again keeps nothing from
// before.
void CSyncMLEmtChange::_ParseContent(std::string_view content) {
    m_pCmdID.reset();
    m_pNoResp.reset();
    m_pCred.reset();
    m_pMeta.reset();
    m_lstItem.clear();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "Cred") {
            _ParseChild(_CreateParsed(m_pCred), child.content);
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "Item") {
            // Each Item tag appends a new item, so repeated items are all kept, in document order.
            m_lstItem.push_back(std::make_unique<CSyncMLEmtItem>());
            _ParseChild(*m_lstItem.back(), child.content);
        }
    }
}

CSyncMLEmtSync::~CSyncMLEmtSync() = default;

// The leaf is built by _SetNumberSlot into a local pointer and then moved into m_pNumberOfChanges,
// replacing any earlier leaf; the returned pointer stays valid because the move hands over the
// same object.
CSyncMLEmt* CSyncMLEmtSync::SetNumberOfChanges(int n) {
    std::unique_ptr<CSyncMLEmtNumberOfChanges> leaf;
    CSyncMLEmtNumberOfChanges* result = _SetNumberSlot(leaf, n, 0);
    m_pNumberOfChanges = std::move(leaf);
    return result;
}

// This stores into the same slot as SetNumberOfChanges, so only one of the two leaves exists at a
// time: whichever was set last.
CSyncMLEmt* CSyncMLEmtSync::SetNumberOfChanged(int n) {
    std::unique_ptr<CSyncMLEmtNumberOfChanged> leaf;
    CSyncMLEmtNumberOfChanged* result = _SetNumberSlot(leaf, n, 0);
    m_pNumberOfChanges = std::move(leaf);
    return result;
}

// As in SyncBody, each command goes into its typed list and into m_lstCmd in the order added.
CSyncMLEmtAdd* CSyncMLEmtSync::AddAdd() { return syncml::model::AppendTyped(m_lstCmd, m_lstAdd); }
CSyncMLEmtDelete* CSyncMLEmtSync::AddDelete() { return syncml::model::AppendTyped(m_lstCmd, m_lstDelete); }
CSyncMLEmtReplace* CSyncMLEmtSync::AddReplace() { return syncml::model::AppendTyped(m_lstCmd, m_lstReplace); }

CSyncMLEmt* CSyncMLEmtSync::GetCmd(int i) const { return syncml::model::At(m_lstCmd, i); }

void CSyncMLEmtSync::_Clear() {
    m_lstAdd.clear();
    m_lstDelete.clear();
    m_lstReplace.clear();
    m_lstCmd.clear();
}

// Commands are written from the typed lists, not from m_lstCmd: every Add, then every Delete, then
// every Replace. A Replace added before an Add is still written after it, though GetCmd returns it
// first.
void CSyncMLEmtSync::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pNoResp.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pTarget.get());
    _EmitChild(sink, m_pSource.get());
    _EmitChild(sink, m_pMeta.get());
    _EmitChild(sink, m_pNumberOfChanges.get());
    for (CSyncMLEmtAdd* add : m_lstAdd) _EmitChild(sink, add);
    for (CSyncMLEmtDelete* del : m_lstDelete) _EmitChild(sink, del);
    for (CSyncMLEmtReplace* replace : m_lstReplace) _EmitChild(sink, replace);
}

// All slots and command lists are cleared before scanning, so nothing of an earlier parse
// survives.
void CSyncMLEmtSync::_ParseContent(std::string_view content) {
    m_pCmdID.reset();
    m_pNoResp.reset();
    m_pCred.reset();
    m_pTarget.reset();
    m_pSource.reset();
    m_pMeta.reset();
    m_pNumberOfChanges.reset();
    _Clear();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            SetCmdID(ParseInt(child.content));
        } else if (child.tag == "Cred") {
            _ParseChild(_CreateParsed(m_pCred), child.content);
        } else if (child.tag == "Target") {
            _ParseChild(_CreateParsed(m_pTarget), child.content);
        } else if (child.tag == "Source") {
            _ParseChild(_CreateParsed(m_pSource), child.content);
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "NumberOfChanged") {
            SetNumberOfChanged(ParseInt(child.content));
        } else if (child.tag == "NumberOfChanges") {
            SetNumberOfChanges(ParseInt(child.content));
        } else if (child.tag == "Add") {
            _ParseChild(Require(AddAdd()), child.content);
        } else if (child.tag == "Delete") {
            _ParseChild(Require(AddDelete()), child.content);
        } else if (child.tag == "Replace") {
            _ParseChild(Require(AddReplace()), child.content);
        }
    }
}
