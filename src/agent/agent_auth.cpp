// CSyncMLAgent's settings of the credentials the phone must give.
#include <memory>
#include <string_view>

#include "agent/auth_check.h"
#include "syncml/agent.h"

// Types other than Any, Basic and Md5 are refused with 0, and the current setting is kept.
int CSyncMLAgent::SetAuthentication(const char* user, const char* password, int type) {
    using syncml::agent::AuthAccept;
    if (type != SYNCML_AUTH_ANY && type != SYNCML_AUTH_BASIC && type != SYNCML_AUTH_MD5) return 0;
    // A null or empty user removes the setting and counts as success (1).
    if (user == nullptr || *user == 0) {
        m_pAuth.reset();
        return 1;
    }
    // A user without a password is refused, and the previous setting stays.
    if (password == nullptr) return 0;
    // Only the hash made by AuthSetting outlives this call; the setting is shared and immutable.
    m_pAuth = std::make_shared<const syncml::agent::AuthSetting>(std::string_view(user), std::string_view(password),
                                                                 static_cast<AuthAccept>(type));
    return 1;
}

void CSyncMLAgent::SetAuthNonce(const char* nonce) {
    // The old nonce is zeroed before it is replaced. A null nonce leaves it empty.
    syncml::agent::Wipe(m_strAuthNonce);
    if (nonce != nullptr) m_strAuthNonce = nonce;
}
