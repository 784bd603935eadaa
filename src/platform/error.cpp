// The message table of ErrorCode and the text of an Error.
#include "platform/error.h"

namespace syncml {

// Returns string literals, so the text lives for the whole program and the caller never frees it.
const char* ErrorMessage(ErrorCode code) {
    // A value outside the listed enumerators, such as an integer cast to ErrorCode, matches no
    // case and falls through to the line after the switch.
    switch (code) {
        case ErrorCode::kNone: return "no error";
        case ErrorCode::kTruncated: return "the input ends inside a field";
        case ErrorCode::kMalformed: return "malformed input";
        case ErrorCode::kTooLarge: return "a size beyond what the input holds or the library takes";
        case ErrorCode::kTooDeep: return "nesting too deep";
        case ErrorCode::kUnsupported: return "a construct this library does not take";
        case ErrorCode::kSendFailed: return "the message could not be sent (the host's send failed)";
        case ErrorCode::kReceiveFailed: return "no message arrived (the host's receive failed: link dropped or the phone stopped answering)";
        case ErrorCode::kNotSyncML: return "the phone's message is not usable SyncML";
        case ErrorCode::kAborted: return "stopped by the host";
        case ErrorCode::kPeerRefused: return "the phone refused a command of the PC";
        case ErrorCode::kCredentials: return "the phone's credentials were refused";
        case ErrorCode::kUnsendable: return "a pending change does not fit into any message";
        case ErrorCode::kNoProgress: return "the phone and the PC only waited on each other";
        case ErrorCode::kStoreNotWritten: return "the result could not be saved (disk full or read-only folder)";
        case ErrorCode::kNoStore: return "no store selected";
        case ErrorCode::kSuspended: return "the phone suspended the session";
        case ErrorCode::kNotReady: return "the session is not set up";
        case ErrorCode::kNoDatastore: return "no datastore to synchronise";
        case ErrorCode::kDatastoreFailed: return "a datastore's session failed";
    }
    return "unknown error";
}

std::string Error::Text() const {
    // Example: kTruncated with detail "header" and offset 12 gives "header: the input ends inside
    // a field at byte 12"; with no detail the message stands alone.
    std::string text = detail.empty() ? std::string(ErrorMessage(code)) : detail + ": " + ErrorMessage(code);
    // kNoOffset, the largest size_t, marks an error with no position, so offset 0 is still
    // reported as "at byte 0".
    if (offset != kNoOffset) text += " at byte " + std::to_string(offset);
    return text;
}

}  // namespace syncml
