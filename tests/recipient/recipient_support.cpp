// Phone message builders and the scripted phone of the recipient tests.
#include "recipient_support.h"

#include <cstdlib>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "model/character_data.h"
#include "model/text_value.h"

namespace syncml::test {

void Attach(RecipientAgent& agent, ScriptedPhone& phone) {
    // A failed ASSERT_TRUE here returns only from this helper; the engine gets XML text when
    // phone.wbxml is false.
    ASSERT_TRUE(Attach(agent, phone.CallBack(), !phone.wbxml));
}

std::vector<std::string> ChangeKinds(const std::vector<std::string>& sent) {
    std::vector<std::string> kinds;
    for (const std::string& xml : sent) {
        // Messages that do not parse are skipped, so the result can be shorter than sent and its
        // indexes then drift from sent's.
        auto doc = ParseSent(xml);
        if (!doc) continue;
        // The set removes duplicates and sorts, so a Sync holding Replace, Add, Replace yields
        // "Add+Replace"; only the children of Sync commands count.
        std::set<std::string> seen;
        for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
            CSyncMLEmt* cmd = doc->GetSyncBody()->GetCmd(i);
            if (std::string(cmd->m_pTag) != "Sync") continue;
            auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
            for (int k = 0; k < sync->GetCmdCount(); ++k) seen.insert(sync->GetCmd(k)->m_pTag);
        }
        std::string joined;
        for (const auto& s : seen) joined += (joined.empty() ? "" : "+") + s;
        kinds.push_back(joined);
    }
    return kinds;
}

std::string PhoneHeader(int msgID, int maxMsgSize, bool cred) {
    // SessionID is fixed at 7 and MsgID comes from the caller.
    std::string h = "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>7</SessionID><MsgID>" +
                    std::to_string(msgID) +
                    "</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1</LocURI><LocName>phone</"
                    "LocName></Source>";
    if (cred) {
        h += "<Cred><Meta><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta><Data>dXNlcjpwdw==</Data></Cred>";
    }
    // A maxMsgSize of 0 leaves out the header Meta.
    if (maxMsgSize != 0) {
        h += "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">" + std::to_string(maxMsgSize) + "</MaxMsgSize></Meta>";
    }
    return h + "</SyncHdr>";
}

std::string PhoneMessage(int msgID, const std::string& commands, bool final, int maxMsgSize, bool cred) {
    return "<SyncML>" + PhoneHeader(msgID, maxMsgSize, cred) + "<SyncBody>" + commands + (final ? "<Final/>" : "") +
           "</SyncBody></SyncML>";
}

std::string SyncAlert(int cmdID, int code, const std::string& last, const std::string& next) {
    return "<Alert><CmdID>" + std::to_string(cmdID) + "</CmdID><Data>" + std::to_string(code) +
           "</Data><Item><Target><LocURI>./pcdb</LocURI><LocName>PC book</LocName></Target><Source><LocURI>./"
           "contacts</LocURI><LocName>Contacts</LocName></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>" +
           last + "</Last><Next>" + next +
           "</Next></Anchor><Mem xmlns=\"syncml:metinf\"><FreeMem>5000</FreeMem><FreeID>40</FreeID></Mem></Meta></"
           "Item></Alert>";
}

std::string Escape(const std::string& text) {
    std::string written;
    // EscapeText hands its output over in pieces, which are appended in order.
    model::EscapeText(text, [&written](std::string_view piece) { written.append(piece); });
    return written;
}

std::string PhoneItem(const std::string& uid, const std::string& data, bool more, bool escaped) {
    std::string written;
    if (escaped) {
        written = Escape(data);
    } else {
        // Without escaping, the data goes into CDATA sections through AppendCData.
        model::AppendCData(written, data);
    }
    return "<Item><Source><LocURI>" + uid + "</LocURI></Source><Data>" + written + "</Data>" +
           (more ? "<MoreData/>" : "") + "</Item>";
}

std::string PhoneCommand(const char* name, int cmdID, const std::string& items, const std::string& meta) {
    return std::string("<") + name + "><CmdID>" + std::to_string(cmdID) + "</CmdID>" + meta + items + "</" + name +
           ">";
}

std::string PhoneSync(int cmdID, const std::string& commands, int numberOfChanges) {
    std::string s = "<Sync><CmdID>" + std::to_string(cmdID) +
                    "</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>";
    // A negative count leaves NumberOfChanges out.
    if (numberOfChanges >= 0) s += "<NumberOfChanges>" + std::to_string(numberOfChanges) + "</NumberOfChanges>";
    return s + commands + "</Sync>";
}

