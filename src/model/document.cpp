// The document root SyncML: parsing a whole message and producing its complete text.
#include "syncml/emt_document.h"

#include "model/scanner.h"

using syncml::model::ChildElement;
using syncml::model::ChildScanner;
using syncml::model::ScanMode;
using syncml::model::Find;

namespace {

constexpr std::string_view kRootOpen = "<SyncML";
constexpr std::string_view kRootClose = "</SyncML";

// The root's start tag: the first "<SyncML" followed by white space, '/' or '>', up to the
// '>' that ends it outside quoted attribute values. Its namespace (any version, either
// quoting) and a declaration or DOCTYPE before it do not matter. [begin, end) holds it.
bool FindRootStart(std::string_view text, std::size_t& begin, std::size_t& end) {
    for (std::size_t at = Find(text, kRootOpen); at != std::string_view::npos; at = Find(text, kRootOpen, at + 1)) {
        const std::size_t next = at + kRootOpen.size();
        if (next >= text.size()) return false;
        const char c = text[next];
        if (c != '>' && c != '/' && !syncml::model::IsXmlSpace(c)) continue;
        const std::size_t gt = syncml::model::TagEnd(text, next);
        if (gt == std::string_view::npos) return false;
        begin = at;
        end = gt + 1;
        return true;
    }
    return false;
}

// The start of the root's end tag: the last "</SyncML" at or after from that white space and
// '>' follow (the data of an item may quote the tag, the root's own comes last), or npos.
std::size_t FindRootEnd(std::string_view text, std::size_t from) {
    for (std::size_t at = text.rfind(kRootClose); at != std::string_view::npos && at >= from;
         at = at == 0 ? std::string_view::npos : text.rfind(kRootClose, at - 1)) {
        std::size_t i = at + kRootClose.size();
        while (i < text.size() && syncml::model::IsXmlSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '>') return at;
    }
    return std::string_view::npos;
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
        const std::string_view text(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
        // The content of the root; without a complete root the whole text is scanned.
        std::string_view inner = text;
        std::size_t begin = 0, end = 0;
        if (FindRootStart(text, begin, end)) {
            const std::size_t close = FindRootEnd(text, end);
            if (close != std::string_view::npos) inner = text.substr(end, close - end);
        }
        CxString value;
        value.reserve(inner.size() + 1);
        value.append(inner).push_back('\0');
        m_strValue.swap(value);
        m_strXML.clear();
        m_strXML.shrink_to_fit();
        m_pSyncHdr.reset();
        m_pSyncBody.reset();
        m_strNamespace.clear();
        m_lstDeclaration.clear();
        _ParseContent(m_strValue);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CSyncMLEmtSyncML::_ParseContent(std::string_view content) {
    ChildScanner scanner(content, ScanMode::kTolerant);
    ChildElement child;
    while (scanner.Next(child)) {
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
