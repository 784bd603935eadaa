// Checking a phone's credentials outside a session, the way the agents check
// them: for a host that refuses an unknown phone before it starts a session
// (and so before any store or buffer is made for it).
#pragma once

#include "syncml/export.h"

// What SyncMLCheckCredential finds.
enum SYNCML_CRED_VERDICT {
    SYNCML_CRED_ACCEPTED = 0,
    SYNCML_CRED_MISSING = 1,       // no credential was given
    SYNCML_CRED_WRONG_TYPE = 2,    // a kind `accept` does not take, or an unknown one
    SYNCML_CRED_WRONG_BASIC = 3,   // Basic credentials that do not match
    SYNCML_CRED_WRONG_DIGEST = 4,  // an MD5 digest that does not match (wrong password, or another nonce)
};

// Checks the credential a phone put in its header: `type` is its Meta Type
// ("syncml:auth-basic", "syncml:auth-md5"; NULL or "" when none was given),
// `data` its Data as sent (NULL: the header had no Cred), `nonce` the nonce
// the phone was last given (as SetAuthNonce takes it; NULL or "" when none).
// `accept` is one of CSyncMLAgent::SYNCML_AUTH_* (ANY, BASIC, MD5). Returns a
// SYNCML_CRED_VERDICT, or -1 for a NULL user or password or an unknown
// `accept`. An agent given the same user, password, kinds and nonce
// (SetAuthentication, SetAuthNonce) comes to the same verdict.
SYNCML_API int SyncMLCheckCredential(const char* user, const char* password, int accept, const char* type,
                                     const char* data, const char* nonce);

// A fresh nonce from the system's random source for an MD5 challenge:
// `nonce` receives it as an agent keeps it (SetAuthNonce), `wire` as a
// challenge's NextNonce carries it (Base64). Both are printable and
// zero-terminated and need at most 64 bytes. 1, or 0 when `size` is below 64.
SYNCML_API int SyncMLNewAuthNonce(char* nonce, char* wire, int size);
