// The Meta element and its metinf entries.
#include "syncml/emt_meta.h"

#include <cstring>

#include "model/scanner.h"
#include "model/text.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::LocalName;
using syncml::model::ScanMode;
using syncml::model::CString;

namespace {

// The leading space separates the attribute from the entry name when an entry is emitted.
constexpr std::string_view kMetInfAttribute = " xmlns=\"syncml:metinf\"";
constexpr std::string_view kMetInfNamespace = "syncml:metinf";

// Case is folded for ASCII letters only, so "SYNCML:METINF" matches kMetInfNamespace.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// True when the attributes of a meta entry put it in the metinf namespace or in none: a phone
// often leaves the namespace out, or quotes it with '. Only a default namespace that names
// another language keeps the entry out.
bool InMetInf(std::string_view attributes) {
    // Each "xmlns" is tried in turn. One preceded by a non-space byte (as in "axmlns") is part of
    // another name and is skipped. The first default declaration decides the result; for example,
    // " xmlns='syncml:metinf'" gives true. An unquoted value or a missing closing quote gives
    // false.
    for (std::size_t at = attributes.find("xmlns"); at != std::string_view::npos;
         at = attributes.find("xmlns", at + 5)) {
        std::size_t i = at + 5;
        if (at > 0 && !syncml::model::IsXmlSpace(attributes[at - 1])) continue;
        while (i < attributes.size() && syncml::model::IsXmlSpace(attributes[i])) ++i;
        if (i >= attributes.size() || attributes[i] != '=') continue;  // "xmlns:prefix" binds a prefix
        ++i;
        while (i < attributes.size() && syncml::model::IsXmlSpace(attributes[i])) ++i;
        if (i >= attributes.size() || (attributes[i] != '"' && attributes[i] != '\'')) return false;
        const std::size_t close = attributes.find(attributes[i], i + 1);
        if (close == std::string_view::npos) return false;
        return EqualsNoCase(attributes.substr(i + 1, close - i - 1), kMetInfNamespace);
    }
    // When no default namespace is declared, the entry counts as metinf.
    return true;
}

}  // namespace

CSyncMLEmtMetInf::~CSyncMLEmtMetInf() = default;

// Both copies are built before anything is swapped in, so a bad_alloc leaves the old name and
// value intact. Clearing m_strXML drops the cached XML of the old value.
bool CSyncMLEmtMetInf::Set(const char* name, const char* value) {
    if (!name || !value) return false;
    try {
        CxString newName(name);
        CxString newValue(value);
        m_strName.swap(newName);
        m_strValue.swap(newValue);
        m_strXML.clear();
        m_bSet = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The XML form of the entry is returned here, not the raw value, and nLen counts its NUL.
const char* CSyncMLEmtMetInf::GetValue(int& nLen) { return m_bSet ? MakeXML(nLen) : nullptr; }

void CSyncMLEmtMetInf::_Emit(SSyncMLXMLSink& sink) const {
    sink.Put("<");
    sink.Put(m_strName);
    sink.Put(kMetInfAttribute);
    sink.Put(">");
    sink.Put(m_strValue);
    sink.Put("</");
    sink.Put(m_strName);
    sink.Put(">");
}

const char* CSyncMLEmtMetInf::MakeXML(int& nLen) {
    // An unset entry or an empty value gives null, just as _EmitContent skips such entries.
    if (!m_bSet || m_strValue.empty()) return nullptr;
    try {
        m_strXML.clear();
        SSyncMLXMLSink writer{&m_strXML};
        _Emit(writer);
        // The length includes the terminating NUL. For example, name "Type" and value "x" give
        // <Type xmlns="syncml:metinf">x</Type>, which is 36 bytes, so nLen is 37.
        nLen = static_cast<int>(m_strXML.size()) + 1;
        return m_strXML.c_str();
    } catch (const std::bad_alloc&) {
        m_strXML.clear();
        return nullptr;
    }
}

CSyncMLEmtMeta::~CSyncMLEmtMeta() = default;

bool CSyncMLEmtMeta::AddMetInf(const char* name, const char* value) {
    if (!name || !value) return false;
    try {
        auto entry = std::make_unique<CSyncMLEmtMetInf>();
        // When Set fails, the new entry is discarded and the list stays as it was.
        if (!entry->Set(name, value)) return false;
        m_lstMetInf.push_back(std::move(entry));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const char* CSyncMLEmtMeta::GetMetInf(const char* name) const {
    if (!name) return nullptr;
    for (const auto& entry : m_lstMetInf) {
        // Names are compared exactly, including case, and the first set entry wins. The pointer
        // refers to that entry's own string.
        if (entry->m_bSet && entry->m_strName == name) return entry->m_strValue.c_str();
    }
    return nullptr;
}

CSyncMLEmtMetInf* CSyncMLEmtMeta::GetMetInfAt(int i) const {
    // Negative and too-large indexes both give null.
    if (i < 0 || i >= GetMetInfCount()) return nullptr;
    return m_lstMetInf[static_cast<std::size_t>(i)].get();
}

const char* CSyncMLEmtMeta::GetMetInfSub(const char* name, const char* sub) {
    const char* text = GetMetInf(name);
    if (!text || !*text || !sub) return nullptr;
    // The entry's value is read as XML, and the first child whose name without its prefix equals
    // sub is taken. For example, "mi:Type" matches "Type".
    ChildScanner scanner(text, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        if (LocalName(child.tag) != sub) continue;
        try {
            // The content is copied into m_strXML, so each call overwrites the text returned by
            // the previous one.
            m_strXML.assign(child.content);
            return m_strXML.c_str();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return nullptr;
}

void CSyncMLEmtMeta::_EmitContent(SSyncMLXMLSink& sink) {
    for (const auto& entry : m_lstMetInf) {
        if (entry->m_bSet && !entry->m_strValue.empty()) entry->_Emit(sink);
    }
}

void CSyncMLEmtMeta::_ParseContent(std::string_view content) {
    // Entries from an earlier parse are dropped before scanning.
    m_lstMetInf.clear();
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
        // A child whose default namespace names something other than metinf is left out.
        if (!InMetInf(child.attributes)) continue;
        auto entry = std::make_unique<CSyncMLEmtMetInf>();
        // The prefix is stripped from the name, and the value is cut at its first NUL byte.
        entry->m_strName.assign(LocalName(child.tag));
        entry->m_strValue.assign(syncml::model::UpToNul(child.content));
        entry->m_bSet = true;
        m_lstMetInf.push_back(std::move(entry));
    }
}
