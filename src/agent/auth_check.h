// Checking the credentials a phone gives in its message header against the
// ones the PC expects: Basic credentials, MD5 digest credentials with their
// nonces, and the texts of the challenge the PC answers with.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/md5.h"

namespace syncml::agent {

// The credential types as they travel in the Type of a Cred or Chal Meta.
inline constexpr const char* kAuthBasicType = "syncml:auth-basic";
inline constexpr const char* kAuthMd5Type = "syncml:auth-md5";

enum class AuthScheme { Basic, Md5 };

// Which credential types the PC takes (the values of SetAuthentication's type).
enum class AuthAccept { Any = 0, Basic = 1, Md5 = 2 };

// What a phone's credential amounts to.
enum class AuthVerdict {
    Accepted,
    Missing,       // the header had no Cred
    WrongScheme,   // a type the PC does not take (or does not know)
    WrongBasic,    // Basic credentials that do not match
    WrongDigest,   // an MD5 digest that does not match (wrong password, or an old nonce)
};

// The credentials the PC expects. Only the MD5 hash of "user:password" is
// kept, from which both kinds of credential are checked; the password itself
// is never stored. The hash is wiped when the setting is destroyed.
class AuthSetting {
public:
    AuthSetting(std::string_view user, std::string_view password, AuthAccept accept);
    ~AuthSetting();
    AuthSetting(const AuthSetting&) = delete;
    AuthSetting& operator=(const AuthSetting&) = delete;

    bool Takes(AuthScheme scheme) const;
    // The type a challenge asks for: MD5 unless only Basic is taken.
    AuthScheme ChallengeScheme() const { return Takes(AuthScheme::Md5) ? AuthScheme::Md5 : AuthScheme::Basic; }

    // b64 is the Base64 text of "user:password" as the phone sent it.
    bool CheckBasic(std::string_view b64) const;
    // b64 is the phone's digest; nonce the raw nonce it was made with. A
    // digest made over the nonce's Base64 text (as some clients do) is also
    // taken. An empty nonce never matches.
    bool CheckDigest(std::string_view b64, std::string_view nonce) const;

    // Checks a Cred of the given Meta Type (empty when the Meta had none) and
    // Data. present false: the header had no Cred. A Cred without a Type is
    // taken as whichever accepted kind it matches. `used` receives the kind
    // of credential that was checked.
    AuthVerdict Check(bool present, std::string_view type, std::string_view data, std::string_view nonce,
                      AuthScheme& used) const;

private:
    platform::Md5Hash m_userPassword;  // MD5 of "user:password"
    AuthAccept m_accept;
};

// The SyncML 1.1/1.2 MD5 credential: b64(md5(b64(md5(user ":" password)) ":" nonce)).
std::string Md5Credential(std::string_view user, std::string_view password, std::string_view nonce);

// A fresh nonce from the system's random source: 24 characters of the
// Base64 alphabet (printable, so that no client cuts it at a zero byte).
std::string NewNonce(platform::Environment& env);

// True when both texts are equal; the time taken depends only on their lengths.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// The inner XML of a Chal asking for credentials of the scheme; for MD5 it
// carries the nonce (Base64 encoded on the wire) as NextNonce.
std::string ChallengeXml(AuthScheme scheme, std::string_view nonce);

// Overwrites the bytes of a string with zeros before it is released.
void Wipe(std::string& secret);

}  // namespace syncml::agent
