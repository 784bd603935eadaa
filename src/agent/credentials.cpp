// The exported credential check and nonce maker (include/syncml/credentials.h).
#include "syncml/credentials.h"

#include <cstring>
#include <string>

#include "agent/auth_check.h"
#include "platform/base64.h"

int SyncMLCheckCredential(const char* user, const char* password, int accept, const char* type, const char* data,
                          const char* nonce) {
    using syncml::agent::AuthAccept;
    // Returns -1 for a null user or password, or for accept outside 0 to 2 (Any, Basic, Md5).
    if (user == nullptr || password == nullptr || accept < 0 || accept > 2) return -1;
    // The setting lives only for this call, and its destructor zeroes the hash on return.
    const syncml::agent::AuthSetting setting(user, password, static_cast<AuthAccept>(accept));
    syncml::agent::AuthScheme used = syncml::agent::AuthScheme::Basic;
    // A null data counts as no Cred (Missing). A null type or nonce becomes empty, and an empty
    // nonce makes every digest fail.
    switch (setting.Check(data != nullptr, type != nullptr ? type : "", data != nullptr ? data : "",
                          nonce != nullptr ? nonce : "", used)) {
        case syncml::agent::AuthVerdict::Accepted: return SYNCML_CRED_ACCEPTED;
        case syncml::agent::AuthVerdict::Missing: return SYNCML_CRED_MISSING;
        case syncml::agent::AuthVerdict::WrongScheme: return SYNCML_CRED_WRONG_TYPE;
        case syncml::agent::AuthVerdict::WrongBasic: return SYNCML_CRED_WRONG_BASIC;
        case syncml::agent::AuthVerdict::WrongDigest: return SYNCML_CRED_WRONG_DIGEST;
    }
    // Reached only if Check returns a value outside the five verdicts.
    return -1;
}

int SyncMLNewAuthNonce(char* nonce, char* wire, int size) {
    // 64 bytes holds the 24-character nonce and its 32-character Base64 form, each with its
    // terminator.
    if (nonce == nullptr || wire == nullptr || size < 64) return 0;
    syncml::platform::SystemEnvironment env;
    std::string raw = syncml::agent::NewNonce(env);
    // The raw nonce is the one CheckDigest takes, and the wire form is what ChallengeXml sends as
    // NextNonce.
    const std::string encoded = syncml::platform::Base64Encode(raw);
    std::memcpy(nonce, raw.c_str(), raw.size() + 1);
    std::memcpy(wire, encoded.c_str(), encoded.size() + 1);
    syncml::agent::Wipe(raw);
    return 1;
}
