// The phone's item arriving in chunks: the one rule every handler of the
// phone's Add and Replace uses to reassemble a large object before the store
// sees any of it, checking the whole object's length against the Size its
// first chunk announced.
#pragma once

#include <string>
#include <string_view>

#include "syncml/agent_recipient.h"
#include "syncml/elements.h"
#include "syncml/store.h"

namespace syncml::engine {

// Status of a chunked item whose bytes do not add up to its announced Size.
constexpr int kSizeMismatch = 424;
// Status of a chunk with more to come in the message that ends the phone's
// package: the rest can never arrive.
constexpr int kIncomplete = 412;

class IncomingObject {
public:
    enum class Step {
        kBuffered,      // a chunk with more to come was kept: answer 213
        kSingle,        // an item in one piece: the store takes its bytes as they came
        kWhole,         // the last chunk of an object: Data()/Length() hold the object for the store
        kSizeMismatch,  // the last chunk arrived but the length is not the announced Size: 424
        kIncomplete,    // a chunk with more to come at the end of the package: 412, dropped
    };

    // One item of the phone's Add (`add`) or Replace: `bytes` as the parser
    // gives them (one terminating zero, when present, is not part of them),
    // `more` its MoreData flag, `size` the announced Size (-1 when none; only a
    // first chunk's counts), `parent` its SourceParent (a first chunk's counts).
    // An item that is not the next chunk of the object in progress (another
    // identifier or command) ends that object unfinished: it is dropped and
    // counted in Dropped(). Only an object of more than one chunk is checked
    // against its Size; without a Size it is taken as it arrived.
    Step Take(bool add, const CxString& uid, std::string_view bytes, bool more, long long size, const char* parent);

    // After kWhole: the whole object with the zero byte a parsed value ends
    // with (the length counts it), as the store takes a whole item, and the
    // parent its first chunk named (null: none). Valid until the next Take.
    const char* Data() const { return whole_.data(); }
    int Length() const { return static_cast<int>(whole_.size()); }
    const char* Parent() const { return parent_.empty() ? nullptr : parent_.c_str(); }

    // Whether the message being taken ends the phone's package (set before
    // its commands are taken).
    void PackageEnds(bool ends) { packageEnds_ = ends; }
    // True while a chunked object waits for its next chunk.
    bool InProgress() const { return open_; }
    // The package ended, or the session did: an unfinished object is dropped.
    // True when one was.
    bool Abandon();
    // Forgets everything, the count of dropped objects too (a new session).
    void Reset();
    // Unfinished objects dropped since the last Reset.
    int Dropped() const { return dropped_; }

private:
    bool Continues(bool add, const CxString& uid) const { return open_ && add == add_ && uid == uid_; }
    Step Judge(bool add, const CxString& uid, std::string_view bytes, bool more) const;

    bool open_ = false;
    bool add_ = false;
    bool packageEnds_ = false;
    CxString uid_;
    CxString parent_;
    long long size_ = -1;    // announced on the first chunk; -1: none
    bool overflow_ = false;  // more bytes arrived than the object may hold: refused at its end
    std::string whole_;      // the bytes so far (while open), the whole object with its zero (after kWhole)
    int dropped_ = 0;
};

// The Size of a first chunk, from the item's Meta or else its command's; -1
// when none is announced or it is no decimal number.
long long AnnouncedSize(const CSyncMLEmtItem& item, const CSyncMLEmtMeta* commandMeta);

// The agent's incoming object (made on first use).
struct Incoming {
    static IncomingObject& Of(CSyncMLAgent_Recipient& agent);
};

}  // namespace syncml::engine
