// The Server Alerted Notification package ("application/vnd.syncml.ds.notification"):
// its header, body and sync items, the decoder that takes a package apart and
// the encoder that builds one.
//
// The 16 digest bytes are carried unchanged: neither class computes or checks
// the digest. Results are 1/true for success and 0/false (or -1, "") for
// failure; nothing throws.
#pragma once

#include <memory>
#include <vector>

#include "syncml/export.h"

// The notification header: protocol version, UI mode, initiator, session id
// and the server identifier.
class SYNCML_API CSAN_Header {
public:
    CSAN_Header() = default;
    CSAN_Header(const CSAN_Header&) = default;
    CSAN_Header& operator=(const CSAN_Header&) = default;
    virtual ~CSAN_Header();

    int m_nVersion = 0;               // 10, 11 or 12 (SyncML 1.0, 1.1, 1.2); 0 until set
    unsigned char m_nUIMode = 0;      // the 2-bit UI mode field
    unsigned char m_nInitiator = 0;   // 1 = server-initiated
    int m_nFutureUse = 0;             // the 27 reserved bits as read; the encoder writes zero
    unsigned short m_nSessionID = 0;
    unsigned short m_nServerIDLen = 0;  // 0 to 255
    char m_szServerID[256] = {};        // NUL-terminated server identifier
};

// One datastore the phone is asked to synchronise.
class SYNCML_API CSAN_SyncItem {
public:
    CSAN_SyncItem() = default;
    CSAN_SyncItem(const CSAN_SyncItem&) = default;
    CSAN_SyncItem& operator=(const CSAN_SyncItem&) = default;
    virtual ~CSAN_SyncItem();

    unsigned char m_nSyncType = 0;      // the alert code minus 200 (0 to 10)
    unsigned char m_nFutureUse = 0;     // the 4 reserved bits as read
    int m_nContentType = 0;             // the 24-bit content-type code: 7, 6, 3 or 0
    unsigned short m_nServerURILen = 0;  // 0 to 255
    char m_szServerURI[256] = {};        // NUL-terminated server URI of the datastore
};

// The notification body: the sync items and the vendor-specific bytes after them.
class SYNCML_API CSAN_Body {
public:
    CSAN_Body() = default;
    CSAN_Body(const CSAN_Body&) = delete;  // owns its items
    CSAN_Body& operator=(const CSAN_Body&) = delete;
    virtual ~CSAN_Body();

    unsigned char m_nSyncNum = 0;    // the 4-bit number of syncs
    unsigned char m_nFutureUse = 0;  // the 4 reserved bits as read
    std::vector<unsigned char> m_venderData;                   // its size is the vendor data length
    std::vector<std::unique_ptr<CSAN_SyncItem>> m_syncItems;  // in package order
};

// Everything one package holds, owned by value.
class SYNCML_API CSAN_Package {
public:
    CSAN_Package() = default;
    CSAN_Package(const CSAN_Package&) = delete;
    CSAN_Package& operator=(const CSAN_Package&) = delete;
    virtual ~CSAN_Package();

protected:
    CSAN_Header m_header;
    CSAN_Body m_body;
    unsigned char m_digest[16] = {};
};

// Takes a package apart and offers its values. Text and digest pointers stay
// valid until the next DecodeData, Reset, setter call or destruction.
class SYNCML_API CSAN_Decoder : public CSAN_Package {
public:
    CSAN_Decoder() = default;
    ~CSAN_Decoder() override;

    // Reads the n bytes at p. 1 when the package is well formed and its parts
    // add up to exactly n bytes; 0 otherwise (too short, version other than
    // 10/11/12, no syncs, a sync type outside 206..210, an unknown content type,
    // or a declared length running past the end). Never reads beyond p + n.
    // On success the header, digest and vendor data are replaced and the items
    // are appended to those already held: call Reset() before decoding another
    // package. On failure nothing changes.
    int DecodeData(const unsigned char* p, int n);

    // Clears the header, the server identifier, the digest, every sync item and
    // the vendor data.
    void Reset();

    int GetVersion() const;                   // 10, 11, 12, or 0 when unset
    const char* GetVersionText() const;       // "SyncML/1.0", "SyncML/1.1", "SyncML/1.2", or ""
    int GetUIMode() const;
    int IsInitiator() const;                  // 1 when the initiator bit is set, else 0
    unsigned short GetSessionID() const;
    const char* GetServerURI() const;         // the server identifier
    int GetSyncNum() const;                   // the number of syncs of the last package read or built
    const unsigned char* GetDigestValue() const;  // 16 bytes

    // Per sync item i, counted from 0 in package order; a negative i or one
    // past the last item is absent.
    int GetSyncType(int i) const;                  // the alert code (206..210 when decoded), -1 when absent
    int GetContentType(int i) const;               // -1 when absent
    const char* GetContentTypeText(int i) const;   // e.g. "text/x-vcard (0x07)"; "" when absent or unknown
    const char* GetServerDatabaseURI(int i) const;  // "" when absent

protected:
    const CSAN_SyncItem* _GetSyncItem(int i) const;
};

// Builds a package from values set one by one. Being a decoder, it also has
// every getter.
class SYNCML_API CSAN_Encoder : public CSAN_Decoder {
public:
    CSAN_Encoder() = default;
    ~CSAN_Encoder() override;

    bool SetVersion(int v);               // only 10, 11 and 12 accepted
    bool SetUIMode(unsigned char m);      // only 0 to 3 (the field has two bits) accepted
    void SetServerInitiator();            // sets the initiator bit; it cannot be cleared
    void SetSessionID(unsigned short id);
    // The server identifier becomes exactly the text id; false (nothing
    // changes) when id is null or longer than 255 characters.
    bool SetServerURI(const char* id);

    // Appends a sync item and returns its index, or -1 (nothing added) when
    // syncType is outside 200..210, contentType is not 7, 6, 3 or 0, serverURI
    // is null or longer than 255 characters, fifteen items (the most a package
    // can count) are already held, or memory runs out.
    int CreateSyncItem(int syncType, int contentType, const char* serverURI);

    // Replaces the vendor data with a copy of the n bytes at p (n == 0 clears
    // it). False, nothing changed, for n < 0, p null with n > 0, or no memory.
    bool SetVenderInfo(const unsigned char* p, int n);

    // Copies the 16 digest bytes at p; false unless p is not null and n == 16.
    bool SetDigestValue(const unsigned char* p, int n);

    // Builds the package into a new buffer: 1 with p and n set, the caller
    // owning p and releasing it with delete[]; 0 with p and n untouched when
    // there is no sync item, an item's server URI is empty, the number of
    // syncs does not match the items held (two decodes without Reset), the
    // package would exceed INT_MAX bytes, or memory runs out.
    int EncodeData(unsigned char*& p, int& n);
};
