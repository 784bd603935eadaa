// Reading a notification package: every length is checked against the bytes
// that remain before it is used.
#include "server/san_parse.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "server/san_content_type.h"
#include "server/san_format.h"

namespace syncml::server {

namespace {

// Builds a refusal carrying the reason and the offset of the field that caused it.
SanParseResult Fail(SanParseError error, std::size_t offset) { return {error, offset}; }

bool IsVersion(int version) {
    return version == san::kVersion10 || version == san::kVersion11 || version == san::kVersion12;
}

}  // namespace

// Looks the reason up in the table; kNone has no entry, so a successful result maps to a default
// Error.
Error SanParseResult::ToError() const {
    struct Name {
        SanParseError error;
        bool truncated;
        const char* what;
    };
    // The truncated flag marks reasons caused by running out of bytes, which become kTruncated;
    // all others become kMalformed.
    static constexpr Name kNames[] = {
        {SanParseError::kTooShort, true, "fewer than the 25 bytes of every package"},
        {SanParseError::kBadVersion, false, "version other than 10, 11 or 12"},
        {SanParseError::kTruncatedIdentifier, true, "server identifier past the end"},
        {SanParseError::kMissingBody, true, "no number of syncs"},
        {SanParseError::kNoSyncs, false, "no sync"},
        {SanParseError::kTruncatedSync, true, "sync shorter than its five fixed bytes"},
        {SanParseError::kBadSyncType, false, "sync type outside 206..210"},
        {SanParseError::kBadContentType, false, "content type other than 7, 6, 3 or 0"},
        {SanParseError::kTruncatedURI, true, "server URI past the end"},
    };
    for (const Name& n : kNames) {
        if (n.error == error) {
            return Error(n.truncated ? ErrorCode::kTruncated : ErrorCode::kMalformed,
                         std::string("notification package: ") + n.what, offset);
        }
    }
    return {};
}

SanParseResult ParseSanPackage(const unsigned char* p, std::size_t n, CSAN_Header& header, CSAN_Body& body,
                               unsigned char (&digest)[16]) {
    // When the version check then fails, the digest and header.m_nVersion have already been
    // written.
    if (n < san::kMinPackageSize) return Fail(SanParseError::kTooShort, 0);
    std::memcpy(digest, p, san::kDigestSize);

    // Header: the fixed eight bytes are present, since n >= 25.
    const unsigned char* h = p + san::kHeaderOffset;
    // Example: bytes 0x03, 0x00 give (3 << 2) | 0 = 12; bytes 0x02, 0xD8 give 8 | 3 = 11.
    header.m_nVersion = (h[0] << san::kVersionHighShift) | (h[1] >> san::kVersionLowShift);
    if (!IsVersion(header.m_nVersion)) return Fail(SanParseError::kBadVersion, san::kHeaderOffset);
    header.m_nUIMode = static_cast<unsigned char>((h[1] >> san::kUIModeShift) & san::kUIModeMask);
    header.m_nInitiator = static_cast<unsigned char>((h[1] >> san::kInitiatorShift) & 1);
    // Byte 17 is taken whole, and the mask keeps its low three bits plus bytes 18 to 20, dropping
    // the version, UI mode and initiator bits.
    const uint32_t reserved = (uint32_t{h[1]} << 24) | (uint32_t{h[2]} << 16) | (uint32_t{h[3]} << 8) | h[4];
    header.m_nFutureUse = static_cast<int>(reserved & san::kHeaderFutureUseMask);
    header.m_nSessionID = static_cast<unsigned short>((p[san::kSessionIdOffset] << 8) | p[san::kSessionIdOffset + 1]);
    const std::size_t idLength = p[san::kServerIdLengthOffset];
    std::size_t pos = san::kServerIdOffset;
    // Subtracting from n instead of adding to pos cannot wrap; pos is 24 here and n is at least
    // 25.
    if (n - pos < idLength) return Fail(SanParseError::kTruncatedIdentifier, pos);
    std::memcpy(header.m_szServerID, p + pos, idLength);
    header.m_szServerID[idLength] = '\0';
    header.m_nServerIDLen = static_cast<unsigned short>(idLength);
    pos += idLength;

    // Body.
    if (n - pos < san::kBodyFixedSize) return Fail(SanParseError::kMissingBody, pos);
    // Both nibbles are stored before a count of 0 is refused.
    body.m_nSyncNum = static_cast<unsigned char>(p[pos] >> san::kNibbleShift);
    body.m_nFutureUse = static_cast<unsigned char>(p[pos] & san::kNibbleMask);
    if (body.m_nSyncNum == 0) return Fail(SanParseError::kNoSyncs, pos);
    pos += san::kBodyFixedSize;

    // Each pass checks the five fixed bytes before reading them and the URI length before copying,
    // and allocates an item only after both checks pass.
    for (int i = 0; i < body.m_nSyncNum; ++i) {
        const std::size_t start = pos;
        if (n - pos < san::kSyncFixedSize) return Fail(SanParseError::kTruncatedSync, start);
        // The high nibble is added back to 200, so only nibbles 6 to 10 pass; a package whose type
        // the encoder stored below 206 is refused here.
        const int type = san::kSyncTypeBase + (p[pos] >> san::kNibbleShift);
        if (type < san::kDecoderSyncTypeMin || type > san::kDecoderSyncTypeMax) {
            return Fail(SanParseError::kBadSyncType, start);
        }
        const int contentType = (p[pos + 1] << 16) | (p[pos + 2] << 8) | p[pos + 3];
        if (!IsSanContentType(contentType)) return Fail(SanParseError::kBadContentType, start + 1);
        const std::size_t uriLength = p[pos + 4];
        // n - pos is at least 5 after the earlier check, so subtracting 5 more cannot wrap.
        if (n - pos - san::kSyncFixedSize < uriLength) return Fail(SanParseError::kTruncatedURI, start + 4);

        auto item = std::make_unique<CSAN_SyncItem>();
        item->m_nSyncType = static_cast<unsigned char>(type - san::kSyncTypeBase);
        item->m_nFutureUse = static_cast<unsigned char>(p[pos] & san::kNibbleMask);
        item->m_nContentType = contentType;
        item->m_nServerURILen = static_cast<unsigned short>(uriLength);
        std::memcpy(item->m_szServerURI, p + pos + san::kSyncFixedSize, uriLength);
        item->m_szServerURI[uriLength] = '\0';
        body.m_syncItems.push_back(std::move(item));
        pos += san::kSyncFixedSize + uriLength;
    }

    // Whatever follows the last sync is vendor data, so the parts always add up to n.
    body.m_venderData.assign(p + pos, p + n);
    return {};
}

}  // namespace syncml::server
