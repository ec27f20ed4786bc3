// The Java natives run natively against a stand-in JNIEnv (fake_jni.h), so that AddressSanitizer,
// LeakSanitizer and ThreadSanitizer watch them: every buffer received from the library released,
// every key handle released by freePrikey, the JNI rules kept when the runtime raises an exception,
// and no shared state between threads. The Java tests (java/test) check the same natives in a
// real JVM.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "jni/com_example_jni_sig.h"
#include "jni/fake_jni.h"
#include "sig/sig.h"
#include "unit/ed25519_vectors.h"

namespace {

using fakejni::FakeJni;

// RFC 8032, section 7.1, TEST 1: the secret key from the vector file, and the Base64 text of its
// signature of the empty message.
const char* rfc_sk1() { return testutil::rfc8032_vector("TEST 1").secret_hex.c_str(); }
const char kRfcSig1[] =
    "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18Flbvi"
    "RlUUFDjnoQCw==";

jlong key_of(const char* hex) {
    FakeJni jni;
    return Java_com_example_jni_sig_ImportPriHexStr(jni.env(), nullptr, jni.utf8_string(hex));
}

void free_key(jlong key) {
    FakeJni jni;
    Java_com_example_jni_sig_freePrikey(jni.env(), nullptr, key);
}

const char kTx[] =
    "{\"utxo\":{\"owner\":[\"1Owner\"],\"vin\":[{\"prevOut\":[{\"hash\":\"aa\",\"n\":1}]}]},"
    "\"info\":\"caf\xc3\xa9 \xf0\x9f\x98\x80!\"}";

// ---- what the natives hand back ----

TEST(JniNatives, StringsOutKeepCharactersOutsideTheBmp) {
    jlong key = key_of(rfc_sk1());
    FakeJni jni;
    jstring signed_tx =
        Java_com_example_jni_sig_sigTx(jni.env(), nullptr, key, jni.utf8_string(kTx));
    const std::u16string text = jni.chars(signed_tx);
    // The emoji arrives as its surrogate pair and the text after it is kept.
    EXPECT_NE(std::u16string::npos, text.find(u"\"info\":\"caf\u00e9 \U0001F600!\""))
        << jni.utf8(signed_tx);
    EXPECT_EQ(std::u16string::npos, text.find(u'\uFFFD'));
    EXPECT_TRUE(jni.violations().empty());
    free_key(key);
}

TEST(JniNatives, Base64DecodeMakesUtf16FromUtf8AndModifiedUtf8) {
    FakeJni jni;
    auto decode = [&](const char* b64) {
        return jni.chars(
            Java_com_example_jni_sig_Base64Decode(jni.env(), nullptr, jni.utf8_string(b64)));
    };
    EXPECT_EQ(u"\U0001F600", decode("8J+YgA=="));         // F0 9F 98 80
    EXPECT_EQ(u"a", decode("YQBi"));                      // 'a' 00 'b': ends at the zero byte
    EXPECT_EQ(u"\uFFFD(", decode("wyg="));                // C3 28
    EXPECT_EQ(std::u16string(1, u'\0'), decode("wIA="));  // C0 80: modified UTF-8's U+0000
    EXPECT_EQ(u"\U00010000", decode("7aCA7bCA"));         // ED A0 80 ED B0 80: a pair in two halves
    EXPECT_EQ(std::u16string(1, 0xD800), decode("7aCA"));  // ED A0 80 alone: a lone surrogate
    EXPECT_EQ(u"\uFFFD", decode("7aA="));                  // ED A0, cut short
    EXPECT_EQ(u"", decode("Z="));                          // malformed: nothing decoded is kept
}

TEST(JniNatives, SignatureOfRfc8032VectorAndNullHandle) {
    jlong key = key_of(rfc_sk1());
    FakeJni jni;
    jstring s = Java_com_example_jni_sig_sigmessage(jni.env(), nullptr, key, jni.utf8_string(""));
    EXPECT_EQ(kRfcSig1, jni.utf8(s));
    EXPECT_TRUE(Java_com_example_jni_sig_vefmessage(jni.env(), nullptr, key, nullptr, s));
    EXPECT_EQ("NULL",
              jni.utf8(Java_com_example_jni_sig_sigmessage(jni.env(), nullptr, 0, nullptr)));
    EXPECT_EQ("NULL",
              jni.utf8(Java_com_example_jni_sig_sigMessage(jni.env(), nullptr, 0, nullptr)));
    EXPECT_FALSE(Java_com_example_jni_sig_vefmessage(jni.env(), nullptr, 0, nullptr, s));
    EXPECT_TRUE(jni.violations().empty());
    free_key(key);
}

TEST(JniNatives, NullArraysAndStrings) {
    FakeJni jni;
    JNIEnv* env = jni.env();
    EXPECT_EQ(nullptr, Java_com_example_jni_sig_hexStringToByteArray(env, nullptr, nullptr));
    EXPECT_EQ(nullptr, Java_com_example_jni_sig_byteArrayToHexString(env, nullptr, nullptr));
    EXPECT_EQ(nullptr, Java_com_example_jni_sig_ImportMnemoic(env, nullptr, nullptr));
    EXPECT_EQ(0, Java_com_example_jni_sig_importSeed(env, nullptr, nullptr));
    EXPECT_EQ(
        0, Java_com_example_jni_sig_importSeed(env, nullptr, jni.bytes(std::string(15, '\x01'))));
    EXPECT_EQ("", jni.utf8(Java_com_example_jni_sig_ExportMnemoic(env, nullptr, nullptr)));
    EXPECT_EQ("",
              jni.utf8(Java_com_example_jni_sig_ExportMnemoic(env, nullptr, jni.bytes("short"))));
    EXPECT_EQ(0, Java_com_example_jni_sig_importPkey(env, nullptr, nullptr));
    EXPECT_EQ(0, Java_com_example_jni_sig_ImportPriHexStr(env, nullptr, nullptr));
    EXPECT_EQ("", jni.utf8(Java_com_example_jni_sig_Base64Encode(env, nullptr, nullptr)));
    EXPECT_EQ(-2, Java_com_example_jni_private_key_check(env, nullptr, nullptr, nullptr));
    EXPECT_EQ("", jni.utf8(Java_com_example_jni_sig_GetAddr(env, nullptr, 0)));
    EXPECT_EQ("", jni.utf8(Java_com_example_jni_sig_GetContractPubStr(env, nullptr, 0)));
    EXPECT_EQ("{\"utxo\":{}}", jni.utf8(Java_com_example_jni_sig_sigTx(env, nullptr, 0, nullptr)));
    Java_com_example_jni_sig_freePrikey(env, nullptr, 0);
    EXPECT_TRUE(jni.violations().empty());
    EXPECT_EQ(0u, jni.outstanding_elements());
}

// ---- key handles ----

// OpenSSL calls an ex_data free callback when the last reference to a key goes, for every key;
// this one counts the keys that carry kFreedMarker.
int g_marker_holder = 0;
void* const kFreedMarker = &g_marker_holder;
int g_marked_keys_freed = 0;

void count_marked_key(void*, void* data, CRYPTO_EX_DATA*, int, long, void*) {
    if (data == kFreedMarker) {
        ++g_marked_keys_freed;
    }
}

// freePrikey must release the key itself: a handle it only forgets would leak the key and its
// secret for the life of the process, which no result of the natives shows.
TEST(JniNatives, FreePrikeyReleasesTheKey) {
    static const int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_EVP_PKEY, 0, nullptr, nullptr,
                                                     nullptr, count_marked_key);
    ASSERT_GE(index, 0);
    struct Case {
        const char* how;
        std::function<jlong(FakeJni&)> make;
    };
    const Case cases[] = {
        {"ImportPriHexStr",
         [](FakeJni& j) {
             return Java_com_example_jni_sig_ImportPriHexStr(j.env(), nullptr,
                                                             j.utf8_string(rfc_sk1()));
         }},
        {"importPkey",
         [](FakeJni& j) {
             const std::string pem = j.utf8(Java_com_example_jni_sig_newPkey(j.env(), nullptr));
             return Java_com_example_jni_sig_importPkey(j.env(), nullptr, j.utf8_string(pem));
         }},
        {"importSeed",
         [](FakeJni& j) {
             return Java_com_example_jni_sig_importSeed(j.env(), nullptr,
                                                        j.bytes(std::string(16, '\x5a')));
         }},
    };
    for (const Case& c : cases) {
        FakeJni jni;
        const jlong key = c.make(jni);
        ASSERT_NE(key, 0) << c.how;
        ASSERT_EQ(1, EVP_PKEY_set_ex_data(reinterpret_cast<EVP_PKEY*>(key), index, kFreedMarker));
        const int before = g_marked_keys_freed;
        Java_com_example_jni_sig_freePrikey(jni.env(), nullptr, key);
        EXPECT_EQ(before + 1, g_marked_keys_freed) << c.how;
        EXPECT_TRUE(jni.violations().empty()) << c.how;
    }
}

