// A certificate made for a test of HTTPS.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

namespace syncml::test {

// A self-signed certificate for 127.0.0.1 and its key (P-256, or RSA), as PEM text.
inline bool MakeCertificate(std::string& certPem, std::string& keyPem, bool rsa = false) {
    // Either key generation or X509_new can fail; ok checks both before anything is set.
    EVP_PKEY* key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;
    if (ok) {
        X509_set_version(cert, 2);  // v3: it carries an extension
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute before now to an hour after, so a clock slightly ahead does not find
        // it not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer equal to subject, signed below with the certificate's own key: self-signed.
        X509_set_issuer_name(cert, name);
        // Names the IP address as a subject alternative name, so a client that checks the address
        // can match it.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
        ok = san != nullptr && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
        // X509_add_ext keeps its own copy, so the extension is freed here whether or not it was
        // added.
        X509_EXTENSION_free(san);
    }
    // Writes PEM into a memory BIO and copies the text out before the BIO is freed.
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<std::size_t>(n));
        BIO_free(bio);
        return text;
    };
    if (ok) {
        certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
        keyPem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    // False if any step failed or either PEM text came out empty.
    return ok && !certPem.empty() && !keyPem.empty();
}

}  // namespace syncml::test
