// The notification digest of OMA DS 1.2 server-alerted sessions: computing it
// for a package to send, and checking it on a package received.
//
//   digest = MD5( B64(MD5(server-identifier ":" password)) ":" nonce ":" B64(MD5(notification)) )
//
// MD5 gives the 16 raw bytes, B64 is padded Base64 of those bytes, and the
// notification is every byte of the package after the 16 digest bytes: the
// header from the version field on, then the body including any vendor data.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/md5.h"
#include "syncml/san.h"

namespace syncml::server {

using SanDigest = platform::Md5Hash;

// The digest for the given credentials over length notification bytes (the
// package without its first 16 bytes). The nonce is taken as raw bytes: a nonce
// held as Base64 text (as a NextNonce element carries it) is decoded first.
SanDigest ComputeSanDigest(std::string_view serverId, std::string_view password, std::string_view nonce,
                           const unsigned char* notification, std::size_t length);

// True when the first 16 bytes of the length-byte package equal the digest
// computed over the rest. False for a null package or one shorter than the
// 16 digest bytes; the package's structure is not checked here.
bool VerifySanDigest(const unsigned char* package, int length, std::string_view serverId,
                     std::string_view password, std::string_view nonce);

// Computes the digest of the package the encoder builds, using the encoder's own
// server identifier, and stores it with SetDigestValue. False, digest unchanged,
// when the package cannot be encoded.
bool SignSanPackage(CSAN_Encoder& san, std::string_view password, std::string_view nonce);

}  // namespace syncml::server
