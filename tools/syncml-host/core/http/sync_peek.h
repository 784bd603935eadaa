// A look at a phone's SyncML message before any agent sees it: the header
// fields that identify the session and the first Alert's target, the mapping
// of datastore names phones use to the tool's datastores, and the minimal
// reply that refuses a session.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/folders/datastores.h"

namespace syncml::host {

enum class WireCodec { Wbxml, Xml };

struct MessagePeek {
    std::string verDtd;        // "1.1", "1.2"
    std::string verProto;
    std::string sessionId;
    std::string msgId;
    std::string targetUri;     // header Target (the server)
    std::string sourceUri;     // header Source (the phone)
    bool hasCred = false;      // the header has a Cred
    std::string credType;      // its Meta Type ("" when none)
    std::string credData;      // its Data
    bool hasAlert = false;     // the body has an Alert
    std::string alertCmdId;
    std::string alertCode;     // its Data
    std::string alertTarget;   // its item's Target LocURI: the datastore the phone asks for
    std::string alertSource;   // its item's Source LocURI: the phone's datastore
    std::vector<std::string> alertTargets;  // the item Target of every Alert that has one, in order
};

// The codec of a request from its content type, or, when that says neither,
// from its first byte ('<' is XML text).
WireCodec CodecOf(std::string_view contentType, std::string_view body);
const char* ContentTypeOf(WireCodec codec);

// Message bytes to XML text (WBXML decoded by the library). false with `error`.
bool MessageText(WireCodec codec, std::string_view bytes, std::string& xml, std::string& error);
// XML text to message bytes. false when the text cannot be encoded.
bool MessageBytes(WireCodec codec, const std::string& xml, std::string& bytes);

// Reads the fields above from a message's XML text. false when it has no
// SyncHdr with a MsgID.
bool PeekMessage(std::string_view xml, MessagePeek& peek);
// Why PeekMessage refused a text, in the library's words where the text is no
// SyncML document (what is not closed or missing, and at which byte), else
// "the header has no MsgID".
std::string PeekFault(std::string_view xml);

// The datastore a phone's URI names: the tool's names with or without a
// leading "./", in any case, and the names phones commonly use (addressbook,
// card, contact, event, cal, todo, task, memo, note, ...). Null otherwise:
// an unknown name is never guessed.
const DatastoreInfo* DatastoreForUri(std::string_view uri);

// A complete reply to `peek`'s message: Status `headerCode` for its header
// (with `chal`, a Chal element, when given) and, when it has an Alert,
// `alertCode` for that Alert; Final. XML text.
std::string RefusalReply(const MessagePeek& peek, int alertCode, int headerCode = 200, const std::string& chal = "");

}  // namespace syncml::host
