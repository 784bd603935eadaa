// Text of the phone's SyncML commands, written in the element order of the SyncML DTD.
#include "message_writer.h"

#include <algorithm>

#include "platform/base64.h"
#include "xml_tree.h"

namespace syncml::sim {
namespace {

// The value is escaped but the element name is written as given. The reserve ignores the growth
// from escaping.
std::string Leaf(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2 * name.size() + 5);
    out.append("<").append(name).append(">").append(EscapeXml(value)).append("</").append(name).append(">");
    return out;
}

// LocName is written only when a name is given, after the LocURI.
std::string Loc(std::string_view wrapper, std::string_view uri, std::string_view name = {}) {
    std::string out;
    out.append("<").append(wrapper).append(">").append(Leaf("LocURI", uri));
    if (!name.empty()) out.append(Leaf("LocName", name));
    out.append("</").append(wrapper).append(">");
    return out;
}

// Any version other than 12 or 10 maps to 1.1, and VersionText below does the same.
std::string DevInfUri(int version) { return version == 12 ? "./devinf12" : version == 10 ? "./devinf10" : "./devinf11"; }

std::string VersionText(int version) { return version == 12 ? "1.2" : version == 10 ? "1.0" : "1.1"; }

}  // namespace

// No entries give an empty string, so callers can append the result unconditionally. Each entry
// carries its own metinf namespace. A value starting with '<', such as AnchorValue's output, is
// inserted as unescaped markup.
std::string MetaXml(const MetaEntries& entries) {
    if (entries.empty()) return {};
    std::string out = "<Meta>";
    for (const auto& [name, value] : entries) {
        out += "<" + name + " xmlns=\"syncml:metinf\">";
        out += (!value.empty() && value.front() == '<') ? value : EscapeXml(value);
        out += "</" + name + ">";
    }
    return out + "</Meta>";
}

// Last is omitted when empty, so an initial anchor holds Next alone.
std::string AnchorValue(std::string_view last, std::string_view next) {
    std::string out;
    if (!last.empty()) out += Leaf("Last", last);
    out += Leaf("Next", next);
    return out;
}

// Each occurrence of "]]>" is split after its "]]", which closes one section and opens the next.
// For example, "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>". Empty data gives "<![CDATA[]]>".
std::string CDataXml(std::string_view data) {
    std::string out = "<![CDATA[";
    for (std::size_t at = 0;;) {
        const std::size_t end = data.find("]]>", at);
        if (end == std::string_view::npos) {
            out.append(data.substr(at));
            break;
        }
        out.append(data.substr(at, end + 2 - at)).append("]]><![CDATA[");
        at = end + 2;
    }
    return out + "]]>";
}

// Cred appears only with a non-empty credential and always declares Format b64 and the credential
// type. The header Meta appears only when at least one size is positive.
std::string HeaderXml(const HeaderFields& h) {
    std::string out = "<SyncHdr>";
    out += Leaf("VerDTD", VersionText(h.version));
    out += Leaf("VerProto", "SyncML/" + VersionText(h.version));
    out += Leaf("SessionID", h.sessionId);
    out += Leaf("MsgID", std::to_string(h.msgId));
    out += Loc("Target", h.targetUri);
    out += Loc("Source", h.sourceUri, h.sourceName);
    if (!h.credential.empty()) {
        out += "<Cred>" + MetaXml({{"Format", "b64"}, {"Type", h.credentialType}}) + Leaf("Data", h.credential) +
               "</Cred>";
    }
    MetaEntries meta;
    if (h.maxMsgSize > 0) meta.emplace_back("MaxMsgSize", std::to_string(h.maxMsgSize));
    if (h.maxObjSize > 0) meta.emplace_back("MaxObjSize", std::to_string(h.maxObjSize));
    out += MetaXml(meta);
    return out + "</SyncHdr>";
}

// TargetRef and SourceRef are omitted when empty. The status code is carried in Data.
std::string StatusXml(const StatusFields& s) {
    std::string out = "<Status>";
    out += Leaf("CmdID", std::to_string(s.cmdId));
    out += Leaf("MsgRef", std::to_string(s.msgRef));
    out += Leaf("CmdRef", std::to_string(s.cmdRef));
    out += Leaf("Cmd", s.cmd);
    if (!s.targetRef.empty()) out += Leaf("TargetRef", s.targetRef);
    if (!s.sourceRef.empty()) out += Leaf("SourceRef", s.sourceRef);
    out += Leaf("Data", std::to_string(s.code));
    return out + "</Status>";
}

std::string AlertXml(int cmdId, int code, std::string_view targetDb, std::string_view sourceDb,
                     const MetaEntries& meta) {
    std::string out = "<Alert>" + Leaf("CmdID", std::to_string(cmdId)) + Leaf("Data", std::to_string(code));
    out += "<Item>" + Loc("Target", targetDb) + Loc("Source", sourceDb) + MetaXml(meta) + "</Item>";
    return out + "</Alert>";
}

