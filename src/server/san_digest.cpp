// Computing and checking the notification digest.
#include "server/san_digest.h"

#include <memory>
#include <string>

#include "platform/base64.h"
#include "server/san_format.h"

namespace syncml::server {

SanDigest ComputeSanDigest(std::string_view serverId, std::string_view password, std::string_view nonce,
                           const unsigned char* notification, std::size_t length) {
    using platform::Base64Encode;
    using platform::Md5;

    Md5 credentials;
    credentials.Update(serverId);
    credentials.Update(":");
    credentials.Update(password);
    const SanDigest credentialHash = credentials.Final();

    const SanDigest notificationHash = platform::Md5Digest(notification, length);

    Md5 digest;
    digest.Update(Base64Encode(credentialHash.data(), credentialHash.size()));
    digest.Update(":");
    digest.Update(nonce);
    digest.Update(":");
    digest.Update(Base64Encode(notificationHash.data(), notificationHash.size()));
    return digest.Final();
}

bool VerifySanDigest(const unsigned char* package, int length, std::string_view serverId,
                     std::string_view password, std::string_view nonce) {
    if (package == nullptr || length < static_cast<int>(san::kDigestSize)) return false;
    const SanDigest expected = ComputeSanDigest(serverId, password, nonce, package + san::kDigestSize,
                                                static_cast<std::size_t>(length) - san::kDigestSize);
    // Compare every byte, so the time taken does not tell how many matched.
    unsigned difference = 0;
    for (std::size_t i = 0; i < san::kDigestSize; ++i) difference |= package[i] ^ expected[i];
    return difference == 0;
}

bool SignSanPackage(CSAN_Encoder& san, std::string_view password, std::string_view nonce) {
    unsigned char* bytes = nullptr;
    int length = 0;
    if (!san.EncodeData(bytes, length)) return false;
    const std::unique_ptr<unsigned char[]> package(bytes);
    // The digest bytes are not part of what is hashed, so the package built
    // again with the new digest hashes to the same value.
    const SanDigest digest = ComputeSanDigest(san.GetServerURI(), password, nonce, package.get() + san::kDigestSize,
                                              static_cast<std::size_t>(length) - san::kDigestSize);
    return san.SetDigestValue(digest.data(), static_cast<int>(digest.size()));
}

}  // namespace syncml::server
