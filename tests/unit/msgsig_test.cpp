#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "ed25519_vectors.h"
#include "sig/sig.h"
#include "test_util.h"
#include "unit/sig_owners.h"

namespace {

using testutil::Bytes;
using testutil::CaptureStdout;
using testutil::error_line;
using testutil::Key;
using testutil::strip_log_paths;

// The secret key of RFC 8032, section 7.1, TEST 1, as hex text.
const char* test1_secret() { return testutil::rfc8032_vector("TEST 1").secret_hex.c_str(); }

// Verification done with OpenSSL alone, from nothing but the raw 32-byte public key: an independent
// check that what the library signs is a standard Ed25519 signature.
bool evp_verify_raw(const std::string& raw_pub, const std::string& msg, const std::string& sig) {
    Key pub(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(raw_pub.data()),
                                        raw_pub.size()));
    if (!pub) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pub.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()),
                            sig.size(), reinterpret_cast<const unsigned char*>(msg.data()),
                            msg.size()) == 1;
}

std::string raw_public(const EVP_PKEY* key) {
    std::string raw(32, '\0');
    size_t len = raw.size();
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(&raw[0]), &len), 1);
    return raw;
}

// sig_ with ownership of the result taken by the caller.
bool sign_c(const void* key, const std::string& msg, std::string& out) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!sig_(key, msg.data(), static_cast<int>(msg.size()), &buf, &len)) {
        return false;
    }
    out.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(len));
    std::free(buf);
    return true;
}

// RFC 8032 section 7.1, TEST 1, 2, 3, 1024 and SHA(abc); keys imported from their hex text.
TEST(MsgSigRfc8032, SignaturesMatchTheVectors) {
    const auto vectors = testutil::read_rfc8032_vectors();
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors) {
        Key key(ImportFromHexStr(v.secret_hex.c_str()));
        ASSERT_NE(key, nullptr) << v.name;
        CaptureStdout out;
        std::string signature;
        ASSERT_TRUE(sig(key.get(), v.message, signature)) << v.name;
        EXPECT_EQ(Bytes(signature), Bytes(v.signature)) << v.name;

        std::string via_c;
        ASSERT_TRUE(sign_c(key.get(), v.message, via_c)) << v.name;
        EXPECT_EQ(Bytes(via_c), Bytes(v.signature)) << v.name;

        std::string published = v.signature;
        EXPECT_TRUE(verf(key.get(), v.message, published)) << v.name;
        EXPECT_TRUE(verf_(key.get(), v.message.data(), static_cast<int>(v.message.size()),
                          v.signature.data(), static_cast<int>(v.signature.size())))
            << v.name;
        EXPECT_EQ(out.text(), "") << v.name;
        EXPECT_TRUE(evp_verify_raw(v.public_key, v.message, signature)) << v.name;
    }
}

TEST(MsgSigSign, DeterministicAndVerifiedIndependently) {
    Key key(createEVP_KEY());
    ASSERT_NE(key, nullptr);
    const std::string raw_pub = raw_public(key.get());
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 131 + 7);
    }
    for (const std::string& msg :
         {std::string(), std::string("hello"), std::string(64, '\x5a'), big}) {
        std::string a;
        std::string b;
        ASSERT_TRUE(sig(key.get(), msg, a));
        ASSERT_TRUE(sig(key.get(), msg, b));
        EXPECT_EQ(a.size(), 64u);
        EXPECT_EQ(Bytes(a), Bytes(b));
        EXPECT_TRUE(evp_verify_raw(raw_pub, msg, a));
        CaptureStdout out;
        EXPECT_TRUE(verf(key.get(), msg, a));
        EXPECT_EQ(out.text(), "");
    }
}

TEST(MsgSigSign, ReplacesTheOutputOnSuccess) {
    Key key(ImportFromHexStr(test1_secret()));
    std::string out = "previous contents";
    ASSERT_TRUE(sig(key.get(), "", out));
    EXPECT_EQ(out.size(), 64u);
    EXPECT_EQ(Bytes(out), Bytes(testutil::rfc8032_vector("TEST 1").signature));
}

