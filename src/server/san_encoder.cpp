// CSAN_Encoder: the setters' acceptance rules and the writing of the package bytes.
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "server/san_content_type.h"
#include "server/san_format.h"
#include "syncml/san.h"

namespace san = syncml::server::san;

namespace {

// Length of a caller's text, looking at no more than one byte past the longest
// text a package can carry, so an unterminated buffer is not read far.
std::size_t BoundedLength(const char* text) { return strnlen(text, san::kMaxTextLength + 1); }

}  // namespace

CSAN_Encoder::~CSAN_Encoder() = default;

// Only the three version codes the format defines are accepted; any other value returns false and
// leaves the stored version unchanged.
bool CSAN_Encoder::SetVersion(int v) {
    if (v != san::kVersion10 && v != san::kVersion11 && v != san::kVersion12) return false;
    m_header.m_nVersion = v;
    return true;
}

bool CSAN_Encoder::SetUIMode(unsigned char m) {
    // The field has two bits; a larger value would spill into the version bits.
    if (m > san::kUIModeMask) return false;
    m_header.m_nUIMode = m;
    return true;
}

// Sets the initiator bit that EncodeData writes into byte 17; none of the setters here clears it.
void CSAN_Encoder::SetServerInitiator() { m_header.m_nInitiator = 1; }

void CSAN_Encoder::SetSessionID(unsigned short id) { m_header.m_nSessionID = id; }

// A null or over-long text is refused and the previous identifier stays. BoundedLength stops at
// 256, so a 300-character text measures 256 and is rejected without being read to its end.
bool CSAN_Encoder::SetServerURI(const char* id) {
    if (id == nullptr) return false;
    const std::size_t length = BoundedLength(id);
    if (length > san::kMaxTextLength) return false;
    std::memcpy(m_header.m_szServerID, id, length);
    m_header.m_szServerID[length] = '\0';
    m_header.m_nServerIDLen = static_cast<unsigned short>(length);
    return true;
}