TEST(JniNatives, KeyTextsAreWipedFromTheTemporaryJavaArray) {
    // The byte array that getBytes("UTF-8") made for a hex key holds zeros once the native is done;
    // the fake keeps every object, so the test can look at it afterwards.
    FakeJni jni;
    jlong key =
        Java_com_example_jni_sig_ImportPriHexStr(jni.env(), nullptr, jni.utf8_string(rfc_sk1()));
    ASSERT_NE(0, key);
    EXPECT_FALSE(jni.any_array_contains(rfc_sk1()));
    EXPECT_EQ(0u, jni.live_locals());

    // The same for the Base64 PEM text of importPkey and the hex key of check.
    const std::string pem = jni.utf8(Java_com_example_jni_sig_newPkey(jni.env(), nullptr));
    free_key(Java_com_example_jni_sig_importPkey(jni.env(), nullptr, jni.utf8_string(pem)));
    EXPECT_FALSE(jni.any_array_contains(pem.substr(0, 40)));
    EXPECT_EQ(0, Java_com_example_jni_private_key_check(
                     jni.env(), nullptr, jni.utf8_string(rfc_sk1()),
                     jni.utf8_string("1FpYCPpkvQuezTD47JbY6LVg3kvQJuQnFi")));
    EXPECT_FALSE(jni.any_array_contains(rfc_sk1()));
    // Texts that are no secret are left as they are: the message of sigmessage.
    Java_com_example_jni_sig_sigmessage(jni.env(), nullptr, key, jni.utf8_string("plain message"));
    EXPECT_TRUE(jni.any_array_contains("plain message"));
    free_key(key);
}

