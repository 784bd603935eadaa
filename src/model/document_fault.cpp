// Finding the first structural fault of a message.
#include "model/document_fault.h"

#include "model/scanner.h"
#include "model/text_value.h"

namespace syncml::model {
namespace {

// Elements nested deeper than this are not looked into (a SyncML message has
// some ten levels; the tolerant scanner bounds nothing by itself).
constexpr int kMaxDepth = 64;

// The children of content, recursively: the first element that is not closed,
// as an offset into the whole text (base is content's offset in it).
Error FirstUnclosed(std::string_view text, std::string_view content, int depth) {
    if (depth > kMaxDepth) return {};
    ChildScanner scan(content, ScanMode::kTolerant);
    ChildElement child;
    bool leaf = true;
    while (scan.Next(child)) {
        leaf = false;
        if (child.selfClosing) continue;
        if (Error inner = FirstUnclosed(text, child.content, depth + 1); !inner.ok()) return inner;
    }
    const std::size_t base = static_cast<std::size_t>(content.data() - text.data());
    if (Error fault = scan.Fault(); !fault.ok()) {
        fault.offset += base;
        return fault;
    }
    const std::size_t lt = content.find('<', scan.Position());
    if (lt == std::string_view::npos) {
        // A leaf's text: a reference that names no character makes it no text.
        Error fault = leaf ? TextFault(content) : Error();
        if (!fault.ok()) fault.offset += base;
        return fault;
    }
    const std::size_t at = base + lt;
    std::string_view rest = content.substr(lt);
    std::size_t nameEnd = 1;
    while (nameEnd < rest.size() && nameEnd < 40 && !IsXmlSpace(rest[nameEnd]) && rest[nameEnd] != '>' && rest[nameEnd] != '/')
        ++nameEnd;
    return Error(ErrorCode::kNotSyncML, "an element not closed: " + std::string(rest.substr(0, nameEnd)), at);
}

}  // namespace

Error FindDocumentFault(std::string_view xml) {
    ChildScanner top(xml, ScanMode::kTolerant);
    ChildElement root;
    if (!top.Next(root)) {
        if (!top.Fault().ok()) return top.Fault();
        const std::size_t lt = xml.find('<', top.Position());
        if (lt == std::string_view::npos) return Error(ErrorCode::kNotSyncML, "no element", 0);
        // A message cut short: the first element inside the root that is not closed tells more.
        std::size_t nameEnd = lt + 1;
        while (nameEnd < xml.size() && !IsXmlSpace(xml[nameEnd]) && xml[nameEnd] != '>' && xml[nameEnd] != '/') ++nameEnd;
        const std::size_t gt = TagEnd(xml, nameEnd);
        if (gt != std::string_view::npos && LocalName(xml.substr(lt + 1, nameEnd - lt - 1)) == "SyncML") {
            if (Error inner = FirstUnclosed(xml, xml.substr(gt + 1), 1); !inner.ok()) return inner;
        }
        return Error(ErrorCode::kNotSyncML, "the root element is not closed", lt);
    }
    const std::size_t rootAt = static_cast<std::size_t>(root.tag.data() - xml.data()) - 1;
    if (LocalName(root.tag) != "SyncML") return Error(ErrorCode::kNotSyncML, "the root is not SyncML", rootAt);
    if (Error unclosed = FirstUnclosed(xml, root.content, 1); !unclosed.ok()) return unclosed;
    bool header = false, body = false;
    ChildScanner parts(root.content, ScanMode::kTolerant);
    for (ChildElement part; parts.Next(part);) {
        header = header || LocalName(part.tag) == "SyncHdr";
        body = body || LocalName(part.tag) == "SyncBody";
    }
    if (!header) return Error(ErrorCode::kNotSyncML, "no SyncHdr", rootAt);
    if (!body) return Error(ErrorCode::kNotSyncML, "no SyncBody", rootAt);
    return {};
}

}  // namespace syncml::model
