// The Map command and its MapItems.
#include "syncml/emt_map.h"

#include "model/lists.h"
#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;

CSyncMLEmtMapItem::~CSyncMLEmtMapItem() = default;

void CSyncMLEmtMapItem::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pTarget.get());
    _EmitChild(sink, m_pSource.get());
}

// Tags other than Target and Source are passed over. A second Target or Source is parsed again
// into the same member through _CreateParsed.
void CSyncMLEmtMapItem::_ParseContent(std::string_view content) {
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "Target") {
            _ParseChild(_CreateParsed(m_pTarget), child.content);
        } else if (child.tag == "Source") {
            _ParseChild(_CreateParsed(m_pSource), child.content);
        }
    }
}

CSyncMLEmtMap::~CSyncMLEmtMap() = default;

// A null return means memory ran out, and the list is then unchanged.
CSyncMLEmtMapItem* CSyncMLEmtMap::AddMapItem() { return syncml::model::AppendNew(m_lstMapItem); }

// Any index outside the list, negative ones included, gives null instead of failing.
CSyncMLEmtMapItem* CSyncMLEmtMap::GetMapItem(int i) const { return syncml::model::At(m_lstMapItem, i); }

// Children are written in a fixed order, whatever order they were parsed in: CmdID, Target,
// Source, every MapItem in list order, then Cred and Meta.
void CSyncMLEmtMap::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pCmdID.get());
    _EmitChild(sink, m_pTarget.get());
    _EmitChild(sink, m_pSource.get());
    for (const auto& mapItem : m_lstMapItem) _EmitChild(sink, mapItem.get());
    _EmitChild(sink, m_pCred.get());
    _EmitChild(sink, m_pMeta.get());
}

void CSyncMLEmtMap::_ParseContent(std::string_view content) {
    // Every child is dropped first, so reparsing the same object never keeps children from an
    // earlier message.
    m_pCmdID.reset();
    m_pTarget.reset();
    m_pSource.reset();
    m_pCred.reset();
    m_pMeta.reset();
    m_lstMapItem.clear();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "CmdID") {
            // ParseInt skips leading white space and clamps to the int range. A CmdID without
            // leading digits therefore becomes 0.
            SetCmdID(syncml::model::ParseInt(child.content));
        } else if (child.tag == "Target") {
            _ParseChild(_CreateParsed(m_pTarget), child.content);
        } else if (child.tag == "Source") {
            _ParseChild(_CreateParsed(m_pSource), child.content);
        } else if (child.tag == "Cred") {
            _ParseChild(_CreateParsed(m_pCred), child.content);
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "MapItem") {
            // Require turns a null from AddMapItem (out of memory) into bad_alloc, which ends the
            // parse. Each MapItem element appends one item, in document order.
            _ParseChild(syncml::model::Require(AddMapItem()), child.content);
        }
    }
}