// ---- a Java exception raised by any JNI call ----

// One call of a native: runs it and tells whether the result is the native's failure value.
struct Outcome {
    bool failed;
    jobject returned;
};
struct NativeCase {
    const char* name;
    std::function<Outcome(FakeJni&, jlong key)> run;
};

Outcome string_result(jstring s) { return {s == nullptr, s}; }
Outcome array_result(jbyteArray a) { return {a == nullptr, a}; }
Outcome key_result(jlong k) {
    free_key(k);
    return {k == 0, nullptr};
}

std::vector<NativeCase> native_cases() {
    const std::string seed(16, '\x42');
    return {
        {"importPkey",
         [](FakeJni& j, jlong) {
             // Base64 of a PEM key made on the spot.
             FakeJni maker;
             const std::string pem =
                 maker.utf8(Java_com_example_jni_sig_newPkey(maker.env(), nullptr));
             return key_result(
                 Java_com_example_jni_sig_importPkey(j.env(), nullptr, j.utf8_string(pem)));
         }},
        {"newPkey",
         [](FakeJni& j, jlong) {
             return string_result(Java_com_example_jni_sig_newPkey(j.env(), nullptr));
         }},
        {"sigmessage",
         [](FakeJni& j, jlong k) {
             return string_result(
                 Java_com_example_jni_sig_sigmessage(j.env(), nullptr, k, j.utf8_string("m")));
         }},
        {"vefmessage",
         [](FakeJni& j, jlong k) {
             jboolean ok = Java_com_example_jni_sig_vefmessage(
                 j.env(), nullptr, k, j.utf8_string(""), j.utf8_string(kRfcSig1));
             return Outcome{ok == JNI_FALSE, nullptr};
         }},
        {"sigTx",
         [](FakeJni& j, jlong k) {
             return string_result(
                 Java_com_example_jni_sig_sigTx(j.env(), nullptr, k, j.utf8_string(kTx)));
         }},
        {"GetAddr",
         [](FakeJni& j, jlong k) {
             return string_result(Java_com_example_jni_sig_GetAddr(j.env(), nullptr, k));
         }},
        {"GetPubStr",
         [](FakeJni& j, jlong k) {
             return string_result(Java_com_example_jni_sig_GetPubStr(j.env(), nullptr, k));
         }},
        {"ExportPriHexStr",
         [](FakeJni& j, jlong k) {
             return string_result(Java_com_example_jni_sig_ExportPriHexStr(j.env(), nullptr, k));
         }},
        {"ImportPriHexStr",
         [](FakeJni& j, jlong) {
             return key_result(Java_com_example_jni_sig_ImportPriHexStr(j.env(), nullptr,
                                                                        j.utf8_string(rfc_sk1())));
         }},
        {"ExportMnemoic",
         [seed](FakeJni& j, jlong) {
             return string_result(
                 Java_com_example_jni_sig_ExportMnemoic(j.env(), nullptr, j.bytes(seed)));
         }},
        {"ImportMnemoic",
         [](FakeJni& j, jlong) {
             const char* phrase =
                 "legal winner thank year wave sausage worth useful legal winner thank yellow";
             return array_result(
                 Java_com_example_jni_sig_ImportMnemoic(j.env(), nullptr, j.utf8_string(phrase)));
         }},
        {"Base64Encode",
         [](FakeJni& j, jlong) {
             return string_result(
                 Java_com_example_jni_sig_Base64Encode(j.env(), nullptr, j.utf8_string("x")));
         }},
        {"Base64Decode",
         [](FakeJni& j, jlong) {
             return string_result(
                 Java_com_example_jni_sig_Base64Decode(j.env(), nullptr, j.utf8_string("eA==")));
         }},
        {"GetContractPubStr",
         [](FakeJni& j, jlong k) {
             return string_result(Java_com_example_jni_sig_GetContractPubStr(j.env(), nullptr, k));
         }},
        {"sigMessage",
         [](FakeJni& j, jlong k) {
             return string_result(
                 Java_com_example_jni_sig_sigMessage(j.env(), nullptr, k, j.utf8_string("m")));
         }},
        {"importSeed",
         [seed](FakeJni& j, jlong) {
             return key_result(
                 Java_com_example_jni_sig_importSeed(j.env(), nullptr, j.bytes(seed)));
         }},
        {"newSeed",
         [](FakeJni& j, jlong) {
             return array_result(Java_com_example_jni_sig_newSeed(j.env(), nullptr));
         }},
        {"hexStringToByteArray",
         [](FakeJni& j, jlong) {
             return array_result(Java_com_example_jni_sig_hexStringToByteArray(
                 j.env(), nullptr, j.utf8_string("00ff")));
         }},
        {"byteArrayToHexString",
         [](FakeJni& j, jlong) {
             return string_result(
                 Java_com_example_jni_sig_byteArrayToHexString(j.env(), nullptr, j.bytes("ab")));
         }},
        {"check",
         [](FakeJni& j, jlong) {
             jint r = Java_com_example_jni_private_key_check(
                 j.env(), nullptr, j.utf8_string(rfc_sk1()),
                 j.utf8_string("1FpYCPpkvQuezTD47JbY6LVg3kvQJuQnFi"));
             return Outcome{r != 0, nullptr};
         }},
    };
}

