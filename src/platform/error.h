// The one error type of the library's insides: a code, the message of that
// code from one table, an optional detail and, for a decoder, the byte offset
// where the input went wrong. The exported API still speaks ints and bools;
// the boundary turns an Error into its result and keeps the words for the
// host (CSyncMLAgent::GetLastErrorText).
#pragma once

#include <cstddef>
#include <string>

namespace syncml {

enum class ErrorCode {
    kNone = 0,
    // Decoders of outside input.
    kTruncated,    // the input ends inside a field
    kMalformed,    // a field holds what its format forbids
    kTooLarge,     // a size beyond what the input holds or the library takes
    kTooDeep,      // nesting beyond the bound
    kUnsupported,  // a valid construct this library does not take
    // Sessions.
    kSendFailed,       // the host's send callback refused a message
    kReceiveFailed,    // the host's receive callback had no message
    kNotSyncML,        // a message of the peer is no SyncML message the session can use
    kAborted,          // the host asked to stop
    kPeerRefused,      // a status of the phone refused a command of the PC
    kCredentials,      // the phone's credentials were refused
    kUnsendable,       // a pending change never fits into a message
    kNoProgress,       // the peers only waited on each other
    kStoreNotWritten,  // the session's result could not be saved
    kNoStore,          // no store was selected
    kSuspended,        // the phone suspended the session (Alert 224)
    kNotReady,         // a session was run before it was set up
    kNoDatastore,      // no datastore of the phone's session can be synchronised
    kDatastoreFailed,  // the session of one datastore of several failed
};

// The fixed message of a code ("the input ends inside a field").
const char* ErrorMessage(ErrorCode code);

struct Error {
    static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

    ErrorCode code = ErrorCode::kNone;
    std::size_t offset = kNoOffset;
    std::string detail;  // what failed, in words ("notification package: sync type outside 206..210")

    Error() = default;
    Error(ErrorCode c, std::string what = {}, std::size_t at = kNoOffset) : code(c), offset(at), detail(std::move(what)) {}

    bool ok() const { return code == ErrorCode::kNone; }
    // "detail: message at byte N" (the parts that are set).
    std::string Text() const;
};

}  // namespace syncml
