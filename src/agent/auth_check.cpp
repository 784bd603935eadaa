// Credential checks, digests, nonces and challenge texts.
#include "agent/auth_check.h"


#include "platform/base64.h"
#include "platform/environment.h"

namespace syncml::agent {

namespace {

// Strips spaces, tabs, CR and LF from both ends and returns a view into the same text. An
// all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// b64(md5(b64(hash) ":" nonce)), hash being MD5 of "user:password".
std::string DigestOver(const platform::Md5Hash& userPassword, std::string_view nonce) {
    // The 16-byte hash becomes 24 Base64 characters, so with the nonce "abc" inner is 24 + 1 + 3 =
    // 28 characters.
    std::string inner = platform::Base64Encode(userPassword.data(), userPassword.size());
    inner += ':';
    inner.append(nonce);
    const platform::Md5Hash outer = platform::Md5Digest(inner);
    // Inner is derived from the password hash, so it is zeroed before its memory is released.
    Wipe(inner);
    return platform::Base64Encode(outer.data(), outer.size());
}

}  // namespace

// The three Update calls hash "user:password" without building a joined copy that holds the
// password.
AuthSetting::AuthSetting(std::string_view user, std::string_view password, AuthAccept accept) : m_accept(accept) {
    platform::Md5 md5;
    md5.Update(user);
    md5.Update(":");
    md5.Update(password);
    m_userPassword = md5.Final();
}

AuthSetting::~AuthSetting() {
    // The writes go through a volatile pointer so that they cannot be dropped as dead stores
    // before the object's memory is freed.
    volatile uint8_t* bytes = m_userPassword.data();
    for (std::size_t i = 0; i < m_userPassword.size(); ++i) bytes[i] = 0;
}

bool AuthSetting::Takes(AuthScheme scheme) const {
    switch (m_accept) {
        case AuthAccept::Any: return true;
        case AuthAccept::Basic: return scheme == AuthScheme::Basic;
        case AuthAccept::Md5: return scheme == AuthScheme::Md5;
    }
    // Reached only when m_accept holds a value outside the three enumerators.
    return false;
}

bool AuthSetting::CheckBasic(std::string_view b64) const {
    std::string clear;
    // Text that is not valid Base64 fails before anything is hashed.
    if (!platform::Base64Decode(b64, clear)) return false;
    // The decoded "user:password" is hashed the same way as in the constructor, so equal
    // credentials give equal 16-byte hashes.
    const platform::Md5Hash given = platform::Md5Digest(clear);
    Wipe(clear);
    const std::string_view a(reinterpret_cast<const char*>(given.data()), given.size());
    const std::string_view b(reinterpret_cast<const char*>(m_userPassword.data()), m_userPassword.size());
    return ConstantTimeEqual(a, b);
}

bool AuthSetting::CheckDigest(std::string_view b64, std::string_view nonce) const {
    if (nonce.empty()) return false;
    // White space around the digest, such as line breaks inside a Data element, is ignored.
    const std::string_view given = Trimmed(b64);
    // Both forms are always computed and compared, so the time does not tell which one matched.
    const bool raw = ConstantTimeEqual(given, DigestOver(m_userPassword, nonce));
    // This is the same digest, made over the nonce's Base64 text instead of its raw bytes.
    const bool encoded = ConstantTimeEqual(given, DigestOver(m_userPassword, platform::Base64Encode(nonce)));
    return raw || encoded;
}

AuthVerdict AuthSetting::Check(bool present, std::string_view type, std::string_view data, std::string_view nonce,
                               AuthScheme& used) const {
    // Set before any return, so a Missing verdict still reports the scheme a challenge should ask
    // for.
    used = ChallengeScheme();
    if (!present) return AuthVerdict::Missing;
    type = Trimmed(type);
    if (type.empty()) {
        // No declared type: whichever accepted kind matches.
        if (Takes(AuthScheme::Basic) && CheckBasic(data)) {
            used = AuthScheme::Basic;
            return AuthVerdict::Accepted;
        }
        if (Takes(AuthScheme::Md5)) {
            used = AuthScheme::Md5;
            return CheckDigest(data, nonce) ? AuthVerdict::Accepted : AuthVerdict::WrongDigest;
        }
        // Only Basic is taken, and the credential did not match it.
        used = AuthScheme::Basic;
        return AuthVerdict::WrongBasic;
    }
    // The type is compared exactly, after trimming, so a differently cased type falls through to
    // WrongScheme.
    if (type == kAuthBasicType) {
        used = AuthScheme::Basic;
        if (!Takes(AuthScheme::Basic)) return AuthVerdict::WrongScheme;
        return CheckBasic(data) ? AuthVerdict::Accepted : AuthVerdict::WrongBasic;
    }
    if (type == kAuthMd5Type) {
        used = AuthScheme::Md5;
        if (!Takes(AuthScheme::Md5)) return AuthVerdict::WrongScheme;
        return CheckDigest(data, nonce) ? AuthVerdict::Accepted : AuthVerdict::WrongDigest;
    }
    return AuthVerdict::WrongScheme;
}

std::string Md5Credential(std::string_view user, std::string_view password, std::string_view nonce) {
    platform::Md5 md5;
    md5.Update(user);
    md5.Update(":");
    md5.Update(password);
    // This gives the raw-nonce form that CheckDigest compares against, so a client using it passes
    // the check.
    return DigestOver(md5.Final(), nonce);
}

std::string NewNonce(platform::Environment& env) {
    unsigned char bytes[18];
    // Because 18 is a multiple of 3, the 18 bytes give exactly 24 Base64 characters with no '='
    // padding.
    env.RandomBytes(bytes, sizeof bytes);
    return platform::Base64Encode(bytes, sizeof bytes);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // A length mismatch alone makes the result false. Only the common prefix is compared: for
    // "abc" against "abd", diff = 'c' ^ 'd' = 7, so the result is false.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string ChallengeXml(AuthScheme scheme, std::string_view nonce) {
    const bool md5 = scheme == AuthScheme::Md5;
    std::string xml = "<Meta><Type xmlns=\"syncml:metinf\">";
    xml += md5 ? kAuthMd5Type : kAuthBasicType;
    xml += "</Type><Format xmlns=\"syncml:metinf\">b64</Format>";
    // Only MD5 carries a nonce, and it is sent Base64 encoded. CheckDigest still expects the raw
    // nonce.
    if (md5) xml += "<NextNonce xmlns=\"syncml:metinf\">" + platform::Base64Encode(nonce) + "</NextNonce>";
    return xml + "</Meta>";
}

void Wipe(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    // The length drops to zero after the bytes are overwritten.
    secret.clear();
}

}  // namespace syncml::agent