// Returns the new item's index, 0 for the first, or -1 when a check fails or allocation throws; on
// -1 neither the list nor the count changes. The type is stored less 200, so 206 becomes 6, which
// EncodeData places in a high nibble.
int CSAN_Encoder::CreateSyncItem(int syncType, int contentType, const char* serverURI) {
    if (syncType < san::kSyncTypeBase || syncType > san::kEncoderSyncTypeMax) return -1;
    if (!syncml::server::IsSanContentType(contentType)) return -1;
    if (serverURI == nullptr) return -1;
    const std::size_t length = BoundedLength(serverURI);
    if (length > san::kMaxTextLength) return -1;
    auto& items = m_body.m_syncItems;
    // The number of syncs is a 4-bit field: a sixteenth item could not be counted.
    if (items.size() >= static_cast<std::size_t>(san::kMaxSyncs)) return -1;
    try {
        auto item = std::make_unique<CSAN_SyncItem>();
        item->m_nSyncType = static_cast<unsigned char>(syncType - san::kSyncTypeBase);
        item->m_nContentType = contentType;
        item->m_nServerURILen = static_cast<unsigned short>(length);
        std::memcpy(item->m_szServerURI, serverURI, length);
        item->m_szServerURI[length] = '\0';
        items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The count is raised only after push_back succeeded, which keeps it equal to the list size
    // that EncodeData requires.
    ++m_body.m_nSyncNum;
    return static_cast<int>(items.size()) - 1;
}

// Replaces the vendor bytes with a copy of the n bytes; n of 0 empties them, and a null p is
// allowed only then.
bool CSAN_Encoder::SetVenderInfo(const unsigned char* p, int n) {
    if (n < 0 || (p == nullptr && n > 0)) return false;
    try {
        m_body.m_venderData.assign(p, p + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The digest must be exactly 16 bytes; it is copied as given and becomes the first 16 bytes of the
// package.
bool CSAN_Encoder::SetDigestValue(const unsigned char* p, int n) {
    if (p == nullptr || n != static_cast<int>(san::kDigestSize)) return false;
    std::memcpy(m_digest, p, san::kDigestSize);
    return true;
}

// Returns 1 and hands the caller a new[] buffer in p with its size in n; on any failure returns 0
// and leaves p and n untouched. The size is computed first, so the buffer is allocated once and
// filled exactly.
int CSAN_Encoder::EncodeData(unsigned char*& p, int& n) {
    const std::size_t idLength = BoundedLength(m_header.m_szServerID);
    if (idLength > san::kMaxTextLength) return 0;
    const auto& items = m_body.m_syncItems;
    if (m_body.m_nSyncNum == 0) return 0;
    // A decoder reused without Reset() holds more items than its number of syncs;
    // writing them would give a package whose count disagrees with its contents.
    if (items.size() != m_body.m_nSyncNum || items.size() > static_cast<std::size_t>(san::kMaxSyncs)) return 0;

    // Example: a 10-byte identifier and one sync with a 20-byte URI, no vendor data: 25 + 10 + 5 +
    // 20 = 60 bytes.
    std::size_t size = san::kMinPackageSize + idLength;
    for (const auto& item : items) {
        const std::size_t uriLength = BoundedLength(item->m_szServerURI);
        // An item with an empty URI makes the whole encoding fail.
        if (uriLength == 0 || uriLength > san::kMaxTextLength) return 0;
        size += san::kSyncFixedSize + uriLength;
    }
    size += m_body.m_venderData.size();
    if (size > static_cast<std::size_t>(INT_MAX)) return 0;

    // The trailing () zero-fills the buffer, which is what leaves the reserved bits and every low
    // nibble zero without explicit writes.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]());
    if (!buffer) return 0;
    unsigned char* out = buffer.get();

    std::memcpy(out, m_digest, san::kDigestSize);
    out += san::kDigestSize;
    // Version 11 splits as 11 >> 2 = 2 in byte 16 and 11 & 3 = 3 in the top two bits of byte 17;
    // with UI mode 1 and the initiator set, byte 17 is 0xC0 | 0x10 | 0x08 = 0xD8.
    const int version = m_header.m_nVersion;
    *out++ = static_cast<unsigned char>(version >> san::kVersionHighShift);
    *out++ = static_cast<unsigned char>(((version & 3) << san::kVersionLowShift) |
                                        ((m_header.m_nUIMode & san::kUIModeMask) << san::kUIModeShift) |
                                        ((m_header.m_nInitiator & 1) << san::kInitiatorShift));
    out += 3;  // the reserved bits stay zero
    *out++ = static_cast<unsigned char>(m_header.m_nSessionID >> 8);
    *out++ = static_cast<unsigned char>(m_header.m_nSessionID & 0xFF);
    *out++ = static_cast<unsigned char>(idLength);
    std::memcpy(out, m_header.m_szServerID, idLength);
    out += idLength;

    *out++ = static_cast<unsigned char>(items.size() << san::kNibbleShift);
    // The URI length is measured again rather than read from m_nServerURILen, so the length byte
    // matches the bytes copied.
    for (const auto& item : items) {
        const std::size_t uriLength = BoundedLength(item->m_szServerURI);
        *out++ = static_cast<unsigned char>((item->m_nSyncType & san::kNibbleMask) << san::kNibbleShift);
        *out++ = static_cast<unsigned char>((item->m_nContentType >> 16) & 0xFF);
        *out++ = static_cast<unsigned char>((item->m_nContentType >> 8) & 0xFF);
        *out++ = static_cast<unsigned char>(item->m_nContentType & 0xFF);
        *out++ = static_cast<unsigned char>(uriLength);
        std::memcpy(out, item->m_szServerURI, uriLength);
        out += uriLength;
    }
    // Vendor data fills exactly the bytes still left, since it was counted last in size.
    if (!m_body.m_venderData.empty()) std::memcpy(out, m_body.m_venderData.data(), m_body.m_venderData.size());

    // Ownership of the buffer passes to the caller, who must release it with delete[].
    p = buffer.release();
    n = static_cast<int>(size);
    return 1;
}
