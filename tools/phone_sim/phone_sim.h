// SimulatedPhone: a scripted SyncML DS client (a phone) that talks to an agent through the
// host callbacks, with switches that make it misbehave, and a record of what it exchanged.
//
// Use:
//   syncml::sim::SimulatedPhone phone;                 // defaults: WBXML, SyncML 1.1, 16 KB messages
//   auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
//   contacts.Add("BEGIN:VCARD\r\n...END:VCARD\r\n");   // a change the next session sends
//   phone.BeginPhoneSession("./contacts");             // or BeginPcSession() for an agent that alerts
//   SSyncMLCallBack cb = phone.CallBack();             // hand it to the agent's SetCallBack
//   agent.SyncWritePB();                               // the agent runs the session against the phone
//   phone.SessionComplete(); phone.Log().statusesReceived; contacts.items; ...
//
// Everything runs on the caller's thread inside the callbacks. The callback record points at
// the phone, which must outlive every use of it. Nothing throws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "message_writer.h"
#include "phone_items.h"
#include "syncml/callback.h"

namespace syncml::sim {

// The kinds of credentials the phone can give in its first message.
enum class Credentials { Basic, Md5 };

struct PhoneConfig {
    std::string deviceId = "IMEI:350000000000001";  // the phone's address (header Source)
    std::string deviceName;                          // optional LocName of that address
    std::string manufacturer = "Syncml Sim";         // Man and Mod of its device information
    std::string model = "PhoneSim";
    std::string pcUri = "PC Suite";                  // the PC's address in a session the phone opens
    int version = 11;                                // 10, 11, 12: SyncML 1.0, 1.1, 1.2
    Codec codec = Codec::Wbxml;
    bool wbxmlStringTable = false;
    int maxMsgSize = 16384;  // announced in every header; the phone's messages stay within it and
                             // within the MaxMsgSize the PC announces, if smaller
    int maxObjSize = 0;      // > 0: announced as MaxObjSize in the sync Alert and the Sync
    int chunkSize = 0;       // > 0: own items longer than this go out in chunks of this size; the
                             // PC's announced MaxObjSize and the message size also split items
    std::string user;        // non-empty: credentials in the phone's first message
    std::string password;
    Credentials credentials = Credentials::Basic;  // the kind of the first try; a challenge names the next
    std::string nonce;       // the nonce of an MD5 credential; the PC's NextNonce replaces it
    int challengeRetries = 1;  // how many challenges (401/407 with Chal) the phone answers with a new try
    bool credentialsWhenChallenged = false;  // the first try goes without credentials
    bool challengeNewSession = false;  // a new try after a challenge starts a new session (new
                                       // SessionID, MsgID 1), as some clients do
    bool sendNumberOfChanges = true;
    bool takesNumberOfChanges = true;  // its device information says SupportNumberOfChanges
    bool putDevInfFirst = false;       // a session it opens starts with its device information (Put)
    bool mapsInClosingMessage = false;  // hold the Map for the PC's Adds until the message that
                                        // answers the PC's final package (else: the next message)
    bool slowSyncAsAdds = false;  // a slow sync sends every item as Add (as some phones do), not as Replace
    bool forceSlowSync = false;  // the next sync Alert asks for a slow sync (201) whatever the anchors
    int syncAlert = 0;           // > 0: the code the sync Alert opens with (200..210: two-way, slow,
                                 // one-way / refresh from the phone, one-way / refresh from the PC, and
                                 // the server-alerted 206..210 naming the same modes), whatever the
                                 // anchors; 0: 200, or 201 on a first sync or with forceSlowSync
    int anchorSeed = 1000;       // Next anchors are the decimal numbers from here on, one per session
    Spelling spelling = Spelling::Canonical;  // how the phone spells the XML of its messages
    bool base64Items = false;    // item data goes as base64 text with a Format b64 meta
    // Flows of real clients, each off by default:
    bool alert222AfterFinal = false;  // the PC's final package is answered once with Statuses and
                                      // Alert 222 without Final; the closing message (with every
                                      // Map) answers the PC's next final message
    bool bareMetinf = false;     // meta entries without their namespace (<Anchor><Last>.., <Type>)
    int suspendAtMessage = 0;    // > 1: the phone's k-th message of a session suspends it instead of
                                 // going on: Statuses, an Alert 224 for each datastore, Final; the
                                 // PC's answer ends the session unfinished (its commands are not
                                 // carried out), and the next session asks to resume (Alert 225)
};

// Misbehaviour switches; all counts start at 1, 0 switches the fault off. They stay set across
// sessions, the counters restart with each session.
struct PhoneFaults {
    int dropAtTransfer = 0;     // the k-th transport call (send or receive, counted together) fails,
                                // and so does every later one: the connection is gone
    int silentFromReceive = 0;  // from the agent's k-th receive on the phone has nothing to hand
                                // over (the receive fails); the agent's sends still arrive
    int garbageAtMessage = 0;   // the phone's k-th message goes out as `garbage` instead
    std::string garbage = std::string("\x02\x9f\x53\x6a\x00\xff\xfe\x01<SyncML>", 16);
    int failCommand = 0;        // the PC's n-th command (header excluded) is answered with failCode
                                // and not carried out
    int failCode = 500;
    int abortFromPoll = 0;      // the abort callback answers non-zero from its k-th call on
    long long sizeSkew = 0;     // != 0: a chunked item announces its length plus this as its Size
                                // (a Size below zero is left out)
};

struct WireMessage {
    bool fromPhone = false;
    std::string bytes;  // as they travelled
    std::string xml;    // the text: built by the phone, or decoded from the PC's bytes
};

struct StatusRecord {
    int msgRef = 0;
    int cmdRef = 0;
    std::string cmd;
    std::string targetRef;
    std::string sourceRef;
    int code = 0;
};

struct MapRecord {
    std::string pcUid;     // the uid under which the PC sent its Add
    std::string phoneUid;  // the phone's local uid for it
};

// What one session exchanged; cleared when a session begins.
struct SessionLog {
    std::vector<WireMessage> messages;         // in the order they travelled
    std::vector<StatusRecord> statusesSent;    // by the phone, for the PC's header and commands
    std::vector<StatusRecord> statusesReceived;
    std::vector<MapRecord> mapsSent;
    std::vector<std::string> problems;         // what the phone found wrong (bad PC input, refusals)
    std::vector<std::string> challenges;       // the nonce of each challenge of the PC (empty: Basic)
    std::vector<std::string> unserved;         // datastores whose sync Alert the PC answered 404 (a session
                                               // of several goes on without them)
    std::string pcDeviceInfo;                  // the PC's device information text, when it sent it
    int transfers = 0;                         // transport calls made by the agent
    int receives = 0;
    int abortPolls = 0;
    std::vector<SSyncMLProgress> progress;     // every progress report of the agent, in order