std::string PhoneStatus(int cmdID, int msgRef, int cmdRef, const char* cmd, const std::string& targetRef,
                        const std::string& sourceRef, int code) {
    std::string s = "<Status><CmdID>" + std::to_string(cmdID) + "</CmdID><MsgRef>" + std::to_string(msgRef) +
                    "</MsgRef><CmdRef>" + std::to_string(cmdRef) + "</CmdRef><Cmd>" + cmd + "</Cmd>";
    // Empty references are omitted; non-empty ones are escaped like the phone's other values.
    if (!targetRef.empty()) s += "<TargetRef>" + Escape(targetRef) + "</TargetRef>";
    if (!sourceRef.empty()) s += "<SourceRef>" + Escape(sourceRef) + "</SourceRef>";
    return s + "<Data>" + std::to_string(code) + "</Data></Status>";
}

ScriptedPhone::ScriptedPhone(PhoneScript script) : m_script(std::move(script)) {
    // Both hooks capture this, which is why copying a ScriptedPhone is deleted.
    reply = [this] { return Reply(); };
    // When the link is WBXML, what the agent sends is decoded back, so sent keeps XML text.
    keepAs = [this](std::string bytes) { return wbxml ? FromWbxml(bytes) : bytes; };
    for (const auto& message : m_script.clientMessages) {
        std::vector<Chunk> current;
        for (const auto& change : message) {
            // Every change's data is recorded first, Deletes included; a later change to the same
            // uid overwrites it.
            items[change.uid] = change.data;
            // A maxObjSize of 0 or less gives limit 0, meaning nothing is split.
            const std::size_t limit = m_script.maxObjSize > 0 ? static_cast<std::size_t>(m_script.maxObjSize) : 0;
            // Deletes are never split because no data is sent for them.
            if (limit == 0 || change.data.size() <= limit || change.cmd == "Delete") {
                current.push_back({change.cmd, change.uid, change.data, false, 0});
                continue;
            }
            // A large item goes out in chunks, one per message.
            for (std::size_t at = 0; at < change.data.size(); at += limit) {
                const bool more = at + limit < change.data.size();
                current.push_back({change.cmd, change.uid, change.data.substr(at, limit), more,
                                   at == 0 ? static_cast<int>(change.data.size()) : 0});
                if (more) {
                    // After each chunk with more, the message is closed, so the next chunk starts
                    // a new client message.
                    m_client.push_back(current);
                    current.clear();
                }
            }
        }
        // The last chunk and any later changes stay in current, which is pushed even when empty.
        m_client.push_back(current);
    }
    // With no scripted messages, the phone still sends one Sync holding no commands.
    if (m_client.empty()) m_client.emplace_back();
    // The Deletes are applied after all data is recorded, so a uid deleted anywhere in the script
    // is gone from the store, even if another message adds it.
    for (const auto& message : m_script.clientMessages) {
        for (const auto& change : message) {
            if (change.cmd == "Delete") items.erase(change.uid);
        }
    }
}

std::optional<std::string> ScriptedPhone::Reply() {
    const int index = receives - 1;
    // The garbage replaces the scripted message without calling NextMessage, so the phone's MsgID
    // does not advance.
    std::string text = index == garbageAt ? std::string("<<not a SyncML message>>") : NextMessage();
    if (text.empty()) return std::nullopt;
    // received keeps the XML text, garbage included, before any WBXML encoding.
    received.push_back(text);
    if (wbxml && index != garbageAt) text = ToWbxml(text);
    // An encoding that comes out empty is reported as no reply.
    if (text.empty()) return std::nullopt;
    return text;
}

