// The companion stand-in (companion/kel_sdk.h) on its own: forms and ownership of its four
// functions, its results checked against the library's own address and signature code and against
// RFC 8032, and its address buffer when several threads call it.

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kel_sdk.h"
#include "sig/sig.h"
#include "unit/ed25519_vectors.h"

namespace {

// RFC 8032, section 7.1, TEST 1 and TEST 2 (secret key, message, signature), from the vector file.
const testutil::Ed25519Vector& test1() { return testutil::rfc8032_vector("TEST 1"); }
const testutil::Ed25519Vector& test2() { return testutil::rfc8032_vector("TEST 2"); }
// The DER public key of TEST 1 in Base64, and its Base58Check address (version 0 over
// RIPEMD-160(SHA-256(DER))), both computed with Python's hashlib and base64 modules.
const char kPub1[] = "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
const char kAddr1[] = "1FpYCPpkvQuezTD47JbY6LVg3kvQJuQnFi";

std::string hex(const unsigned char* p, int n) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < n; ++i) {
        out.push_back(d[p[i] >> 4]);
        out.push_back(d[p[i] & 15]);
    }
    return out;
}

TEST(Companion, AddressAndPublicKeyOfRfc8032Key) {
    void* key = ImportFromHexStr(test1().secret_hex.c_str());
    ASSERT_NE(nullptr, key);
    ASSERT_NE(nullptr, get_addr(key));
    EXPECT_STREQ(kAddr1, get_addr(key));
    // The library's own Base58Check code agrees.
    const std::string& sk = test1().secret_hex;
    EXPECT_EQ(0, isPrivateKeySame(sk.c_str(), sk.size(), get_addr(key)));
    char* pub = get_pubstr_base64(key);
    ASSERT_NE(nullptr, pub);
    EXPECT_STREQ(kPub1, pub);
    std::free(pub);
    free_prikey_handler(key);
}

TEST(Companion, SignMatchesRfc8032) {
    for (const testutil::Ed25519Vector* v : {&test1(), &test2()}) {
        SCOPED_TRACE(v->name);
        void* key = ImportFromHexStr(v->secret_hex.c_str());
        unsigned char* sig = nullptr;
        int len = 0;
        ASSERT_TRUE(Sign(key, v->message.data(), static_cast<int>(v->message.size()), &sig, &len));
        EXPECT_EQ(64, len);
        EXPECT_EQ(testutil::to_hex(v->signature), hex(sig, len));
        std::free(sig);
        free_prikey_handler(key);
    }
}

TEST(Companion, SignRefusesBadArgumentsAndTouchesNothing) {
    void* key = ImportFromHexStr(test1().secret_hex.c_str());
    unsigned char marker = 0;
    unsigned char* sig = &marker;
    int len = 7;
    EXPECT_FALSE(Sign(nullptr, "m", 1, &sig, &len));
    EXPECT_FALSE(Sign(key, "m", -1, &sig, &len));
    EXPECT_FALSE(Sign(key, nullptr, 1, &sig, &len));
    EXPECT_FALSE(Sign(key, "m", 1, nullptr, &len));
    EXPECT_FALSE(Sign(key, "m", 1, &sig, nullptr));
    EXPECT_EQ(&marker, sig);
    EXPECT_EQ(7, len);
    // A NULL message of length 0 is the empty message.
    ASSERT_TRUE(Sign(key, nullptr, 0, &sig, &len));
    EXPECT_EQ(testutil::to_hex(test1().signature), hex(sig, len));
    std::free(sig);
    free_prikey_handler(key);
}

TEST(Companion, NullHandle) {
    EXPECT_EQ(nullptr, get_addr(nullptr));
    EXPECT_EQ(nullptr, get_pubstr_base64(nullptr));
    free_prikey_handler(nullptr);
}

TEST(Companion, AddressTextStaysValidUntilTheNextCall) {
    void* a = ImportFromHexStr(test1().secret_hex.c_str());
    void* b = createEVP_KEY();
    const char* first = get_addr(a);
    const std::string copy = first;
    // Another thread's call leaves this thread's text alone.
    std::thread([b] { EXPECT_NE(nullptr, get_addr(b)); }).join();
    EXPECT_EQ(copy, first);
    free_prikey_handler(a);
    free_prikey_handler(b);
}

TEST(CompanionConcurrency, EachThreadGetsItsOwnAddress) {
    std::vector<void*> keys;
    std::vector<std::string> expected;
    for (int t = 0; t < 8; ++t) {
        keys.push_back(createEVP_KEY());
        expected.push_back(get_addr(keys.back()));
    }
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const char* addr = get_addr(keys[t]);
                char* pub = get_pubstr_base64(keys[t]);
                unsigned char* sig = nullptr;
                int len = 0;
                wrong[t] += !Sign(keys[t], "m", 1, &sig, &len) || len != 64;
                std::free(sig);
                std::free(pub);
                wrong[t] += expected[t] != addr;
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(0, wrong[t]) << "thread " << t;
        free_prikey_handler(keys[t]);
    }
}

}  // namespace