// Type is always in the Meta. Format b64 is added only for a non-Delete base64 change, and Size
// only for a non-negative totalSize. MoreData follows Data inside the Item.
std::string ChangeXml(const ChangeFields& c) {
    std::string out = "<" + c.command + ">" + Leaf("CmdID", std::to_string(c.cmdId));
    MetaEntries meta{{"Type", c.contentType}};
    if (c.base64 && c.command != "Delete") meta.emplace_back("Format", "b64");
    if (c.totalSize >= 0) meta.emplace_back("Size", std::to_string(c.totalSize));
    out += MetaXml(meta);
    out += "<Item>" + Loc("Source", c.uid);
    if (c.command != "Delete") {
        // Base64 text needs no escaping, while raw data goes through CDataXml so that "]]>" in it
        // cannot end the section.
        out += "<Data>" + (c.base64 ? platform::Base64Encode(c.data) : CDataXml(c.data)) + "</Data>";
    }
    if (c.moreData) out += "<MoreData/>";
    return out + "</Item></" + c.command + ">";
}

// NumberOfChanges is written only when it is not negative. The command fragments are appended
// verbatim after it.
std::string SyncXml(int cmdId, std::string_view targetDb, std::string_view sourceDb, const MetaEntries& meta,
                    int numberOfChanges, const std::string& commands) {
    std::string out = "<Sync>" + Leaf("CmdID", std::to_string(cmdId)) + Loc("Target", targetDb) + Loc("Source", sourceDb);
    out += MetaXml(meta);
    if (numberOfChanges >= 0) out += Leaf("NumberOfChanges", std::to_string(numberOfChanges));
    return out + commands + "</Sync>";
}

std::string MapXml(int cmdId, std::string_view targetDb, std::string_view sourceDb,
                   const std::vector<std::pair<std::string, std::string>>& pcToPhone) {
    std::string out = "<Map>" + Leaf("CmdID", std::to_string(cmdId)) + Loc("Target", targetDb) + Loc("Source", sourceDb);
    // In each pair the first string goes in Target, the PC's uid, and the second in Source, the
    // phone's uid.
    for (const auto& [pcUid, phoneUid] : pcToPhone) out += "<MapItem>" + Loc("Target", pcUid) + Loc("Source", phoneUid) + "</MapItem>";
    return out + "</Map>";
}

// The DevInf text is inserted into Data as unescaped markup, so it becomes nested XML and not
// character data.
std::string PutDevInfXml(int cmdId, int version, std::string_view devinfType, std::string_view devinfXml) {
    return "<Put>" + Leaf("CmdID", std::to_string(cmdId)) + MetaXml({{"Type", std::string(devinfType)}}) + "<Item>" +
           Loc("Source", DevInfUri(version)) + "<Data>" + std::string(devinfXml) + "</Data></Item></Put>";
}

std::string GetDevInfXml(int cmdId, int version, std::string_view devinfType) {
    return "<Get>" + Leaf("CmdID", std::to_string(cmdId)) + MetaXml({{"Type", std::string(devinfType)}}) + "<Item>" +
           Loc("Target", DevInfUri(version)) + "</Item></Get>";
}

std::string ResultsDevInfXml(int cmdId, int msgRef, int cmdRef, int version, std::string_view devinfType,
                             std::string_view devinfXml) {
    return "<Results>" + Leaf("CmdID", std::to_string(cmdId)) + Leaf("MsgRef", std::to_string(msgRef)) +
           Leaf("CmdRef", std::to_string(cmdRef)) + MetaXml({{"Type", std::string(devinfType)}}) +
           Leaf("TargetRef", DevInfUri(version)) + "<Item>" + Loc("Source", DevInfUri(version)) + "<Data>" +
           std::string(devinfXml) + "</Data></Item></Results>";
}

// Respell searches for this exact declaration and root text, so both must stay spelled as written
// here.
std::string DocumentXml(int version, const std::string& header, const std::string& body, bool final) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += "<SyncML xmlns=\"syncml:SYNCML" + VersionText(version) + "\">";
    out += header;
    out += "<SyncBody>" + body;
    if (final) out += "<Final/>";
    return out + "</SyncBody></SyncML>";
}

std::string DeviceInfoXml(int version, std::string_view deviceId, std::string_view datastore,
                          std::string_view contentType, std::string_view contentVersion, int maxGuidSize,
                          std::string_view manufacturer, std::string_view model) {
    const std::vector<DevInfDatastore> one{{std::string(datastore), std::string(contentType), std::string(contentVersion)}};
    return DeviceInfoXml(version, deviceId, one, maxGuidSize, manufacturer, model);
}

