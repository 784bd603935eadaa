// The initialisation package of either side: the header rules, the reader of
// the phone's package (its sync Alert, anchors, sizes and the slow-sync
// decision, the Status echoing its anchors, the PC's own sync Alert), and the
// first message of a session that the PC opens.
#pragma once

#include "engine/cycle.h"

namespace syncml::engine {

// How a header is taken.
struct HeaderRules {
    bool takeVersions = true;          // the phone's VerDTD/VerProto become the session's
    bool requireMsgID = true;          // a header without MsgID is refused
    bool sessionOnlyWhenGiven = false; // an empty SessionID keeps the session's own
    bool fixedSizeReplaces = true;     // the host's fixed size replaces the phone's MaxMsgSize
};
inline constexpr HeaderRules kPeerHeader{};                        // every message the phone opens or answers
inline constexpr HeaderRules kAlertedHeader{false, false, true, false};  // the package that answers the PC's Alert

// How the PC answers the phone's sync Alert: the code of the Status for it,
// the code of the PC's own sync Alert, and whether the store is emptied first.
struct AlertAnswer {
    int status;
    int own;
    bool emptyStore;
};
// The answer for the phone's alert code (225 for a request to resume); `slow` tells that the anchors (or
// the agent) ask for a slow sync.
using AlertRule = AlertAnswer (*)(int code, bool slow);

// What differs between the readers of an initialisation package.
struct InitialPolicy {
    bool pcAlerted = false;   // the package answers the PC's Alert 206 (the PC opened the session)
    // Null: a slow sync is answered 508 with the PC's Alert 201 and the store
    // emptied; otherwise 200 and the PC's Alert 200.
    AlertRule answer = nullptr;
};
inline constexpr InitialPolicy kPhoneOpened{false};
inline constexpr InitialPolicy kPcOpened{true};

struct Initial {
    using Agent = CSyncMLAgent_Recipient;

    // Takes the session parameters of a header and creates the reply's
    // header. 1, or 0 when the header is null or refused by the rules.
    static int ReadHeader(Agent& a, CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncML& reply, HeaderRules rules);
    // The phone's initialisation package (len bytes of XML text) and the
    // answer into reply. 1, or 0 when it is unusable.
    static int ReadPackage(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, InitialPolicy policy);
    // The first message of a PC-opened session (header and Alert 206). 1, or
    // 0 when an address is missing (nothing built) or an element cannot be made.
    static int FirstMessage(Agent& a, CSyncMLEmtSyncML& doc, const char* verDTD, const char* verProto,
                            const char* credential, bool requireAddresses);
    // First message out, the phone's package in, the answer out. 1 or 0.
    template <class A>
    static int Run(A& a) {
        {
            CSyncMLEmtSyncML first;
            a.DeclareSyncML(first);
            if (!a.PrepareInitMsg(first)) return 0;
            if (!Cycle::Send(a, first)) return 0;
        }
        unsigned char* buf = nullptr;
        int len = 0;
        if (!Cycle::Receive(a, buf, len)) return 0;
        return AnswerInitialMsg(a, buf, len);
    }
    static int AnswerInitialMsg(Agent& a, unsigned char* buf, int len);
};

}  // namespace syncml::engine
