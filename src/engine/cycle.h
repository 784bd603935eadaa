// The one message cycle that every session engine runs on: read and parse a
// peer message, take its header and begin the reply, hand each command to its
// handler, build the PC's change messages within the message size, and the
// loop of round trips. The agent classes keep their exported members and
// virtual slots; their bodies call in here with a small policy that says what
// differs (see docs/engine.md).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

namespace syncml::engine {

// One message of the peer, parsed. The header and body point into doc.
struct PeerMessage {
    CSyncMLEmtSyncML doc;
    CSyncMLEmtSyncHdr* header = nullptr;
    CSyncMLEmtSyncBody* body = nullptr;
};

// The commands a phase takes from the peer; anything else either ends the
// parse (unknownFails) or is passed over.
enum Command : unsigned {
    kStatus = 1u << 0,
    kAlert = 1u << 1,
    kGet = 1u << 2,
    kPut = 1u << 3,
    kResults = 1u << 4,
    kSync = 1u << 5,
    kMap = 1u << 6,
};
struct CommandTable {
    unsigned taken;
    bool unknownFails;
};
// The phone's changes (client phase) and the PC's package (server phase).
inline constexpr CommandTable kChangePhase{kStatus | kAlert | kGet | kResults | kSync | kMap, true};
// Messages after the PC's Final: statuses and maps (and what a client may add).
inline constexpr CommandTable kClosingMessage{kStatus | kMap, false};
inline constexpr CommandTable kClosingPackage{kStatus | kMap | kAlert | kSync | kPut | kResults, false};

// How the phone's changes inside its Sync are taken: one handler per command,
// each answering its command in body (CmdIDs advance when `advance` is set)
// and applying it to the store unless the agent's m_bApplyChanges is clear.
// 1, or 0 for a failure that ends the parse.
struct ChangeHandlers {
    using Handler = int (*)(CSyncMLAgent_Recipient& a, CSyncMLEmt* cmd, CSyncMLEmtSyncBody* body, bool advance);
    Handler add;
    Handler replace;
    Handler del;
};

// How the Item of an outgoing Add names the item (the message-store phones
// want more than the Source); null: a Source with the uid.
using AddAddressing = void (*)(CSyncMLEmtItem& item, const CxString& uid, const CxString& parent);

// What differs between the server phases of the engines.
struct ServerPhasePolicy {
    // A failed status of the phone ends the session (else it ends the PC's package).
    bool failOnRejectedStatus = false;
    // With nothing (more) to send the reply still carries a Sync, empty.
    bool emptySyncWhenDone = false;
    AddAddressing addressing = nullptr;
    // Bytes of the message already taken by other datastores of the session
    // (their commands share the message): the changes get the rest. With a
    // share, a message with no room left for a change is no failure: the
    // change waits for the next message.
    int reservedBytes = 0;
    // The handlers of the phone's changes; null: the Recipient's.
    const ChangeHandlers* changes = nullptr;
    // Called after the phone's commands of each message are taken and before
    // the PC's changes are looked at (a profile ends the phone's package
    // there); 0 ends the session.
    std::function<int()> afterPeerCommands;
    // The PC's pending changes stay in the store unsent (the mode takes the
    // phone's changes only): the package ends as if nothing were pending.
    bool holdChanges = false;
};

// What differs between the loops of round trips.
struct RoundTripPolicy {
    enum class Closing {
        None,        // the session ends with the answer that completes the PC's package
        OneMessage,  // the phone's one closing message is answered, then the session ends
        UntilFinal,  // closing messages are answered until the phone's Final
    };
    Closing closing = Closing::None;
    // The phone's last message of changes is answered with the PC's first batch.
    bool serverPackageAfterClientFinal = false;
    // Rounds of nothing but Statuses and Alert 222 allowed in a row (0: no bound).
    int maxIdleRounds = 0;
    // Set: a phone refusing the PC's Alert with 508 (refresh required) gets a
    // slow sync, which this prepares; the refusal is then no failure.
    std::function<void()> slowSyncOnRefresh;
    // With Closing::OneMessage / UntilFinal: the answer to a closing message.
    std::function<int(unsigned char*, int, CSyncMLEmtSyncML&, bool&)> closingMessage;
    // The class and operation named in the log line of the idle bound.
    const char* logName = "";
    // With Closing::UntilFinal: a Final answer of Statuses only ends the
    // session (the phone owes nothing more). Off where another party decides
    // that for the whole message (several datastores in one session).
    bool endOnQuietFinal = true;
    // Asked when the next message cannot be received: true when the session
    // is over for good reasons (the message that ended it went out), so a
    // loop whose package is complete ends well instead of failing.
    std::function<bool()> sessionOver;
};

struct Cycle {
    using Agent = CSyncMLAgent_Recipient;

