// A scripted PC for the phone simulator's tests: hand-written PC messages in, the phone's
// messages out, both through the phone's own callback record as an agent would use it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phone_sim.h"
#include "xml_tree.h"

namespace syncml::sim::test {

inline const char* kPhoneId = "IMEI:350000000000001";

// A PC message: header addressed to the phone, the given body, Final when asked.
inline std::string PcMessage(int msgId, const std::string& body, bool final, const std::string& extraHeader = {}) {
    return "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
           "<SessionID>7</SessionID><MsgID>" + std::to_string(msgId) + "</MsgID><Target><LocURI>" + kPhoneId +
           "</LocURI></Target><Source><LocURI>PC Suite</LocURI></Source>" + extraHeader + "</SyncHdr><SyncBody>" +
           body + (final ? "<Final/>" : "") + "</SyncBody></SyncML>";
}

inline std::string PcStatus(int cmdId, int msgRef, int cmdRef, const std::string& cmd, int code,
                            const std::string& targetRef = {}, const std::string& sourceRef = {}) {
    std::string s = "<Status><CmdID>" + std::to_string(cmdId) + "</CmdID><MsgRef>" + std::to_string(msgRef) +
                    "</MsgRef><CmdRef>" + std::to_string(cmdRef) + "</CmdRef><Cmd>" + cmd + "</Cmd>";
    if (!targetRef.empty()) s += "<TargetRef>" + targetRef + "</TargetRef>";
    if (!sourceRef.empty()) s += "<SourceRef>" + sourceRef + "</SourceRef>";
    return s + "<Data>" + std::to_string(code) + "</Data></Status>";
}

inline std::string PcAlert(int cmdId, int code, const std::string& target = "./contacts",
                           const std::string& source = "./contacts") {
    return "<Alert><CmdID>" + std::to_string(cmdId) + "</CmdID><Data>" + std::to_string(code) +
           "</Data><Item><Target><LocURI>" + target + "</LocURI></Target><Source><LocURI>" + source +
           "</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta></Item></Alert>";
}

// An Add (uid in the item's Source) or a Replace/Delete (uid in the item's Target).
inline std::string PcChange(const std::string& cmd, int cmdId, const std::string& uid, const std::string& data,
                            bool more = false, long long size = -1) {
    std::string s = "<" + cmd + "><CmdID>" + std::to_string(cmdId) +
                    "</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>";
    if (size >= 0) s += "<Size xmlns=\"syncml:metinf\">" + std::to_string(size) + "</Size>";
    s += "</Meta><Item>";
    s += cmd == "Add" ? "<Source><LocURI>" + uid + "</LocURI></Source>" : "<Target><LocURI>" + uid + "</LocURI></Target>";
    if (cmd != "Delete") s += "<Data><![CDATA[" + data + "]]></Data>";
    if (more) s += "<MoreData/>";
    return s + "</Item></" + cmd + ">";
}

inline std::string PcSync(int cmdId, const std::string& commands) {
    return "<Sync><CmdID>" + std::to_string(cmdId) +
           "</CmdID><Target><LocURI>./contacts</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>" +
           commands + "</Sync>";
}

// Every element of that name below node, in document order.
inline void CollectAll(const XmlNode& node, const std::string& name, std::vector<const XmlNode*>& out) {
    for (const XmlNode& c : node.children) {
        if (c.name == name) out.push_back(&c);
        CollectAll(c, name, out);
    }
}
inline std::vector<const XmlNode*> All(const XmlNode& node, const std::string& name) {
    std::vector<const XmlNode*> out;
    CollectAll(node, name, out);
    return out;
}

// The statuses of a message as "Cmd:CmdRef:code" strings, in order.
inline std::vector<std::string> StatusList(const XmlDocument& doc) {
    std::vector<std::string> out;
    for (const XmlNode* s : All(doc.root, "Status"))
        out.push_back(s->TextAt("Cmd") + ":" + s->TextAt("CmdRef") + ":" + s->TextAt("Data"));
    return out;
}

class ScriptedPc {
public:
    explicit ScriptedPc(SimulatedPhone& phone) : m_phone(phone), m_cb(phone.CallBack()) {}

    // The agent's receive: the phone's next message, decoded and parsed. False when the phone
    // hands nothing over.
    bool Take(XmlDocument& doc, int capacity = 1 << 20) {
        std::vector<unsigned char> buf(static_cast<std::size_t>(capacity));
        int len = capacity;
        if (!m_cb.m_pReceCallBack(m_cb.m_pParam, buf.data(), &len, "application/vnd.syncml+wbxml")) return false;
        lastWire.assign(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(len));
        std::string xml, error;
        EXPECT_TRUE(DecodeMessage(m_phone.Config().codec, lastWire, xml, error)) << error;
        EXPECT_TRUE(ParseXml(xml, doc, error)) << error;
        return true;
    }

    // The agent's send: a PC message text, encoded with the phone's codec.
    bool Give(const std::string& xml) {
        std::string wire;
        EXPECT_TRUE(EncodeMessage(m_phone.Config().codec, xml, true, wire)) << xml;
        return m_cb.m_pSendCallBack(m_cb.m_pParam, reinterpret_cast<unsigned char*>(wire.data()),
                                    static_cast<int>(wire.size()), "application/vnd.syncml+wbxml") != 0;
    }

    std::string lastWire;

private:
    SimulatedPhone& m_phone;
    SSyncMLCallBack m_cb;
};

}  // namespace syncml::sim::test
