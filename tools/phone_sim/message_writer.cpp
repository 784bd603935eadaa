// Text of the phone's SyncML commands, written in the element order of the SyncML DTD.
#include "message_writer.h"

#include "xml_tree.h"

namespace syncml::sim {
namespace {

std::string Leaf(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2 * name.size() + 5);
    out.append("<").append(name).append(">").append(EscapeXml(value)).append("</").append(name).append(">");
    return out;
}

std::string Loc(std::string_view wrapper, std::string_view uri, std::string_view name = {}) {
    std::string out;
    out.append("<").append(wrapper).append(">").append(Leaf("LocURI", uri));
    if (!name.empty()) out.append(Leaf("LocName", name));
    out.append("</").append(wrapper).append(">");
    return out;
}

std::string DevInfUri(int version) { return version == 12 ? "./devinf12" : "./devinf11"; }

}  // namespace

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

std::string AnchorValue(std::string_view last, std::string_view next) {
    std::string out;
    if (!last.empty()) out += Leaf("Last", last);
    out += Leaf("Next", next);
    return out;
}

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

std::string HeaderXml(const HeaderFields& h) {
    std::string out = "<SyncHdr>";
    out += Leaf("VerDTD", h.version == 12 ? "1.2" : "1.1");
    out += Leaf("VerProto", h.version == 12 ? "SyncML/1.2" : "SyncML/1.1");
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

std::string ChangeXml(const ChangeFields& c) {
    std::string out = "<" + c.command + ">" + Leaf("CmdID", std::to_string(c.cmdId));
    MetaEntries meta{{"Type", c.contentType}};
    if (c.totalSize >= 0) meta.emplace_back("Size", std::to_string(c.totalSize));
    out += MetaXml(meta);
    out += "<Item>" + Loc("Source", c.uid);
    if (c.command != "Delete") out += "<Data>" + CDataXml(c.data) + "</Data>";
    if (c.moreData) out += "<MoreData/>";
    return out + "</Item></" + c.command + ">";
}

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
    for (const auto& [pcUid, phoneUid] : pcToPhone) out += "<MapItem>" + Loc("Target", pcUid) + Loc("Source", phoneUid) + "</MapItem>";
    return out + "</Map>";
}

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

std::string DocumentXml(int version, const std::string& header, const std::string& body, bool final) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += version == 12 ? "<SyncML xmlns=\"syncml:SYNCML1.2\">" : "<SyncML xmlns=\"syncml:SYNCML1.1\">";
    out += header;
    out += "<SyncBody>" + body;
    if (final) out += "<Final/>";
    return out + "</SyncBody></SyncML>";
}

std::string DeviceInfoXml(int version, std::string_view deviceId, std::string_view datastore,
                          std::string_view contentType, std::string_view contentVersion, int maxGuidSize,
                          std::string_view manufacturer, std::string_view model) {
    const std::string ct = Leaf("CTType", contentType) + Leaf("VerCT", contentVersion);
    std::string out = "<DevInf xmlns=\"syncml:devinf\">";
    out += Leaf("VerDTD", version == 12 ? "1.2" : "1.1");
    out += Leaf("Man", manufacturer) + Leaf("Mod", model) + Leaf("SwV", "1.0") + Leaf("HwV", "1.0");
    out += Leaf("DevID", deviceId) + Leaf("DevTyp", "phone");
    out += "<SupportLargeObjs/><SupportNumberOfChanges/>";
    out += "<DataStore>" + Leaf("SourceRef", datastore) + Leaf("MaxGUIDSize", std::to_string(maxGuidSize));
    out += "<Rx-Pref>" + ct + "</Rx-Pref><Tx-Pref>" + ct + "</Tx-Pref>";
    out += "<SyncCap>" + Leaf("SyncType", "1") + Leaf("SyncType", "2") + Leaf("SyncType", "7") + "</SyncCap>";
    out += "</DataStore></DevInf>";
    return out;
}

}  // namespace syncml::sim