// For every native and every JNI call in it that can raise: when that call raises, the native
// calls nothing but the functions JNI allows while an exception is pending, releases what it holds,
// and returns its failure value; when none raises, it succeeds.
TEST(JniNatives, EveryJniExceptionEndsTheNativeAtOnce) {
    jlong key = key_of(rfc_sk1());
    for (const NativeCase& c : native_cases()) {
        int n = 1;
        for (;; ++n) {
            ASSERT_LT(n, 50) << c.name;
            FakeJni jni;
            jni.FailAt(n);
            const Outcome out = c.run(jni, key);
            for (const std::string& v : jni.violations()) {
                ADD_FAILURE() << c.name << " (failing call " << n << "): " << v;
            }
            EXPECT_EQ(0u, jni.outstanding_elements()) << c.name << " call " << n;
            if (!jni.injected()) {
                EXPECT_FALSE(out.failed) << c.name << " without an exception";
                EXPECT_LE(jni.live_locals(), out.returned != nullptr ? 1u : 0u) << c.name;
                break;
            }
            EXPECT_TRUE(out.failed) << c.name << " returned a value after call " << n << " raised";
            EXPECT_TRUE(jni.pending()) << c.name;
            EXPECT_EQ(0u, jni.live_locals()) << c.name << " call " << n;
        }
        EXPECT_GT(n, 1) << c.name << " makes JNI calls that can raise";
    }
    free_key(key);
}