    int MessagesFromPhone() const;
    int MessagesFromPc() const;
    std::size_t BytesFromPhone() const;
    std::size_t BytesFromPc() const;
};

class SimulatedPhone {
public:
    explicit SimulatedPhone(PhoneConfig config = {});
    ~SimulatedPhone();
    SimulatedPhone(const SimulatedPhone&) = delete;
    SimulatedPhone& operator=(const SimulatedPhone&) = delete;

    PhoneConfig& Config() { return m_config; }
    PhoneFaults& Faults() { return m_faults; }

    // Adds a datastore (or returns the existing one with that uri). References stay valid for
    // the phone's lifetime.
    Datastore& AddDatastore(const std::string& uri, const std::string& contentType, const std::string& contentVersion);
    Datastore* FindDatastore(std::string_view uri);

    // A session the phone opens for one of its datastores: its first message (header, sync
    // Alert with anchors, Final) waits for the agent's first receive. pcDatastore is the PC's
    // datastore address named in the Alert (empty: the same as the phone's). False for an
    // unknown datastore.
    bool BeginPhoneSession(std::string_view datastore, std::string_view pcDatastore = {});
    // A session the phone opens for several of its datastores at once: a sync Alert for each in
    // its first message (in this order, the PC's address of each the same as the phone's), a Sync
    // for each in its package, a Map for each; every datastore keeps its own anchors and mode
    // (Datastore::syncAlert). False for an unknown or repeated datastore, or none.
    bool BeginPhoneSession(const std::vector<std::string>& datastores);
    // A session the PC opens: the phone waits for the agent's Alert 206 and answers it with its
    // initialisation package. The 206's item Target names the phone's datastore.
    void BeginPcSession();

    // The callback record for the agent: send, receive, progress and abort. Progress reports
    // are recorded in the log and handed to the sink, when one is set.
    SSyncMLCallBack CallBack();
    void SetProgressSink(std::function<void(const SSyncMLProgress&)> sink) { m_progressSink = std::move(sink); }

    const SessionLog& Log() const { return m_log; }
    // The PC's last package arrived and was answered; the anchors moved on.
    bool SessionComplete() const;
    // The phone suspended the running (or last) session and the PC answered that.
    bool SessionSuspended() const;
    // The running (or last) session exchanged everything (slow sync) for one of its datastores,
    // or for the one named.
    bool SlowSync() const;
    bool SlowSync(std::string_view datastore) const;
    // The mode of the PC's sync Alert in the running (or last) session (200..205) for its first
    // datastore, or for the one named; 0: none yet.
    int PcMode() const;
    int PcMode(std::string_view datastore) const;
    // The maps the phone knows: PC uid -> phone uid, over all sessions.
    const std::map<std::string, std::string>& KnownMaps() const { return m_knownMaps; }

    // The transport callbacks (also reachable through CallBack()).
    static int Send(void* param, unsigned char* data, int len, const char* contentType);
    static int Receive(void* param, unsigned char* buf, int* pLen, const char* contentType);
    static int Abort(void* param);
    static void Progress(void* param, SSyncMLProgress* progress);

private:
    struct Session;

    PhoneConfig m_config;
    PhoneFaults m_faults;
    SessionLog m_log;
    std::vector<std::unique_ptr<Datastore>> m_datastores;
    std::map<std::string, std::string> m_knownMaps;
    std::unique_ptr<Session> m_session;
    std::function<void(const SSyncMLProgress&)> m_progressSink;
    int m_anchorCounter = 0;
    int m_sessionCounter = 0;

    // The text of a message as it goes on the wire: in the configured spelling and metinf form.
    std::string WireText(const std::string& xml) const;
    void _ResetSession();
    bool _Open(const std::vector<std::pair<Datastore*, std::string>>& datastores);
    bool _Dropped();
    void _OnPcMessage(std::string_view wire);

    friend struct SessionAccess;
};

}  // namespace syncml::sim
