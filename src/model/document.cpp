// The document root SyncML: parsing a whole message and producing its complete text.
#include "syncml/emt_document.h"

#include "model/scanner.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::Find;

namespace {

// Start tags read as a plain "<SyncML>"; no other spelling is recognised.
constexpr std::string_view kRootStart = "<SyncML>";
constexpr std::string_view kRootStartVersions[] = {
    "<SyncML xmlns=\"syncml:SYNCML1.1\">",
    "<SyncML xmlns=\"syncml:SYNCML1.2\">",
};

// Replaces every occurrence of find in text by repl, left to right.
void ReplaceIn(CxString& text, std::string_view find, std::string_view repl) {
    std::size_t hit = Find(text, find);
    if (hit == std::string_view::npos) return;
    CxString out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (; hit != std::string_view::npos; hit = Find(text, find, pos)) {
        out.append(text, pos, hit - pos).append(repl);
        pos = hit + find.size();
    }
    out.append(text, pos);
    text.swap(out);
}

}  // namespace

CSyncMLEmtSyncML::~CSyncMLEmtSyncML() = default;

bool CSyncMLEmtSyncML::SetNamespace(const char* ns) {
    if (!ns || !*ns) return false;
    try {
        m_strNamespace.assign(ns);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int CSyncMLEmtSyncML::AddDeclaration(const char* line) {
    if (line && *line) {
        try {
            m_lstDeclaration.emplace_back(line);
        } catch (const std::bad_alloc&) {
            // The line is not added; the count says so.
        }
    }
    return static_cast<int>(m_lstDeclaration.size());
}

bool CSyncMLEmtSyncML::Parse(const unsigned char* buf, int len) {
    if (!buf || len < 1) return false;
    try {
        std::string_view text(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
        // The text is copied only when a start tag needs normalising.
        CxString normalised;
        bool copied = false;
        for (std::string_view form : kRootStartVersions) {
            if (Find(copied ? std::string_view(normalised) : text, form) == std::string_view::npos) continue;
            if (!copied) normalised.assign(text);
            copied = true;
            ReplaceIn(normalised, form, kRootStart);
        }
        if (copied) text = normalised;

        m_strValue.clear();
        m_strXML.clear();
        m_strXML.shrink_to_fit();
        if (!ParseEmt(text.data(), static_cast<int>(text.size()))) return false;
        m_pSyncHdr.reset();
        m_pSyncBody.reset();
        m_strNamespace.clear();
        m_lstDeclaration.clear();
        CxString().swap(normalised);
        _ParseContent(m_strValue);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CSyncMLEmtSyncML::_ParseContent(std::string_view content) {
    ChildScanner scanner(content);
    ChildElement child;
    while (scanner.Next(child)) {
        if (child.selfClosing) continue;
        if (child.tag == "SyncHdr") {
            _ParseChild(_CreateParsed(m_pSyncHdr), child.content);
        } else if (child.tag == "SyncBody") {
            _ParseChild(_CreateParsed(m_pSyncBody), child.content);
        }
    }
}

void CSyncMLEmtSyncML::_EmitContent(SSyncMLXMLSink& sink) {
    _EmitChild(sink, m_pSyncHdr.get());
    _EmitChild(sink, m_pSyncBody.get());
}

const char* CSyncMLEmtSyncML::MakeXML(int& nLen) {
    if (!m_pTag) return nullptr;
    // The text parsed last is no longer needed once the tree is generated.
    CxString().swap(m_strValue);
    try {
        auto emit = [this](SSyncMLXMLSink& sink) {
            for (const CxString& line : m_lstDeclaration) sink.Put(line);
            sink.Put("<");
            sink.Put(m_pTag);
            if (!m_strNamespace.empty()) {
                sink.Put(" xmlns=\"");
                sink.Put(m_strNamespace);
                sink.Put("\"");
            }
            sink.Put(">");
            _EmitContent(sink);
            sink.Put("</");
            sink.Put(m_pTag);
            sink.Put(">");
        };
        SSyncMLXMLSink counter;
        emit(counter);
        m_strXML.clear();
        m_strXML.reserve(counter.size);
        SSyncMLXMLSink writer{&m_strXML};
        emit(writer);
        nLen = static_cast<int>(m_strXML.size()) + 1;
        return m_strXML.c_str();
    } catch (const std::bad_alloc&) {
        CxString().swap(m_strXML);
        return nullptr;
    }
}
