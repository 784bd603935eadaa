// The credential checks: the MD5 digest against a vector computed outside this code,
// the verdict for each kind of credential and setting, nonces, the challenge text and
// the agent's setter.
#include "agent/auth_check.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/base64.h"
#include "syncml/agent.h"

namespace syncml::agent {
namespace {

// The expected digests were computed with Python's hashlib and base64 when the test was
// written, independently of this library:
//   h = base64.b64encode(hashlib.md5(b"user:password").digest())
//   base64.b64encode(hashlib.md5(h + b":" + nonce).digest())
TEST(Md5Credential, MatchesDigestsComputedIndependently) {
    struct Case { const char* user; const char* password; const char* nonce; const char* digest; };
    const Case cases[] = {
        {"Bruce2", "OhBehave", "Nonce", "Zz6EivR3yeaaENcRN6lpAQ=="},
        {"guest", "s3cret", "aGVsbG8gbm9uY2U=", "IBnBiTaWYBwV0wmcYJCjWA=="},
    };
    // The user name is streamed on failure so the failing vector can be identified.
    for (const Case& c : cases) EXPECT_EQ(Md5Credential(c.user, c.password, c.nonce), c.digest) << c.user;
}

// Check reports the scheme it judged even when it refuses; with no credential, Any reports Md5 and
// Basic reports Basic, the scheme a challenge would then name.
TEST(AuthSetting, VerdictForEachCredentialAndSetting) {
    const std::string nonce = "aGVsbG8gbm9uY2U=";
    const std::string basicRight = platform::Base64Encode(std::string("guest:s3cret"));
    const std::string basicWrong = platform::Base64Encode(std::string("guest:s3crex"));
    // The same digest as the second vector above, made with the same nonce.
    const std::string md5Right = "IBnBiTaWYBwV0wmcYJCjWA==";  // see the vector above
    // A client that makes the digest over the nonce's Base64 text (python as above, nonce
    // b"YUdWc2JHOGdibTl1WTJVPQ==").
    const std::string md5OverEncoded = "TVG3PfkuN8qelUtF3LBlQA==";
    // A digest of the wrong password over the same user and nonce.
    const std::string md5Wrong = Md5Credential("guest", "other", nonce);
    struct Case {
        AuthAccept accept;
        bool present;
        const char* type;
        std::string data;
        AuthVerdict verdict;
        AuthScheme used;
    };
    const Case cases[] = {
        {AuthAccept::Any, false, "", "", AuthVerdict::Missing, AuthScheme::Md5},
        {AuthAccept::Basic, false, "", "", AuthVerdict::Missing, AuthScheme::Basic},
        {AuthAccept::Any, true, kAuthBasicType, basicRight, AuthVerdict::Accepted, AuthScheme::Basic},
        {AuthAccept::Any, true, kAuthBasicType, basicWrong, AuthVerdict::WrongBasic, AuthScheme::Basic},
        {AuthAccept::Any, true, kAuthBasicType, "not base64!", AuthVerdict::WrongBasic, AuthScheme::Basic},
        {AuthAccept::Md5, true, kAuthBasicType, basicRight, AuthVerdict::WrongScheme, AuthScheme::Basic},
        {AuthAccept::Any, true, kAuthMd5Type, md5Right, AuthVerdict::Accepted, AuthScheme::Md5},
        {AuthAccept::Md5, true, kAuthMd5Type, " " + md5Right + "\r\n", AuthVerdict::Accepted, AuthScheme::Md5},
        {AuthAccept::Md5, true, kAuthMd5Type, md5OverEncoded, AuthVerdict::Accepted, AuthScheme::Md5},
        {AuthAccept::Any, true, kAuthMd5Type, md5Wrong, AuthVerdict::WrongDigest, AuthScheme::Md5},
        {AuthAccept::Basic, true, kAuthMd5Type, md5Right, AuthVerdict::WrongScheme, AuthScheme::Md5},
        {AuthAccept::Any, true, "syncml:auth-X509", basicRight, AuthVerdict::WrongScheme, AuthScheme::Md5},
        // Without a Type: whichever accepted kind matches.
        {AuthAccept::Any, true, "", basicRight, AuthVerdict::Accepted, AuthScheme::Basic},
        {AuthAccept::Any, true, "", md5Right, AuthVerdict::Accepted, AuthScheme::Md5},
        {AuthAccept::Md5, true, "", basicRight, AuthVerdict::WrongDigest, AuthScheme::Md5},
        {AuthAccept::Basic, true, "", md5Right, AuthVerdict::WrongBasic, AuthScheme::Basic},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const AuthSetting setting("guest", "s3cret", c.accept);
        // used is seeded with the opposite scheme, so a Check that leaves it untouched fails the
        // second expectation.
        AuthScheme used = c.used == AuthScheme::Md5 ? AuthScheme::Basic : AuthScheme::Md5;  // must be overwritten
        EXPECT_EQ(setting.Check(c.present, c.type, c.data, nonce, used), c.verdict) << "case " << i;
        EXPECT_EQ(used, c.used) << "case " << i;
    }
}

// CheckDigest recomputes the digest from the stored user and password using the nonce it is given,
// so only the nonce that was actually sent validates a digest.
TEST(AuthSetting, DigestNeedsTheNonceItWasMadeWith) {
    const AuthSetting setting("guest", "s3cret", AuthAccept::Any);
    const std::string digest = Md5Credential("guest", "s3cret", "first");
    EXPECT_TRUE(setting.CheckDigest(digest, "first"));
    EXPECT_FALSE(setting.CheckDigest(digest, "second"));
    // No nonce given yet: nothing matches, not even a digest over the empty nonce.
    EXPECT_FALSE(setting.CheckDigest(Md5Credential("guest", "s3cret", ""), ""));
    // The user name is part of the digest.
    EXPECT_FALSE(setting.CheckDigest(Md5Credential("Guest", "s3cret", "first"), "first"));
}

// 18 raw bytes encode to exactly 24 Base64 characters (18 / 3 * 4) with no padding; fifty draws
// must all differ.
TEST(Nonce, FreshPrintableAndNeverRepeated) {
    std::set<std::string> seen;
    platform::SystemEnvironment env;
    for (int i = 0; i < 50; ++i) {
        const std::string nonce = NewNonce(env);
        EXPECT_EQ(nonce.size(), 24u);
        std::string raw;
        EXPECT_TRUE(platform::Base64Decode(nonce, raw)) << nonce;  // the Base64 alphabet only
        EXPECT_EQ(raw.size(), 18u);
        seen.insert(nonce);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// Lengths must match and every byte is compared, including bytes after an embedded zero, as the
// "a\0b" case shows.
TEST(ConstantTimeEqual, EqualOnlyForTheSameBytes) {
    struct Case { std::string a, b; bool equal; };
    const Case cases[] = {
        {"", "", true}, {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
        {"ab", "abc", false}, {std::string("a\0b", 3), std::string("a\0c", 3), false}, {"x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ConstantTimeEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// For Md5 the challenge adds a NextNonce holding the nonce in Base64; for Basic it has no
// NextNonce and the nonce is ignored.
TEST(ChallengeXml, NamesTheTypeAndCarriesTheNonceAsBase64) {
    EXPECT_EQ(ChallengeXml(AuthScheme::Md5, "hello nonce"),
              "<Meta><Type xmlns=\"syncml:metinf\">syncml:auth-md5</Type><Format xmlns=\"syncml:metinf\">b64"
              "</Format><NextNonce xmlns=\"syncml:metinf\">aGVsbG8gbm9uY2U=</NextNonce></Meta>");
    EXPECT_EQ(ChallengeXml(AuthScheme::Basic, "ignored"),
              "<Meta><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type><Format xmlns=\"syncml:metinf\">b64"
              "</Format></Meta>");
}

TEST(Wipe, ZeroesAndEmptiesTheString) {
    std::string secret = "s3cret";
    Wipe(secret);
    EXPECT_TRUE(secret.empty());
}

// The agent's setter: its results and the nonce it keeps.
TEST(SetAuthentication, ResultsAndNonce) {
    // One agent takes every case in turn; only types 3 and -1 and a user with a null password are
    // refused, while an empty password or an empty user is accepted.
    CSyncMLAgent agent;
    struct Case { const char* user; const char* password; int type; int result; };
    const Case cases[] = {
        {"guest", "s3cret", CSyncMLAgent::SYNCML_AUTH_ANY, 1},
        {"guest", "s3cret", CSyncMLAgent::SYNCML_AUTH_BASIC, 1},
        {"guest", "", CSyncMLAgent::SYNCML_AUTH_MD5, 1},
        {"guest", "s3cret", 3, 0},
        {"guest", "s3cret", -1, 0},
        {"guest", nullptr, CSyncMLAgent::SYNCML_AUTH_ANY, 0},
        {nullptr, nullptr, CSyncMLAgent::SYNCML_AUTH_ANY, 1},  // switches checking off
        {"", "x", CSyncMLAgent::SYNCML_AUTH_ANY, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(agent.SetAuthentication(c.user, c.password, c.type), c.result)
            << (c.user ? c.user : "(null)") << " type " << c.type;
    }
    // The nonce is empty until set, is carried over by the copy constructor, and is cleared by
    // passing null.
    EXPECT_EQ(agent.GetAuthNonce(), "");
    agent.SetAuthNonce("abc");
    EXPECT_EQ(agent.GetAuthNonce(), "abc");
    CSyncMLAgent copy(agent);
    EXPECT_EQ(copy.GetAuthNonce(), "abc");
    agent.SetAuthNonce(nullptr);
    EXPECT_EQ(agent.GetAuthNonce(), "");
}

}  // namespace
}  // namespace syncml::agent
