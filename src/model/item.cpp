// The Item element.
#include "syncml/emt_item.h"

#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;

CSyncMLEmtItem::~CSyncMLEmtItem() = default;

void CSyncMLEmtItem::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pTarget.get());
    _EmitChild(sink, m_pSource.get());
    _EmitChild(sink, m_pSourceParent.get());
    _EmitChild(sink, m_pTargetParent.get());
    _EmitChild(sink, m_pMeta.get());
    _EmitChild(sink, m_pData.get());
    // MoreData is not a child object but a flag, written as an empty element after Data.
    if (m_bMoreData) sink.Put("<MoreData></MoreData>");
}

void CSyncMLEmtItem::_ParseContent(std::string_view content) {
    m_pTarget.reset();
    m_pMeta.reset();
    m_pSource.reset();
    m_pData.reset();
    m_pSourceParent.reset();
    m_pTargetParent.reset();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        // The element's content is not looked at; its presence alone sets the flag.
        if (child.tag == "MoreData") {
            m_bMoreData = true;
        } else if (child.tag == "Target") {
            // The location and Meta children are parsed by their own classes from their content.
            _ParseChild(_CreateParsed(m_pTarget), child.content);
        } else if (child.tag == "Source") {
            _ParseChild(_CreateParsed(m_pSource), child.content);
        } else if (child.tag == "TargetParent") {
            _ParseChild(_CreateParsed(m_pTargetParent), child.content);
        } else if (child.tag == "SourceParent") {
            _ParseChild(_CreateParsed(m_pSourceParent), child.content);
        } else if (child.tag == "Meta") {
            _ParseChild(_CreateParsed(m_pMeta), child.content);
        } else if (child.tag == "Data") {
            // The record as its text means it: CDATA unwrapped, references decoded.
            _AppendParsed(_CreateParsed(m_pData), child.content);
        }
    }
}