TEST(MsgSigSign, EmptyMessageThroughThePlainForm) {
    Key key(ImportFromHexStr(test1_secret()));
    unsigned char* buf = nullptr;
    int len = 0;
    ASSERT_TRUE(sig_(key.get(), nullptr, 0, &buf, &len));
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(buf, std::free);
    EXPECT_EQ(len, 64);
    EXPECT_EQ(Bytes(buf, 64), Bytes(testutil::rfc8032_vector("TEST 1").signature));
    EXPECT_TRUE(verf_(key.get(), nullptr, 0, reinterpret_cast<char*>(buf), len));
}

TEST(MsgSigSign, ZeroBytesAreSigned) {
    Key key(createEVP_KEY());
    const std::string msg("abc\0def", 7);
    std::string signature;
    ASSERT_TRUE(sign_c(key.get(), msg, signature));
    EXPECT_TRUE(evp_verify_raw(raw_public(key.get()), msg, signature));
    EXPECT_TRUE(
        verf_(key.get(), msg.data(), 7, signature.data(), static_cast<int>(signature.size())));
    CaptureStdout out;
    EXPECT_FALSE(verf(key.get(), "abc", signature));
    EXPECT_EQ(strip_log_paths(out.text()), error_line("EVP_DigestVerify error"));
}

TEST(MsgSigVerify, AlteredInputsFail) {
    Key key(createEVP_KEY());
    Key other(createEVP_KEY());
    const std::string msg = "a message to sign";
    std::string good;
    ASSERT_TRUE(sig(key.get(), msg, good));

    std::string last_byte = good;
    last_byte[63] ^= 0x01;
    std::string first_bit = good;
    first_bit[0] ^= static_cast<char>(0x80);
    std::string altered_msg = msg;
    altered_msg[5] ^= 0x20;
    struct Case {
        const char* what;
        const EVP_PKEY* key;
        std::string msg;
        std::string sig;
    };
    const Case cases[] = {
        {"last byte changed", key.get(), msg, last_byte},
        {"first byte changed", key.get(), msg, first_bit},
        {"cut to 63 bytes", key.get(), msg, good.substr(0, 63)},
        {"one byte longer", key.get(), msg, good + '\0'},
        {"empty signature", key.get(), msg, ""},
        {"message changed", key.get(), altered_msg, good},
        {"message extended", key.get(), msg + '\0', good},
        {"another key", other.get(), msg, good},
        {"all zero", key.get(), msg, std::string(64, '\0')},
        {"all 0xff", key.get(), msg, std::string(64, '\xff')},
    };
    for (const Case& c : cases) {
        std::string s = c.sig;
        {
            CaptureStdout out;
            EXPECT_FALSE(verf(c.key, c.msg, s)) << c.what;
            EXPECT_EQ(strip_log_paths(out.text()), error_line("EVP_DigestVerify error")) << c.what;
        }
        EXPECT_EQ(Bytes(s), Bytes(c.sig)) << c.what;  // verf leaves the signature alone
        CaptureStdout out;
        EXPECT_FALSE(verf_(c.key, c.msg.data(), static_cast<int>(c.msg.size()), c.sig.data(),
                           static_cast<int>(c.sig.size())))
            << c.what;
        EXPECT_EQ(strip_log_paths(out.text()), error_line("EVP_DigestVerify error")) << c.what;
    }
}

TEST(MsgSigNullHandle, SignLeavesEverythingUntouched) {
    std::string out = "unchanged";
    {
        CaptureStdout log;
        EXPECT_FALSE(sig(nullptr, "msg", out));
        EXPECT_EQ(strip_log_paths(log.text()), error_line("pkey is nullptr!"));
    }
    EXPECT_EQ(out, "unchanged");

    unsigned char* buf = reinterpret_cast<unsigned char*>(0x1);
    int len = 11;
    CaptureStdout log;
    EXPECT_FALSE(sig_(nullptr, "msg", 3, &buf, &len));
    EXPECT_EQ(strip_log_paths(log.text()), error_line("pkey is nullptr!"));
    EXPECT_EQ(buf, reinterpret_cast<unsigned char*>(0x1));
    EXPECT_EQ(len, 11);
}

TEST(MsgSigNullHandle, VerifyPrintsOneLine) {
    std::string s(64, 'x');
    {
        CaptureStdout log;
        EXPECT_FALSE(verf(nullptr, "msg", s));
        EXPECT_EQ(strip_log_paths(log.text()), error_line("key is nullptr!"));
    }
    for (int siglen : {64, -1}) {
        CaptureStdout log;
        EXPECT_FALSE(verf_(nullptr, "msg", 3, s.data(), siglen));
        EXPECT_EQ(strip_log_paths(log.text()), error_line("key is nullptr!"));
    }
}

