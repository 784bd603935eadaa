// One item of the phone's Add or Replace as the change handlers take it (its
// uid, parent, bytes, chunk flag; base64 data decoded), and the store call
// that adds it, giving an item recovered from the backup the phone's bytes.
#pragma once

#include <string>

#include "engine/incoming_object.h"
#include "syncml/elements.h"
#include "syncml/store.h"

namespace syncml::recipient {

// Status of an item whose data does not decode as its Format says.
constexpr int kUndecodable = 400;

// What the change handlers read from one item of the phone.
struct PhoneItem {
    CxString uid;
    CxString parent;
    int length = 0;
    bool more = false;
    bool undecodable = false;  // the data is marked b64 but is no base64
    // The bytes (length of them): in the element, or the decoded b64 data.
    // Asked for each time, so that a copy or move of the item never points
    // into another item's string.
    const char* Data() const { return fromDecoded ? decoded.data() : raw; }

    const char* raw = nullptr;  // the element's value
    bool fromDecoded = false;
    std::string decoded;  // the bytes of b64 data, with the terminator a parsed value has
};

// The item as the store takes it. Data marked b64 (on the item or its command) is stored as
// the bytes it stands for; items going out are never encoded, so a later session sends the
// phone those bytes. Data() points into the element (or into `decoded`).
PhoneItem ReadItem(CSyncMLEmtItem& item, const CSyncMLEmtMeta* commandMeta);

// An item of the phone's Add (`add`) or Replace put through the chunk rule.
struct Arrival {
    int status = 0;  // the code to answer with, the store untouched (213, 424, 412); 0: take the item
    const char* data = nullptr;  // the whole item for the store (data, length, parent), when status is 0
    int length = 0;
    const char* parent = nullptr;
};
// `in` read from `item` of a command with `commandMeta`. The data of a
// reassembled object lives in `incoming` until its next Take.
Arrival Reassemble(engine::IncomingObject& incoming, bool add, const PhoneItem& in, const CSyncMLEmtItem& item,
                   const CSyncMLEmtMeta* commandMeta);

// Adds a whole item of the phone to the store. After a failed session the store recovers an
// item whose uid its backup knows with the backup's handle and the backup's data, and that
// data may be older than what the phone sends now (the phone changed the item in the
// meantime). The phone's bytes are then put in, keeping the recovered handle, and `replaced`
// tells that the item must be completed as a replace (it is no longer a pending add). The
// handle, or -1.
int AddPhoneItem(CSyncMLDB_CT& db, const char* data, int length, const CxString* uid, const char* parent,
                 bool& replaced);

}  // namespace syncml::recipient