std::string ScriptedPhone::StatusesFor(CSyncMLEmtSyncML& msg, int& cmdID, std::string& maps) {
    // The agent's MsgID becomes MsgRef; atoi gives 0 for text that is not a number.
    const int msgRef = std::atoi(Text(msg.GetSyncHdr()->m_pMsgID.get()).c_str());
    // The SyncHdr status always comes first, with CmdRef 0.
    std::string out = PhoneStatus(cmdID++, msgRef, 0, "SyncHdr", "IMEI:1", "PC", 200);
    CSyncMLEmtSyncBody* body = msg.GetSyncBody();
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        const std::string tag = cmd->m_pTag;
        if (tag == "Alert") {
            auto* alert = static_cast<CSyncMLEmtAlert*>(cmd);
            out += PhoneStatus(cmdID++, msgRef, std::atoi(Text(alert->m_pCmdID.get()).c_str()), "Alert", "", "", 200);
        } else if (tag == "Results") {
            auto* results = static_cast<CSyncMLEmtResults*>(cmd);
            out += PhoneStatus(cmdID++, msgRef, std::atoi(Text(results->m_pCmdID.get()).c_str()), "Results", "", "",
                               200);
        } else if (tag == "Sync") {
            auto* sync = static_cast<CSyncMLEmtSync*>(cmd);
            out += PhoneStatus(cmdID++, msgRef, std::atoi(Text(sync->m_pCmdID.get()).c_str()), "Sync", "", "", 200);
            for (int k = 0; k < sync->GetCmdCount(); ++k) {
                auto* change = static_cast<CSyncMLEmtChange*>(sync->GetCmd(k));
                const std::string name = change->m_pTag;
                const int ref = std::atoi(Text(change->m_pCmdID.get()).c_str());
                // Only the first item of each change is answered.
                CSyncMLEmtItem* item = change->GetItem(0);
                if (item == nullptr) continue;
                std::string data;
                if (item->m_pData) {
                    int n = 0;
                    const char* v = item->m_pData->GetValue(n);
                    // n - 1 bytes of the value are kept, the same text length used with MakeXML.
                    if (v != nullptr && n > 0) data.assign(v, static_cast<std::size_t>(n - 1));
                }
                int code = 200;
                if (name == "Add") {
                    const std::string pcUid = item->m_pSource ? item->m_pSource->GetLocURI() : "";
                    // Chunks build up under the PC uid until an item arrives without MoreData.
                    m_partial[pcUid] += data;
                    code = item->m_bMoreData ? 213 : 201;
                    // With a status override, completed Adds are neither stored nor mapped.
                    if (!item->m_bMoreData && m_script.statusCodeOverride == 0) {
                        // The phone uid is the PC uid with "ph-" in front, so "abc" is stored as
                        // "ph-abc", and pcUidOf maps it back to "abc".
                        const std::string phoneUid = "ph-" + pcUid;
                        items[phoneUid] = m_partial[pcUid];
                        m_partial.erase(pcUid);
                        pcUidOf[phoneUid] = pcUid;
                        maps += "<MapItem><Target><LocURI>" + Escape(pcUid) + "</LocURI></Target><Source><LocURI>" +
                                Escape(phoneUid) + "</LocURI></Source></MapItem>";
                    }
                    if (m_script.statusCodeOverride) code = m_script.statusCodeOverride;
                    out += PhoneStatus(cmdID++, msgRef, ref, "Add", "", pcUid, code);
                } else {
                    // Replace and Delete address the phone's own uid through Target.
                    const std::string uid = item->m_pTarget ? item->m_pTarget->GetLocURI() : "";
                    if (name == "Replace") {
                        m_partial[uid] += data;
                        code = item->m_bMoreData ? 213 : 200;
                        if (!item->m_bMoreData) {
                            items[uid] = m_partial[uid];
                            m_partial.erase(uid);
                        }
                    } else {
                        // A Delete removes the item at once and keeps code 200 unless overridden.
                        items.erase(uid);
                    }
                    if (m_script.statusCodeOverride) code = m_script.statusCodeOverride;
                    out += PhoneStatus(cmdID++, msgRef, ref, name.c_str(), uid, "", code);
                }
            }
        }
    }
    return out;
}

std::string ScriptedPhone::NextMessage() {
    // Each call advances the MsgID; the first call always sends the sync Alert.
    ++m_msgID;
    if (m_msgID == 1) {
        return PhoneMessage(1, SyncAlert(1, m_script.alertCode, m_script.lastAnchor, m_script.nextAnchor), true,
                            m_script.maxMsgSize);
    }
    // Each later reply answers the last message the agent sent; with none, or one that does not
    // parse, the phone stays silent.
    std::unique_ptr<CSyncMLEmtSyncML> last = sent.empty() ? nullptr : ParseSent(sent.back());
    if (last == nullptr) return {};
    int cmdID = 1;
    std::string maps;
    std::string commands = StatusesFor(*last, cmdID, maps);
    // The Map follows the statuses, and its CmdID continues their numbering.
    if (!maps.empty()) {
        commands += "<Map><CmdID>" + std::to_string(cmdID++) +
                    "</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>" +
                    maps + "</Map>";
    }
    // In the client phase one prepared message goes out per call, marked Final when it is the
    // last.
    if (m_clientIndex < m_client.size()) {
        const auto& chunks = m_client[m_clientIndex++];
        std::string inner;
        for (const Chunk& c : chunks) {
            const std::string meta =
                c.size > 0 ? "<Meta><Size xmlns=\"syncml:metinf\">" + std::to_string(c.size) + "</Size></Meta>" : "";
            const std::string item = c.cmd == "Delete" ? "<Item><Source><LocURI>" + c.uid + "</LocURI></Source></Item>"
                                                       : PhoneItem(c.uid, c.data, c.more, m_script.escapedData);
            inner += PhoneCommand(c.cmd.c_str(), cmdID++, item, meta);
        }
        const int sync = cmdID++;
        // NumberOfChanges counts the commands in this message, so a split item counts once for
        // each chunk.
        commands += PhoneSync(sync, inner, static_cast<int>(chunks.size()));
        return PhoneMessage(m_msgID, commands, m_clientIndex == m_client.size());
    }
    // Server phase: the phone answers until the PC's package ends (a Final reply).
    if (last->GetSyncBody()->m_bFinal) return {};
    return PhoneMessage(m_msgID, commands, true);
}

}  // namespace syncml::test
