// Bounds-checked reading of a notification package, with the place and reason
// of a refusal. CSAN_Decoder turns the result into its 1/0.
#pragma once

#include <cstddef>

#include "platform/error.h"

#include "syncml/san.h"

namespace syncml::server {

enum class SanParseError {
    kNone,
    kTooShort,             // fewer than the 25 bytes every package has
    kBadVersion,           // version other than 10, 11 or 12
    kTruncatedIdentifier,  // the server identifier runs past the end
    kMissingBody,          // no byte left for the number of syncs
    kNoSyncs,              // the number of syncs is 0
    kTruncatedSync,        // fewer than the five fixed bytes of a sync are left
    kBadSyncType,          // sync type outside 206..210
    kBadContentType,       // content type other than 7, 6, 3 or 0
    kTruncatedURI,         // a server URI runs past the end
};

struct SanParseResult {
    SanParseError error = SanParseError::kNone;
    std::size_t offset = 0;  // where the offending field starts
    bool ok() const { return error == SanParseError::kNone; }
    // The library's error for it: truncated or malformed, the field named, its offset.
    Error ToError() const;
};

// Reads the n bytes at p into header, body and digest, which the caller passes
// fresh: the sync items are appended to body.m_syncItems and the bytes after the
// last sync become body.m_venderData. Reads only p[0..n-1] and allocates only
// for items whose bytes are present. On failure the outputs hold whatever was
// read before the refusal. May throw std::bad_alloc.
SanParseResult ParseSanPackage(const unsigned char* p, std::size_t n, CSAN_Header& header, CSAN_Body& body,
                               unsigned char (&digest)[16]);

}  // namespace syncml::server
