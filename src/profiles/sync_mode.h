// The sync modes a standard client opens a session with, and one datastore's
// session in its mode: which of the client's changes the PC takes, how the
// items of a client that sends all it holds are matched with the PC's, and
// what the PC sends.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "syncml/store.h"

namespace syncml::profiles {

enum SyncMode : int {
    kTwoWay = 200,
    kSlow = 201,
    kOneWayFromClient = 202,
    kRefreshFromClient = 203,
    kOneWayFromServer = 204,
    kRefreshFromServer = 205,
};

// The mode a client's sync Alert code asks for: 200..205 as they are, the
// codes of a server-alerted sync (206..210) as 200, 202, 203, 204, 205; 0 for
// a code that names no mode.
int ModeOfAlert(int code);
// True for the modes that carry changes since the last session and so need
// the anchors to match (else the PC asks for a slow sync: 508).
bool NeedsAnchors(int mode);

// The result of taking one item of the client.
struct Taken {
    int status = 0;   // the Status code for the client's command
    int handle = -1;  // the store's item, -1 when nothing was applied
};

// One datastore's session in its mode. Lives in the agent (one per agent,
// never shared); the store is handed in with every call.
//
// - 200 two-way, 202 one-way-from-client: the client's changes are applied;
//   an Add for an identifier the PC already holds replaces that item. 202
//   sends the PC nothing: its pending changes stay pending (Finish).
// - 201 slow, 203 refresh-from-client: the client sends everything it holds.
//   An item under an identifier the PC knows is that item; any other item
//   whose content equals an item of the PC that the client has not sent yet
//   (a PC item the client never mapped, say after it was killed before its
//   Map) is taken as that item. In a slow sync a PC item with a pending
//   replace or delete keeps it (the client's copy is not known to be a
//   change), and at the client's Final every PC item the client did not send
//   becomes an add. In a refresh from the client its copy always wins and the
//   PC items it did not send are removed without anything sent.
// - 204 one-way-from-server, 205 refresh-from-server: the client's changes
//   are refused (403, kept on its side); in 205 every item of the PC goes to
//   the client as an add.
// A client's item is stored as its bytes, without the zero byte the message
// parser ends every value with (the PC may send it back to a client).
class ModeSession {
public:
    // Starts the mode after the client's Alert is answered with `mode`.
    void Begin(CSyncMLDB_CT* db, int mode);
    int Mode() const { return mode_; }
    // The PC's pending changes are not sent in this mode.
    bool HoldsChanges() const { return mode_ == kOneWayFromClient || mode_ == kRefreshFromClient; }

    // The client's Add or Replace of one whole item (a chunked one once it is
    // reassembled, src/engine/incoming_object.h): `data`/`length` as the store
    // takes them (a parsed value counts its terminating zero).
    Taken Add(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent);
    Taken Replace(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent);
    // The status code for the client's Delete, applied.
    int Delete(CSyncMLDB_CT& db, const CxString& uid);
    // The client's Add, Replace and Delete are applied in this mode (else 403).
    bool TakesChanges() const { return mode_ != kOneWayFromServer && mode_ != kRefreshFromServer; }
    // The status code the client's command gets without anything applied
    // (the probe copy of a reply measures with it).
    int StatusOf(const char* command, bool more) const;

    // The client's package ended (its Final): the PC items it did not send
    // are dealt with as the mode says. Once per session; later calls do nothing.
    void EndClientPackage(CSyncMLDB_CT& db);
    // The session ended well: in 202 the pending replaces and deletes that
    // were not sent go back to items both sides know (pending adds are not
    // kept, as any unconfirmed add); the host enters them again next session.
    void Finish(CSyncMLDB_CT& db);

private:
    // The client sends all it holds (slow sync, refresh from the client).
    bool Full() const { return mode_ == kSlow || mode_ == kRefreshFromClient; }
    Taken TakeKnown(CSyncMLDB_CT& db, const SSyncML_CT_Item& item, const CxString& uid, const char* data,
                    int length, bool add);
    // A client item under an identifier the PC does not hold: an equal PC
    // item in a full sync, else a new item.
    Taken TakeNew(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent,
                  bool add);
    // An item of the PC not sent by the client yet whose content equals
    // `data` (-1: none); `except` is never taken.
    int Match(CSyncMLDB_CT& db, std::string_view data, int except = -1);

    int mode_ = kTwoWay;
    bool ended_ = false;
    std::unordered_set<int> seen_;                         // PC items the client sent in this session
    std::unordered_multimap<std::size_t, int> contents_;  // content hash -> PC item, in a full sync
};

}  // namespace syncml::profiles
