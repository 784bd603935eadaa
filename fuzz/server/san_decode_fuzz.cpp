// Fuzz target: decodes arbitrary bytes as a notification package. A package
// that decodes is copied into an encoder through the getters; whatever the
// encoder builds from it must decode again to the same values.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "syncml/san.h"

namespace {

#define SAN_CHECK(condition)                                                        \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

// Shows the vendor bytes and the item count, which have no public getter.
class Inspector : public CSAN_Encoder {
public:
    const std::vector<unsigned char>& Vendor() const { return m_body.m_venderData; }
    int ItemCount() const { return static_cast<int>(m_body.m_syncItems.size()); }
};

void CheckSameValues(const Inspector& a, const Inspector& b) {
    SAN_CHECK(a.GetVersion() == b.GetVersion());
    SAN_CHECK(a.GetUIMode() == b.GetUIMode());
    SAN_CHECK(a.IsInitiator() == b.IsInitiator());
    SAN_CHECK(a.GetSessionID() == b.GetSessionID());
    SAN_CHECK(std::strcmp(a.GetServerURI(), b.GetServerURI()) == 0);
    SAN_CHECK(std::memcmp(a.GetDigestValue(), b.GetDigestValue(), 16) == 0);
    SAN_CHECK(a.GetSyncNum() == b.GetSyncNum() && a.ItemCount() == b.ItemCount());
    for (int i = 0; i < a.ItemCount(); ++i) {
        SAN_CHECK(a.GetSyncType(i) == b.GetSyncType(i));
        SAN_CHECK(a.GetContentType(i) == b.GetContentType(i));
        SAN_CHECK(std::strcmp(a.GetServerDatabaseURI(i), b.GetServerDatabaseURI(i)) == 0);
    }
    SAN_CHECK(a.Vendor() == b.Vendor());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return 0;
    Inspector decoded;
    if (!decoded.DecodeData(data, static_cast<int>(size))) {
        SAN_CHECK(decoded.GetVersion() == 0 && decoded.ItemCount() == 0);  // a refusal changes nothing
        return 0;
    }
    SAN_CHECK(decoded.GetSyncNum() >= 1 && decoded.GetSyncNum() <= 15 && decoded.ItemCount() == decoded.GetSyncNum());
    SAN_CHECK(decoded.GetVersion() >= 10 && decoded.GetVersion() <= 12);

    // Rebuild the package through the public setters.
    Inspector encoder;
    SAN_CHECK(encoder.SetVersion(decoded.GetVersion()));
    SAN_CHECK(encoder.SetUIMode(static_cast<unsigned char>(decoded.GetUIMode())));
    if (decoded.IsInitiator()) encoder.SetServerInitiator();
    encoder.SetSessionID(decoded.GetSessionID());
    SAN_CHECK(encoder.SetServerURI(decoded.GetServerURI()));
    SAN_CHECK(encoder.SetDigestValue(decoded.GetDigestValue(), 16));
    bool emptyURI = false;
    for (int i = 0; i < decoded.ItemCount(); ++i) {
        SAN_CHECK(decoded.GetSyncType(i) >= 206 && decoded.GetSyncType(i) <= 210);
        SAN_CHECK(*decoded.GetContentTypeText(i) != '\0');
        SAN_CHECK(encoder.CreateSyncItem(decoded.GetSyncType(i), decoded.GetContentType(i),
                                         decoded.GetServerDatabaseURI(i)) == i);
        emptyURI = emptyURI || *decoded.GetServerDatabaseURI(i) == '\0';
    }
    SAN_CHECK(encoder.SetVenderInfo(decoded.Vendor().data(), static_cast<int>(decoded.Vendor().size())));

    unsigned char* bytes = nullptr;
    int length = 0;
    const int encoded = encoder.EncodeData(bytes, length);
    SAN_CHECK(encoded == (emptyURI ? 0 : 1));  // an empty URI is the only thing the encoder refuses here
    if (!encoded) return 0;
    const std::unique_ptr<unsigned char[]> owned(bytes);
    SAN_CHECK(length <= static_cast<int>(size));  // reserved bits and text after a NUL are dropped, nothing added

    Inspector again;
    SAN_CHECK(again.DecodeData(bytes, length) == 1);
    CheckSameValues(again, encoder);
    CheckSameValues(again, decoded);
    return 0;
}
