// Peeking at a phone's message and refusing a session.
#include "core/http/sync_peek.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/text/xml_scan.h"
#include "syncml/convert.h"

namespace syncml::host {
namespace {

// Escapes the text of every peeked field copied into RefusalReply's elements.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

WireCodec CodecOf(std::string_view contentType, std::string_view body) {
    const std::string type = Lower(contentType);
    // "wbxml" is tested first because "application/vnd.syncml+wbxml" also contains "xml". With
    // neither in the type and an empty body, the codec is WBXML.
    if (type.find("wbxml") != std::string::npos) return WireCodec::Wbxml;
    if (type.find("xml") != std::string::npos) return WireCodec::Xml;
    return !body.empty() && body.front() == '<' ? WireCodec::Xml : WireCodec::Wbxml;
}

const char* ContentTypeOf(WireCodec codec) {
    return codec == WireCodec::Xml ? "application/vnd.syncml+xml" : "application/vnd.syncml+wbxml";
}

bool MessageText(WireCodec codec, std::string_view bytes, std::string& xml, std::string& error) {
    // The 64 MiB bound also keeps the size within the int the library calls take.
    if (bytes.empty() || bytes.size() > 64u * 1024 * 1024) {
        error = bytes.empty() ? "empty message" : "message too large";
        return false;
    }
    if (codec == WireCodec::Xml) {
        xml.assign(bytes);
        return true;
    }
    unsigned char* out = nullptr;
    int len = 0;
    // A document that names no known language is read as SyncML 1.1, then as 1.2.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // The second decoding runs only when the first fails; `out` and `len` are from the call that
    // succeeded.
    if (!SyncMLWBXMLToXML(in, size, &out, &len, 19, 0) && !SyncMLWBXMLToXML(in, size, &out, &len, 22, 0)) {
        char why[256] = "";
        // Run only for its explanation: its result is ignored, and `why` may stay empty, leaving
        // the plain error.
        SyncMLCheckMessage(in, size, 1, why, sizeof why);
        error = "the WBXML message cannot be decoded";
        if (why[0] != '\0') error += std::string(": ") + why;
        return false;
    }
    xml.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
    // The library's buffer is freed with the library's own call once it is copied.
    SyncMLFreeBuffer(out);
    return true;
}

bool MessageBytes(WireCodec codec, const std::string& xml, std::string& bytes) {
    if (codec == WireCodec::Xml) {
        bytes = xml;
        return true;
    }
    unsigned char* out = nullptr;
    int len = 0;
    // On failure `bytes` is left as it was.
    if (!SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), &out, &len,
                          0))
        return false;
    bytes.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(len));
    SyncMLFreeBuffer(out);
    return true;
}

std::string PeekFault(std::string_view xml) {
    char why[256] = "";
    const auto* text = reinterpret_cast<const unsigned char*>(xml.data());
    const int size = static_cast<int>(std::min<std::size_t>(xml.size(), 64u * 1024 * 1024));
    // The MsgID text is also given when the check passes or gives no reason.
    if (!SyncMLCheckMessage(text, size, 0, why, sizeof why) && why[0] != '\0') return why;
    return "the header has no MsgID";
}

bool PeekMessage(std::string_view xml, MessagePeek& peek) {
    // Reset first, so no field of an earlier message survives into this one.
    peek = {};
    const XmlRange all{0, xml.size()};
    XmlRange header, body;
    if (!FindElement(xml, all, "SyncHdr", header)) return false;
    peek.verDtd = TextAt(xml, header, {"VerDTD"});
    peek.verProto = TextAt(xml, header, {"VerProto"});
    peek.sessionId = TextAt(xml, header, {"SessionID"});
    peek.msgId = TextAt(xml, header, {"MsgID"});
    peek.targetUri = TextAt(xml, header, {"Target", "LocURI"});
    peek.sourceUri = TextAt(xml, header, {"Source", "LocURI"});
    if (peek.msgId.empty()) return false;
    XmlRange cred;
    // The Cred is looked for only inside the header's range.
    if (FindElement(xml, header, "Cred", cred)) {
        peek.hasCred = true;
        peek.credType = TextAt(xml, cred, {"Meta", "Type"});
        peek.credData = TextAt(xml, cred, {"Data"});
    }
    XmlRange alert;
    // SyncBody is searched from the end of the header on. The single alert fields are the first
    // Alert's, and alertTargets also starts with that first Alert.
    if (FindElement(xml, {header.second, xml.size()}, "SyncBody", body) && FindElement(xml, body, "Alert", alert)) {
        peek.hasAlert = true;
        peek.alertCmdId = TextAt(xml, alert, {"CmdID"});
        peek.alertCode = TextAt(xml, alert, {"Data"});
        peek.alertTarget = TextAt(xml, alert, {"Item", "Target", "LocURI"});
        peek.alertSource = TextAt(xml, alert, {"Item", "Source", "LocURI"});
        // A phone names its datastores in one Alert each.
        for (XmlRange at = alert;;) {
            const std::string target = TextAt(xml, at, {"Item", "Target", "LocURI"});
            if (!target.empty()) peek.alertTargets.push_back(target);
            XmlRange next;
            // The next Alert is looked for from the end of the current one to the end of the body,
            // so each Alert is visited once, in order.
            if (!FindElement(xml, {at.second, body.second}, "Alert", next)) break;
            at = next;
        }
    }
    return true;
}

