// Test support for the recipient engine: an agent with its protected face
// opened, builders of phone messages (XML text), and a small scripted phone
// behind the shared fake host.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "syncml/agent_recipient.h"
#include "syncml/callback.h"
#include "support/fake_host.h"
#include "support/phone_link.h"
#include "support/sent_messages.h"
#include "support/store_view.h"
#include "support/temp_home.h"
#include "syncml/elements.h"

namespace syncml::test {

class RecipientAgent : public CSyncMLAgent_Recipient {
public:
    using CSyncMLAgent_Recipient::_ParseAddEmt;
    using CSyncMLAgent_Recipient::_ParseAlertEmt;
    using CSyncMLAgent_Recipient::_ParseDelEmt;
    using CSyncMLAgent_Recipient::_ParseGetEmt;
    using CSyncMLAgent_Recipient::_ParseMapEmt;
    using CSyncMLAgent_Recipient::_ParsePutEmt;
    using CSyncMLAgent_Recipient::_ParseReplaceEmt;
    using CSyncMLAgent_Recipient::_ParseResultsEmt;
    using CSyncMLAgent_Recipient::_ParseStatusEmt;
    using CSyncMLAgent_Recipient::_ParseSyncEmt;
    using CSyncMLAgent_Recipient::m_bMoreData;
    using CSyncMLAgent_Recipient::m_bNoNumberOfChanges;
    using CSyncMLAgent_Recipient::m_bSlowSync;
    using CSyncMLAgent_Recipient::m_bUserMaxMsgSize;
    using CSyncMLAgent_Recipient::m_bUserMaxObjSize;
    using CSyncMLAgent_Recipient::m_nAlertCode;
    using CSyncMLAgent_Recipient::m_nAuthStatus;
    using CSyncMLAgent_Recipient::m_nCmdID;
    using CSyncMLAgent_Recipient::m_nCodec;
    using CSyncMLAgent_Recipient::m_nFixedMaxMsgSize;
    using CSyncMLAgent_Recipient::m_nLastStatus;
    using CSyncMLAgent_Recipient::m_nMaxAddItem;
    using CSyncMLAgent_Recipient::m_nMaxDeleteItem;
    using CSyncMLAgent_Recipient::m_nMaxMsgSize;
    using CSyncMLAgent_Recipient::m_nMaxObjSize;
    using CSyncMLAgent_Recipient::m_nMaxReplaceItem;
    using CSyncMLAgent_Recipient::m_nMsgID;
    using CSyncMLAgent_Recipient::m_nPeerFreeID;
    using CSyncMLAgent_Recipient::m_nPeerFreeMem;
    using CSyncMLAgent_Recipient::m_pCurDB;
    using CSyncMLAgent_Recipient::m_progress;
    using CSyncMLAgent_Recipient::m_statusWait;
    using CSyncMLAgent_Recipient::m_strCTType;
    using CSyncMLAgent_Recipient::m_strLastAnchor;
    using CSyncMLAgent_Recipient::m_strLocalURI;
    using CSyncMLAgent_Recipient::m_strPeerLastAnchor;
    using CSyncMLAgent_Recipient::m_strPeerNextAnchor;
    using CSyncMLAgent_Recipient::m_strPeerURI;
    using CSyncMLAgent_Recipient::m_strSourceDB;
    using CSyncMLAgent_Recipient::m_strTargetDB;
    using CSyncMLAgent_Recipient::m_strVerCT;
    // The agent's own (base) message-size limit, which the recipient's
    // SetMaxMsgSize hides.
    void FixMaxMsgSize(int n) { CSyncMLAgent::SetMaxMsgSize(n); }
};

// --- Phone message text --------------------------------------------------------
// A phone header: MsgID, Target "PC", Source "IMEI:1"/"phone", optional MaxMsgSize and Cred.
std::string PhoneHeader(int msgID, int maxMsgSize = 0, bool cred = false);
// A whole message: header + body commands (+ <Final/>).
std::string PhoneMessage(int msgID, const std::string& commands, bool final, int maxMsgSize = 0,
                         bool cred = false);
// The sync Alert of the initial message (Target "./pcdb", Source "./contacts").
std::string SyncAlert(int cmdID, int code, const std::string& last, const std::string& next);
// Text written as XML text ('&', '<', '>' as references), as the phone writes its values.
std::string Escape(const std::string& text);
// One Add/Replace/Delete item sent by the phone (Source LocURI uid, data in CDATA, split where
// it holds "]]>"; or written as escaped text).
std::string PhoneItem(const std::string& uid, const std::string& data, bool more = false, bool escaped = false);
std::string PhoneCommand(const char* name, int cmdID, const std::string& items, const std::string& meta = "");
// A Sync of the phone (Target "./pcdb", Source "./contacts") holding commands.
std::string PhoneSync(int cmdID, const std::string& commands, int numberOfChanges = -1);
std::string PhoneStatus(int cmdID, int msgRef, int cmdRef, const char* cmd, const std::string& targetRef,
                        const std::string& sourceRef, int code);

// --- Scripted phone behind the host's callbacks ---------------------------------
struct PhoneScript {
    std::string lastAnchor = "0";     // the phone's Last anchor in its Alert
    std::string nextAnchor = "1000";
    int alertCode = 200;
    int maxMsgSize = 0;               // announced MaxMsgSize (0: none)
    int maxObjSize = 0;               // the phone's chunk size for its own large items (0: none)
    // The phone's changes: one entry per client-phase message, each a list of
    // (command, uid, data); the last message is Final.
    struct Change {
        std::string cmd;  // "Add", "Replace", "Delete"
        std::string uid;
        std::string data;
    };
    std::vector<std::vector<Change>> clientMessages;
    int statusCodeOverride = 0;       // nonzero: every status for a PC change gets this code
    bool escapedData = false;         // the phone writes its items' data as escaped text, not CDATA
};

// The phone behind a fake host: it opens with its Alert, answers every
// message of the agent with Statuses (and a Map for the PC's Adds), sends its
// changes, and keeps its own store. The host's faults and records apply.
class ScriptedPhone : public FakeHost {
public:
    explicit ScriptedPhone(PhoneScript script);
    ScriptedPhone(const ScriptedPhone&) = delete;  // the host's hooks point at this phone
    ScriptedPhone& operator=(const ScriptedPhone&) = delete;

