// The messages of a session with several datastores, as text: a client's
// message read into its header part and its commands (with what tells which
// datastore each belongs to), a message of the same header made of some of
// them, and the answers of the datastore agents read the same way so that
// their commands can share one message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace syncml::server {

// One command of a message, as written.
struct MessageCommand {
    std::string_view text;  // the whole element
    std::string name;       // its name without a namespace prefix: Alert, Sync, Map, Status, Put, ...
    std::string target;     // Alert (of its Item), Sync, Map: the Target's LocURI
    std::string source;     // the same for the Source
    int cmdID = 0;
    int cmdRef = -1;        // a Status's CmdRef (0: a message header), else -1
    int msgRef = 0;         // a Status's MsgRef
    int alertCode = 0;      // an Alert's Data
};

struct MessageParts {
    std::string_view head;  // everything up to the end of the SyncBody start tag
    std::string_view tail;  // everything from the SyncBody end tag on
    std::vector<MessageCommand> commands;  // in document order
    bool final = false;
    int msgID = 0;
    int maxMsgSize = 0;  // the header's MaxMsgSize; 0 when it gives none
};

// Reads a SyncML message (XML text, any well-formed spelling the model
// reads). false when it has no SyncML root with a header and a body.
bool ReadMessage(std::string_view xml, MessageParts& out);

// A message with msg's header holding the given commands (in that order), Final when msg was.
std::string Compose(const MessageParts& msg, const std::vector<const MessageCommand*>& commands);

// True for the Status answering a message header (CmdRef 0).
inline bool IsHeaderStatus(const MessageCommand& cmd) { return cmd.name == "Status" && cmd.cmdRef == 0; }

// True when every command is a Status: the message asks nothing of its receiver.
bool StatusesOnly(const MessageParts& msg);

// True when the message carries no change: only Statuses, and Syncs without
// an Item (a change always has one; an item's data never stands outside one).
bool NoChanges(const MessageParts& msg);

// The client's device information: the Data of its Put or Results of
// ./devinf1x, as XML text ("" when the message carries none).
std::string DevInfOf(const MessageParts& msg);

// The text of a Status answering `cmd` of message msgRef with `code`.
std::string StatusText(int cmdID, int msgRef, const MessageCommand& cmd, int code);

}  // namespace syncml::server
