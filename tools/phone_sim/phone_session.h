// The protocol state of one session of the simulated phone (internal to the simulator).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "message_writer.h"
#include "phone_sim.h"
#include "xml_tree.h"

namespace syncml::sim {

struct SimulatedPhone::Session {
    enum class Stage {
        AwaitPcAlert,    // PC-opened session: waiting for the Alert 206
        AwaitInitReply,  // the phone's sync Alert went out; waiting for the PC's answer
        Syncing,         // the phone sends its changes, then takes the PC's
        Suspending,      // the phone asked to suspend; waiting for the PC's answer
        Closing,         // the PC's last package was answered
        Done,
        Failed,
    };

    // One of the phone's own changes still to be sent; offset counts bytes already sent in chunks.
    struct Outgoing {
        std::string command;  // "Add", "Replace", "Delete"
        std::string uid;
        std::size_t offset = 0;
    };
    // A command of the phone that waits for the PC's Status.
    struct Awaiting {
        std::string cmd;
        std::string uid;
        int expected = 200;
        bool lastPiece = true;
        int store = -1;  // index in stores of the datastore the command belongs to; -1: none
    };
    // A chunked item of the PC being assembled.
    struct Incoming {
        std::string command;
        std::string uid;
        std::string data;
        long long declaredSize = -1;
        Datastore* ds = nullptr;  // the datastore it goes to
    };
    // One datastore synchronised in the session: its mode, its package and what the PC acknowledged.
    struct Store {
        Datastore* ds = nullptr;
        std::string pcDb;      // the PC's datastore address
        int alertCode = 200;
        int mode = 200;        // the mode the phone asked for (206..210 as the modes they name)
        int pcMode = 0;        // the mode of the PC's sync Alert
        bool slow = false;
        bool refused = false;  // the PC answered its sync Alert 404: not served there, left out
        std::deque<Outgoing> outgoing;
        int numberOfChanges = 0;
        std::set<std::string> acknowledged;  // own uids the PC accepted completely
        std::vector<MapRecord> mapsToSend;

        // The phone sends every item it holds (slow sync, refresh from the phone).
        bool SendsAll() const { return slow || mode == 203; }
        // The PC sends no changes in the mode (one-way or refresh from the phone).
        bool PcSendsNothing() const { return !slow && (mode == 202 || mode == 203); }
    };

    Session(SimulatedPhone& owner, bool phoneOpens)
        : phone(owner), phoneOpened(phoneOpens), credentialKind(owner.m_config.credentials) {}

    SimulatedPhone& phone;
    bool phoneOpened;
    Stage stage = Stage::AwaitPcAlert;
    std::vector<Store> stores;  // in the order of the phone's sync Alerts
    std::size_t sending = 0;    // the store whose Sync goes out next in the phone's package
    std::string pcUri;     // the PC's address: Target of the phone's headers
    std::string sessionId;
    int msgId = 0;         // id of the phone's last message
    int pcMsgId = 0;       // id of the PC's message being answered
    int pcCommands = 0;    // the PC's commands seen so far (for the failing-status switch)
    int phoneMessages = 0; // the phone's messages handed over (for the garbage switch)
    int pcMaxMsgSize = 0;
    int pcMaxObjSize = 0;
    bool fatal = false;            // a refusal by the PC ends the phone's part
    bool ourPackageDone = false;   // the phone's last Sync message (with Final) went out
    bool complete = false;
    bool pcFinal = false;
    bool pcAskedNext = false;      // the PC's message carried an Alert 222 (next message, please)
    bool askedAfterFinal = false;  // the phone sent Alert 222 after its final package
    bool suspended = false;        // the phone suspended the session and the PC answered
    Credentials credentialKind;    // the kind of credential of the phone's next try
    int challengesAnswered = 0;
    bool retryAuth = false;        // the PC's message challenged the credentials: the phone tries again

    std::vector<StatusRecord> answers;                // statuses for the next message
    std::vector<std::pair<int, int>> resultsToSend;   // device-information Results (msgRef, cmdRef)
    std::map<std::pair<int, int>, Awaiting> awaiting;  // (msgId, cmdId) -> command
    std::optional<Incoming> incoming;
    std::optional<std::string> queued;                 // the phone's next message text

    // The store of the session whose datastore the address names (with or without "./"); null: none.
    Store* StoreFor(std::string_view uri);
    const Store* StoreFor(std::string_view uri) const { return const_cast<Session*>(this)->StoreFor(uri); }
    int IndexOf(const Store& store) const { return static_cast<int>(&store - stores.data()); }
    // Handles one PC message text and queues the phone's answer when there is one.
    void OnPcMessage(std::string_view xml);

    // Incoming side (phone_session.cpp; the PC's changes: phone_changes.cpp).
    void Problem(std::string what);
    void HandleStatus(const XmlNode& status);
    // Looks at the PC's Status for the phone's header: takes a NextNonce and decides on a new try.
    void HandleChallenge(const XmlNode& body);
    void HandleCommand(const XmlDocument& doc, const XmlNode& cmd, bool& sawAlert206);
    void HandleSync(const XmlNode& sync, int cmdId, bool fail);
    // store: the datastore the change goes to; null: none (answered 404 when unknown is set, else 500).
    void HandleChange(const XmlNode& change, Store* store, bool unknown = false);
    void Answer(int cmdRef, std::string cmd, std::string targetRef, std::string sourceRef, int code);
    void Commit();

    // Outgoing side (phone_outgoing.cpp; the Sync package: phone_package.cpp).
    void BeginAnchors();
    HeaderFields NextHeader(bool withCredentials);
    std::string AnswersXml(int& cmdId, bool closing = false);
    std::string SyncAlertXml(int cmdId, Store& store);
    // retry: the same package again after a challenge (same anchors, the answers to the PC's message).
    void QueueFirstMessage(bool retry = false);
    void QueueInitPackage(bool retry = false);
    void PrepareChanges();
    void QueueSyncMessage();
    // Adds as much of the store's Sync as fits to the message (syncs holds the Syncs before it);
    // false when it ends the message (full, or a chunk with more to come).
    bool AppendSync(Store& store, const std::string& header, const std::string& answersXml, std::string& syncs,
                    int& cmdId);
    // Statuses (and Map) for the PC; final: the message ends a package of the phone (closing:
    // the PC's last package was answered, so held Maps go out too); else an Alert 222 follows.
    void QueueAnswerMessage(bool final, bool closing);
    // Statuses, an Alert 224 for each datastore, Final: the phone suspends the session.
    void QueueSuspend();
    // The next message of the phone is the one that suspends the session.
    bool SuspendsNow() const;
    int MessageLimit() const;
    std::size_t WireSize(const std::string& xml);
    std::string DevInfType() const;
    // The phone's device information naming every datastore of the session.
    std::string DevInf() const;
};

}  // namespace syncml::sim