    bool wbxml = false;        // messages travel as WBXML (`sent` keeps them as XML text)
    int garbageAt = -1;        // receive index at which garbage is delivered instead

    // What happened, besides the host's records.
    std::vector<std::string> received;   // the phone's messages as XML text
    std::map<std::string, std::string> items;  // the phone's store: its uid -> data
    std::map<std::string, std::string> pcUidOf;  // phone uid -> PC uid (from Adds)

    // The next phone message (XML text); empty when the phone has nothing to say.
    std::string NextMessage();

private:
    std::optional<std::string> Reply();
    std::string StatusesFor(CSyncMLEmtSyncML& msg, int& cmdID, std::string& maps);

    struct Chunk {
        std::string cmd, uid, data;
        bool more = false;
        int size = 0;  // full size, announced on a first chunk
    };
    PhoneScript m_script;
    std::vector<std::vector<Chunk>> m_client;  // client-phase messages, large items split
    int m_msgID = 0;
    size_t m_clientIndex = 0;
    std::map<std::string, std::string> m_partial;  // chunks arriving from the PC
};

// --- Assertions helpers -----------------------------------------------------------
// Gives the agent the phone's callbacks and its codec.
void Attach(RecipientAgent& agent, ScriptedPhone& phone);
// Kinds of the PC's changes per message ("" for a message without, "Add+Delete" for mixed).
std::vector<std::string> ChangeKinds(const std::vector<std::string>& sent);
// The first Alert of a message.
inline CSyncMLEmtAlert* OwnAlert(CSyncMLEmtSyncML& doc) { return doc.GetSyncBody()->GetFirstAlert(); }

}  // namespace syncml::test