// ---- threads ----

TEST(JniNativesConcurrency, SharedAndSeparateHandles) {
    jlong shared = key_of(rfc_sk1());
    std::string expected_tx;
    {
        FakeJni jni;
        expected_tx = jni.utf8(
            Java_com_example_jni_sig_sigTx(jni.env(), nullptr, shared, jni.utf8_string(kTx)));
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            FakeJni jni;
            JNIEnv* env = jni.env();
            for (int round = 0; round < 20; ++round) {
                jstring s =
                    Java_com_example_jni_sig_sigmessage(env, nullptr, shared, jni.utf8_string(""));
                failures[t] += jni.utf8(s) != kRfcSig1;
                failures[t] +=
                    !Java_com_example_jni_sig_vefmessage(env, nullptr, shared, nullptr, s);
                failures[t] += jni.utf8(Java_com_example_jni_sig_sigTx(
                                   env, nullptr, shared, jni.utf8_string(kTx))) != expected_tx;
                failures[t] += jni.utf8(Java_com_example_jni_sig_GetAddr(env, nullptr, shared)) !=
                               "1FpYCPpkvQuezTD47JbY6LVg3kvQJuQnFi";

                jbyteArray seed = Java_com_example_jni_sig_newSeed(env, nullptr);
                jlong own = Java_com_example_jni_sig_importSeed(env, nullptr, seed);
                jstring phrase = Java_com_example_jni_sig_ExportMnemoic(env, nullptr, seed);
                failures[t] += jni.array(Java_com_example_jni_sig_ImportMnemoic(
                                   env, nullptr, phrase)) != jni.array(seed);
                jstring own_sig =
                    Java_com_example_jni_sig_sigMessage(env, nullptr, own, jni.utf8_string("x"));
                failures[t] += !Java_com_example_jni_sig_vefmessage(env, nullptr, own,
                                                                    jni.utf8_string("x"), own_sig);
                Java_com_example_jni_sig_freePrikey(env, nullptr, own);
            }
            failures[t] += static_cast<int>(jni.violations().size());
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    }
    free_key(shared);
}

}  // namespace