    // Parses len bytes of XML text; false (and the session's failure noted)
    // when it is no SyncML message with a header and a body.
    static bool Open(Agent& a, unsigned char* buf, int len, PeerMessage& msg);
    // Takes the header (ParseHeader) and begins the reply: its body with the
    // Status for the header. Null when the header is refused.
    static CSyncMLEmtSyncBody* BeginReply(Agent& a, const PeerMessage& msg, CSyncMLEmtSyncML& reply);
    // The same for a reply and its probe copy (which consumes no command
    // number). False when the header is refused.
    static bool BeginReplyAndProbe(Agent& a, const PeerMessage& msg, CSyncMLEmtSyncML& reply,
                                   CSyncMLEmtSyncML& probe, CSyncMLEmtSyncBody*& out, CSyncMLEmtSyncBody*& probeOut);

    // Hands every command of body that the table takes to its handler, which
    // answers it in out (and again, measuring only, in probe when given). 0
    // when a handler fails or a command is not taken and the table says so.
    // changes: the handlers of the phone's changes inside a Sync (null: the Recipient's).
    static int Dispatch(Agent& a, CSyncMLEmtSyncBody& body, CSyncMLEmtSyncBody* out, CSyncMLEmtSyncBody* probe,
                        CommandTable table, const ChangeHandlers* changes = nullptr);
    // The phone's Sync: its Status, the sizes it announces, then each change
    // handed to its handler.
    static int TakeSync(Agent& a, CSyncMLEmt* sync, CSyncMLEmtSyncBody* body, bool advance,
                        const ChangeHandlers& changes);
    // The Recipient's handlers of the phone's changes.
    static const ChangeHandlers& RecipientChanges();

    // One message of the phone's changes: answered with statuses and, until
    // the phone's Final, an Alert 222 for its next message.
    // ParseSyncMsgClient's contract.
    static int ClientPhase(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done,
                           const ChangeHandlers* changes);

    // One server-phase message: the answer to the phone's message plus the
    // next batch of the PC's pending changes. ParseSyncMsgServer's contract.
    static int ServerPhase(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done,
                           const ServerPhasePolicy& policy);
    // Fills sync with the next batch of pending changes measured against the
    // probe: all deletes first, then replaces, then adds, one kind per
    // message; Final when nothing more can be sent. 0 ends the session.
    static int SendNextBatch(Agent& a, CSyncMLEmtSyncML& probe, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                             CSyncMLEmtSyncBody* out, bool& done, AddAddressing addressing, int reservedBytes = 0);
    static int SendPendingDeletes(Agent& a, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                  Agent::ProbeMeter& meter, int& sent);
    static int SendPendingChanges(Agent& a, bool add, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                  Agent::ProbeMeter& meter, int& sent, AddAddressing addressing);
    // Ends the session when pending changes can never be sent: 0, m_nLastStatus 413.
    static int FailUnsendable(Agent& a, const char* kind);

    // The round trips after the initial exchange, until the session ends. 1 or 0.
    static int RoundTrips(Agent& a, const RoundTripPolicy& policy);
    // Generates a document and hands it to WriteMsg; 1 when the host took it.
    static int Send(Agent& a, CSyncMLEmtSyncML& doc);
    // Receives the peer's next message into the receive buffer. 1 or 0.
    static int Receive(Agent& a, unsigned char*& buf, int& len);
    // Notes that the peer's message (len bytes of text) is no SyncML message
    // the session can use, with where it went wrong when the text tells; returns 0.
    static int FailUnreadable(Agent& a, const unsigned char* buf, int len, const char* otherwise);
    // Notes why the session fails (its first failure is kept); returns 0.
    static int Fail(Agent& a, ErrorCode code, const std::string& detail = {});
};

}  // namespace syncml::engine