const DatastoreInfo* DatastoreForUri(std::string_view uri) {
    // Each alias maps to one of the tool's names; "sms" and "mms" map only to themselves.
    static const std::pair<const char*, const char*> aliases[] = {
        {"contacts", "contacts"}, {"contact", "contacts"},  {"addressbook", "contacts"}, {"card", "contacts"},
        {"calendar", "calendar"}, {"cal", "calendar"},      {"event", "calendar"},      {"events", "calendar"},
        {"tasks", "tasks"},       {"task", "tasks"},        {"todo", "tasks"},          {"notes", "notes"},
        {"note", "notes"},        {"memo", "notes"},        {"bookmarks", "bookmarks"}, {"bookmark", "bookmarks"},
        {"sms", "sms"},           {"mms", "mms"},
    };
    std::string_view name = uri;
    // One leading "./" is removed, so "./Contacts" becomes "contacts"; "././contacts" keeps its
    // second "./" and names nothing.
    if (name.substr(0, 2) == "./") name.remove_prefix(2);
    const std::string wanted = Lower(name);
    for (const auto& [alias, datastore] : aliases) {
        // The result is whatever FindDatastore returns for the tool's name.
        if (wanted == alias) return FindDatastore(datastore);
    }
    return nullptr;
}

std::string RefusalReply(const MessagePeek& peek, int alertCode, int headerCode, const std::string& chal) {
    // Any version other than "1.2", an empty one included, is answered as 1.1.
    const bool v12 = peek.verDtd == "1.2";
    std::string x = std::string("<SyncML xmlns=\"SYNCML:SYNCML") + (v12 ? "1.2" : "1.1") + "\"><SyncHdr>";
    x += "<VerDTD>" + std::string(v12 ? "1.2" : "1.1") + "</VerDTD><VerProto>SyncML/" + (v12 ? "1.2" : "1.1") +
         "</VerProto>";
    // The reply is message 1 of the server; Target and Source swap the phone's header, so it goes
    // back to the phone.
    x += "<SessionID>" + Escaped(peek.sessionId) + "</SessionID><MsgID>1</MsgID>";
    x += "<Target><LocURI>" + Escaped(peek.sourceUri) + "</LocURI></Target>";
    x += "<Source><LocURI>" + Escaped(peek.targetUri) + "</LocURI></Source></SyncHdr><SyncBody>";
    // CmdRef 0 with Cmd SyncHdr is the Status for the phone's header; `chal` is inserted
    // unescaped, so it must already be an element.
    x += "<Status><CmdID>1</CmdID><MsgRef>" + Escaped(peek.msgId) + "</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>";
    x += "<TargetRef>" + Escaped(peek.targetUri) + "</TargetRef><SourceRef>" + Escaped(peek.sourceUri) +
         "</SourceRef>" + chal + "<Data>" + std::to_string(headerCode) + "</Data></Status>";
    if (peek.hasAlert) {
        x += "<Status><CmdID>2</CmdID><MsgRef>" + Escaped(peek.msgId) + "</MsgRef><CmdRef>" +
             Escaped(peek.alertCmdId) + "</CmdRef><Cmd>Alert</Cmd>";
        // The Alert Status omits TargetRef and SourceRef when the Alert's item has none.
        if (!peek.alertTarget.empty()) x += "<TargetRef>" + Escaped(peek.alertTarget) + "</TargetRef>";
        if (!peek.alertSource.empty()) x += "<SourceRef>" + Escaped(peek.alertSource) + "</SourceRef>";
        x += "<Data>" + std::to_string(alertCode) + "</Data></Status>";
    }
    x += "<Final/></SyncBody></SyncML>";
    return x;
}

}  // namespace syncml::host