TEST(MsgSigPlainForms, BadArgumentsAllocateNothing) {
    Key key(createEVP_KEY());
    unsigned char* buf = reinterpret_cast<unsigned char*>(0x1);
    int len = 11;
    CaptureStdout log;
    EXPECT_FALSE(sig_(key.get(), "msg", -1, &buf, &len));
    EXPECT_FALSE(sig_(key.get(), nullptr, 3, &buf, &len));
    EXPECT_FALSE(sig_(key.get(), "msg", 3, nullptr, &len));
    EXPECT_FALSE(sig_(key.get(), "msg", 3, &buf, nullptr));
    EXPECT_EQ(buf, reinterpret_cast<unsigned char*>(0x1));
    EXPECT_EQ(len, 11);

    std::string good;
    ASSERT_TRUE(sig(key.get(), "msg", good));
    EXPECT_FALSE(verf_(key.get(), "msg", -1, good.data(), 64));
    EXPECT_FALSE(verf_(key.get(), "msg", 3, good.data(), -64));
    EXPECT_FALSE(verf_(key.get(), nullptr, 3, good.data(), 64));
    EXPECT_FALSE(verf_(key.get(), "msg", 3, nullptr, 64));
    EXPECT_EQ(log.text(), "");
}

// A key that cannot sign fails without a line; one that cannot verify reports the init step.
TEST(MsgSigKeyKinds, KeysThatCannotSignOrVerify) {
    const auto& v = testutil::rfc8032_vector("TEST 2");
    Key pub(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(v.public_key.data()),
                                        32));
    ASSERT_NE(pub, nullptr);
    std::string out = "unchanged";
    {
        CaptureStdout log;
        EXPECT_FALSE(sig(pub.get(), v.message, out));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(out, "unchanged");
    std::string published = v.signature;
    EXPECT_TRUE(verf(pub.get(), v.message, published));  // a public key verifies

    const unsigned char x25519_raw[32] = {1, 2, 3};
    Key x25519(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, x25519_raw, 32));
    ASSERT_NE(x25519, nullptr);
    {
        CaptureStdout log;
        EXPECT_FALSE(sig(x25519.get(), "msg", out));
        EXPECT_EQ(log.text(), "");
    }
    CaptureStdout log;
    EXPECT_FALSE(verf(x25519.get(), "msg", published));
    EXPECT_EQ(strip_log_paths(log.text()), error_line("EVP_DigestVerifyInit error"));
}

// No digest is named: an RSA key signs with OpenSSL's default for RSA.
TEST(MsgSigKeyKinds, RsaKeySignsWithOpenSslDefaults) {
    const std::string pem = testutil::read_data_file("keys/rsa2048_pkcs8.pem");
    Key rsa(ImportEVP_PKEY(pem.data(), static_cast<int>(pem.size())));
    ASSERT_NE(rsa, nullptr);
    std::string signature;
    ASSERT_TRUE(sig(rsa.get(), "message", signature));
    EXPECT_EQ(signature.size(), 256u);
    CaptureStdout log;
    EXPECT_TRUE(verf(rsa.get(), "message", signature));
    EXPECT_EQ(log.text(), "");
}

// One key handle shared by signing and verifying threads (run under ThreadSanitizer too).
TEST(MsgSigConcurrency, OneKeyManyThreads) {
    Key key(ImportFromHexStr(test1_secret()));
    ASSERT_NE(key, nullptr);
    const auto vectors = testutil::read_rfc8032_vectors();
    std::vector<int> ok(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t]() {
            int good = 0;
            for (int i = 0; i < 50; ++i) {
                std::string signature;
                std::string msg = "thread " + std::to_string(t) + " message " + std::to_string(i);
                if (sig(key.get(), msg, signature) && verf(key.get(), msg, signature)) {
                    ++good;
                }
                std::string empty;
                if (sig(key.get(), "", empty) && empty == vectors[0].signature) {
                    ++good;
                }
            }
            ok[static_cast<size_t>(t)] = good;
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int good : ok) {
        EXPECT_EQ(good, 100);
    }
}

}  // namespace
