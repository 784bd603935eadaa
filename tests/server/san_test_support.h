// Shared fixtures of the notification tests: example packages, an encoder that
// exposes the fields without getters, and small byte helpers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "syncml/san.h"

namespace syncml::test {

using Bytes = std::vector<unsigned char>;

inline Bytes MakeBytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

inline void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Version 12, UI mode 0, initiator, session 1, identifier "S", one sync
// (206, text/x-vcard, "./devinf11"), zero digest: 41 bytes.
inline Bytes ExamplePackage() {
    Bytes p(16, 0);
    const Bytes fields = MakeBytes({0x03, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 'S', 0x10, 0x60, 0x00, 0x00, 0x07, 0x0A});
    p.insert(p.end(), fields.begin(), fields.end());
    Append(p, "./devinf11");
    return p;
}

// Version 11, UI mode 3, initiator, session 0xBEEF, identifier "com.example.ds",
// syncs (207, text/x-vcalendar, "cal") and (210, text/plain, "notes"), vendor
// bytes 01 02 FF, digest 00 01 .. 0F: 60 bytes.
inline Bytes TwoSyncPackage() {
    Bytes p;
    for (int i = 0; i < 16; ++i) p.push_back(static_cast<unsigned char>(i));
    for (int b : {0x02, 0xF8, 0x00, 0x00, 0x00, 0xBE, 0xEF, 14}) p.push_back(static_cast<unsigned char>(b));
    Append(p, "com.example.ds");
    for (int b : {0x20, 0x70, 0x00, 0x00, 0x06, 3}) p.push_back(static_cast<unsigned char>(b));
    Append(p, "cal");
    for (int b : {0xA0, 0x00, 0x00, 0x03, 5}) p.push_back(static_cast<unsigned char>(b));
    Append(p, "notes");
    for (int b : {0x01, 0x02, 0xFF}) p.push_back(static_cast<unsigned char>(b));
    return p;
}

// An encoder that also shows the fields the public getters leave out.
class SanInspector : public CSAN_Encoder {
public:
    const Bytes& Vendor() const { return m_body.m_venderData; }
    int HeaderFutureUse() const { return m_header.m_nFutureUse; }
    int BodyFutureUse() const { return m_body.m_nFutureUse; }
    int ItemFutureUse(int i) const { return _GetSyncItem(i) ? _GetSyncItem(i)->m_nFutureUse : -1; }
    std::size_t ItemCount() const { return m_body.m_syncItems.size(); }
};

// The package the encoder builds, or an empty vector when EncodeData fails.
inline Bytes Encode(CSAN_Encoder& encoder) {
    unsigned char* p = nullptr;
    int n = 0;
    if (!encoder.EncodeData(p, n)) return {};
    const std::unique_ptr<unsigned char[]> owned(p);  // released with delete[]
    return Bytes(p, p + n);
}

// Decodes from a heap copy of exactly the given bytes, so that AddressSanitizer
// catches a read one byte past the end.
inline int DecodeExact(CSAN_Decoder& decoder, const Bytes& bytes) {
    const std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return decoder.DecodeData(copy.get(), static_cast<int>(bytes.size()));
}

}  // namespace syncml::test
