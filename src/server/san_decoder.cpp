// CSAN_Decoder: decoding a notification package and the getters over its values.
#include <cstring>
#include <new>

#include "server/san_content_type.h"
#include "server/san_format.h"
#include "server/san_parse.h"
#include "syncml/san.h"

CSAN_Decoder::~CSAN_Decoder() = default;

int CSAN_Decoder::DecodeData(const unsigned char* p, int n) {
    // A negative length is rejected; a length of 0 is passed on to the parser.
    if (p == nullptr || n < 0) return 0;
    try {
        CSAN_Header header;
        CSAN_Body body;
        unsigned char digest[16];
        // The package is parsed into locals, so a failed parse leaves the decoder's earlier values
        // untouched.
        if (!syncml::server::ParseSanPackage(p, static_cast<std::size_t>(n), header, body, digest).ok()) return 0;

        // Commit only a whole package. The one step that can throw comes first.
        m_body.m_syncItems.reserve(m_body.m_syncItems.size() + body.m_syncItems.size());
        m_header = header;
        std::memcpy(m_digest, digest, sizeof m_digest);
        m_body.m_nSyncNum = body.m_nSyncNum;
        m_body.m_nFutureUse = body.m_nFutureUse;
        // Vendor data is replaced, not appended like the items.
        m_body.m_venderData = std::move(body.m_venderData);
        // Items are appended: a decoder reused without Reset() holds the items of both packages.
        for (auto& item : body.m_syncItems) m_body.m_syncItems.push_back(std::move(item));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// shrink_to_fit releases the vectors' memory as well as emptying them; the digest is zeroed.
void CSAN_Decoder::Reset() {
    m_header = CSAN_Header();
    m_body.m_nSyncNum = 0;
    m_body.m_nFutureUse = 0;
    m_body.m_syncItems.clear();
    m_body.m_syncItems.shrink_to_fit();
    m_body.m_venderData.clear();
    m_body.m_venderData.shrink_to_fit();
    std::memset(m_digest, 0, sizeof m_digest);
}

int CSAN_Decoder::GetVersion() const { return m_header.m_nVersion; }

// Any version other than the three known ones gives an empty string.
const char* CSAN_Decoder::GetVersionText() const {
    namespace san = syncml::server::san;
    switch (m_header.m_nVersion) {
        case san::kVersion10: return "SyncML/1.0";
        case san::kVersion11: return "SyncML/1.1";
        case san::kVersion12: return "SyncML/1.2";
        default: return "";
    }
}

int CSAN_Decoder::GetUIMode() const { return m_header.m_nUIMode; }

// Only an initiator field of exactly 1 counts; any other value gives 0.
int CSAN_Decoder::IsInitiator() const { return m_header.m_nInitiator == 1 ? 1 : 0; }

unsigned short CSAN_Decoder::GetSessionID() const { return m_header.m_nSessionID; }

const char* CSAN_Decoder::GetServerURI() const { return m_header.m_szServerID; }

int CSAN_Decoder::GetSyncNum() const { return m_body.m_nSyncNum; }

const unsigned char* CSAN_Decoder::GetDigestValue() const { return m_digest; }

// Returns null for an out-of-range index, which the getters below turn into -1 or "".
const CSAN_SyncItem* CSAN_Decoder::_GetSyncItem(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= m_body.m_syncItems.size()) return nullptr;
    return m_body.m_syncItems[static_cast<std::size_t>(i)].get();
}

int CSAN_Decoder::GetSyncType(int i) const {
    const CSAN_SyncItem* item = _GetSyncItem(i);
    // The stored sync type is offset by kSyncTypeBase; a missing item gives -1.
    return item ? syncml::server::san::kSyncTypeBase + item->m_nSyncType : -1;
}

int CSAN_Decoder::GetContentType(int i) const {
    const CSAN_SyncItem* item = _GetSyncItem(i);
    return item ? item->m_nContentType : -1;
}

const char* CSAN_Decoder::GetContentTypeText(int i) const {
    const CSAN_SyncItem* item = _GetSyncItem(i);
    // A code not in the content-type table also gives "".
    return item ? syncml::server::SanContentTypeText(item->m_nContentType) : "";
}

const char* CSAN_Decoder::GetServerDatabaseURI(int i) const {
    const CSAN_SyncItem* item = _GetSyncItem(i);
    return item ? item->m_szServerURI : "";
}