std::string DeviceInfoXml(int version, std::string_view deviceId, const std::vector<DevInfDatastore>& datastores,
                          int maxGuidSize, std::string_view manufacturer, std::string_view model) {
    // Every datastore gets the same fixed capabilities: one content type for both Rx-Pref and
    // Tx-Pref, sync types 1, 2 and 7, and the shared maxGuidSize. SwV, HwV and DevTyp are fixed
    // values.
    std::string out = "<DevInf xmlns=\"syncml:devinf\">";
    out += Leaf("VerDTD", VersionText(version));
    out += Leaf("Man", manufacturer) + Leaf("Mod", model) + Leaf("SwV", "1.0") + Leaf("HwV", "1.0");
    out += Leaf("DevID", deviceId) + Leaf("DevTyp", "phone");
    out += "<SupportLargeObjs/><SupportNumberOfChanges/>";
    for (const DevInfDatastore& ds : datastores) {
        const std::string ct = Leaf("CTType", ds.contentType) + Leaf("VerCT", ds.contentVersion);
        out += "<DataStore>" + Leaf("SourceRef", ds.uri) + Leaf("MaxGUIDSize", std::to_string(maxGuidSize));
        out += "<Rx-Pref>" + ct + "</Rx-Pref><Tx-Pref>" + ct + "</Tx-Pref>";
        out += "<SyncCap>" + Leaf("SyncType", "1") + Leaf("SyncType", "2") + Leaf("SyncType", "7") + "</SyncCap>";
        out += "</DataStore>";
    }
    return out + "</DevInf>";
}

namespace {

// Replaces every occurrence of find in text.
void ReplaceAll(std::string& text, std::string_view find, std::string_view repl) {
    // The search resumes after the inserted replacement, so a replacement that contains the
    // searched text is not matched again. For example, "<Final/>" becomes "<Final />" once.
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + repl.size())) {
        text.replace(at, find.size(), repl);
    }
}

// Puts every element on an indented line of its own: white space goes between two tags,
// except inside CDATA sections and between the start and end tag of an empty element.
std::string Indent(const std::string& xml) {
    // A newline and two spaces per depth go before a tag only when the previous output was a tag.
    // Text clears that state, so an element's text and its end tag stay on one line. For example,
    // "<A><B>x</B></A>" becomes "<A>\n  <B>x</B>\n</A>", while "<A></A>" stays together.
    std::string out;
    out.reserve(xml.size() * 2);
    int depth = 0;
    bool afterTag = false;      // the last thing written is a tag
    bool afterStart = false;    // ... and it opened an element
    for (std::size_t i = 0; i < xml.size();) {
        // CDATA is copied verbatim so that markup-like text inside it is neither indented nor
        // counted. An unterminated section is copied to the end.
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t end = xml.find("]]>", i);
            const std::size_t stop = end == std::string::npos ? xml.size() : end + 3;
            out.append(xml, i, stop - i);
            i = stop;
            afterTag = false;
            continue;
        }
        if (xml[i] != '<') {
            out.push_back(xml[i++]);
            afterTag = false;
            continue;
        }
        const std::size_t gt = xml.find('>', i);
        // An unterminated tag is copied as it stands and ends the pass.
        if (gt == std::string::npos) {
            out.append(xml, i, std::string::npos);
            break;
        }
        const bool end = xml[i + 1] == '/';
        // Declarations, comments and DOCTYPE do not change the depth, nor does an empty element
        // ending in "/>".
        const bool special = xml[i + 1] == '?' || xml[i + 1] == '!';
        const bool empty = xml[gt - 1] == '/';
        if (end) --depth;
        if (afterTag && !(end && afterStart)) {
            out.push_back('\n');
            // Clamping at zero keeps a stray end tag from producing a negative indent.
            out.append(static_cast<std::size_t>(std::max(depth, 0)) * 2, ' ');
        }
        out.append(xml, i, gt + 1 - i);
        if (!end && !special && !empty) ++depth;
        afterTag = true;
        afterStart = !end && !special && !empty;
        i = gt + 1;
    }
    return out;
}

}  // namespace

// The root and declaration are respelled only for the version whose canonical root is present. The
// DOCTYPE then names that same version.
std::string Respell(const std::string& xml, Spelling spelling) {
    if (spelling == Spelling::Canonical) return xml;
    std::string out = xml;
    for (const char* version : {"1.0", "1.1", "1.2"}) {
        const std::string root = std::string("<SyncML xmlns=\"syncml:SYNCML") + version + "\">";
        if (out.find(root) == std::string::npos) continue;
        ReplaceAll(out, root, std::string("<SyncML xmlns='SYNCML:SYNCML") + version + "'>");
        ReplaceAll(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                   std::string("<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE SyncML PUBLIC '-//SYNCML//DTD SyncML ") +
                       version + "//EN' 'http://www.syncml.org/docs/syncml_represent.dtd'>\n");
    }
    ReplaceAll(out, " xmlns=\"syncml:metinf\"", "");
    ReplaceAll(out, "<Final/>", "<Final />");
    ReplaceAll(out, "<MoreData/>", "<MoreData />");
    // This turns CDataXml's split into the loose form: "a]]]]><![CDATA[>b" becomes
    // "a]]>]<![CDATA[]>b". Both read as the data "a]]>b".
    ReplaceAll(out, "]]]]><![CDATA[>", "]]>]<![CDATA[]>");
    // The comment follows the header, and Indent puts it on a line of its own.
    ReplaceAll(out, "</SyncHdr>", "</SyncHdr><!-- the commands -->");
    return Indent(out);
}

}  // namespace syncml::sim
