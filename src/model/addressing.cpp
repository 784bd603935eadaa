// The location elements (Target, Source, TargetParent, SourceParent) and Cred.
#include "syncml/emt_addressing.h"

#include <cstring>

#include "model/scanner.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;

// Each argument that is non-null and non-empty is handed to its leaf's AppendValue; a null or
// empty one leaves that leaf as it was, and the result is true either way.
bool CSyncMLEmtLocation::SetLoc(const char* uri, const char* name) {
    if (uri && *uri) m_LocURI.AppendValue(uri, static_cast<int>(std::strlen(uri)));
    if (name && *name) m_LocName.AppendValue(name, static_cast<int>(std::strlen(name)));
    return true;
}

// GetValue also reports a length through n, which both getters drop, so callers get only the
// pointer.
const char* CSyncMLEmtLocation::GetLocURI() {
    int n = 0;
    return m_LocURI.GetValue(n);
}

const char* CSyncMLEmtLocation::GetLocName() {
    int n = 0;
    return m_LocName.GetValue(n);
}

// The location counts as present when either of its two leaves is.
bool CSyncMLEmtLocation::_IsPresent() { return _Present(m_LocURI) || _Present(m_LocName); }

void CSyncMLEmtLocation::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, &m_LocURI);
    _EmitChild(sink, &m_LocName);
}

// Scanning is tolerant: tags other than LocURI and LocName are passed over, and a repeated one
// goes through _AppendParsed on the same leaf again.
void CSyncMLEmtLocation::_ParseContent(std::string_view content) {
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "LocURI") {
            _AppendParsed(m_LocURI, child.content);
        } else if (child.tag == "LocName") {
            _AppendParsed(m_LocName, child.content);
        }
    }
}

// A null string fails before anything is added. An empty one still adds both MetInf entries and
// returns true with Data left alone. When the second AddMetInf fails, the first entry stays.
bool CSyncMLEmtCred::SetBasicAuth(const char* b64) {
    if (!b64) return false;
    if (!m_Meta.AddMetInf("Format", "b64") || !m_Meta.AddMetInf("Type", "syncml:auth-basic")) return false;
    if (*b64) m_Data.AppendValue(b64, static_cast<int>(std::strlen(b64)));
    return true;
}

void CSyncMLEmtCred::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, &m_Meta, true);
    _EmitChild(sink, &m_Data, true);
}

void CSyncMLEmtCred::_ParseContent(std::string_view content) {
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.tag == "Meta") {
            _ParseChild(m_Meta, child.content);
        } else if (child.tag == "Data") {
            _AppendParsed(m_Data, child.content);
        }
    }
}
