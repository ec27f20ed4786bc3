// Secrets left behind in freed memory by the Java natives: the UTF-16 copy that new_string makes of
// every text it hands to Java, and the decoded PEM text of importPkey. The natives run against the
// stand-in JNIEnv (fake_jni.h), which keeps every Java object until it is destroyed, so what the
// watch records (freed_scan.h) is what the library itself gave back to the heap.

#include <string>

#include <gtest/gtest.h>

#include "freed_scan.h"
#include "jni/com_example_jni_sig.h"
#include "jni/fake_jni.h"
#include "jni/jni_tools.h"

namespace {

using fakejni::FakeJni;

// RFC 8032, section 7.1, TEST 1.
const char kRfcSk1[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
// Its PKCS#8 PEM (RFC 8410, section 7, with the RFC 8032 key), and the Base64 of that text, made
// with Python's base64 module; `openssl pkey` reads the PEM back as this key.
const char kRfcPem1[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
    "-----END PRIVATE KEY-----\n";
const char kRfcPem1Base64[] =
    "LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0tLS0tCk1DNENBUUF3QlFZREsyVndCQ0lFSUoxaHNaM3YvVnBndW9SSzlKTHNM"
    "TVJFU2NWcGV6SnBHWEE3ckFNY3JuOWcKLS0tLS1FTkQgUFJJVkFURSBLRVktLS0tLQo=";
// BIP-39 English test vectors (the Trezor reference list): the phrase of entropy 7f x 16.
const char kPhrase7f[] =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";

// The library's own frees reach the watch: Base64Decode's decoded bytes are no secret, and the
// string that holds them is freed as it is.
TEST(FreedJni, WatchSeesTheLibrarysOwnFrees) {
    const std::string text = "public text, decoded by the library and freed as it is";
    const char kText64[] =
        "cHVibGljIHRleHQsIGRlY29kZWQgYnkgdGhlIGxpYnJhcnkgYW5kIGZyZWVkIGFzIGl0IGlz";
    FakeJni jni;
    jstring in = jni.utf8_string(kText64);
    freedscan::Watch watch;
    jstring out = Java_com_example_jni_sig_Base64Decode(jni.env(), nullptr, in);
    watch.stop();
    EXPECT_EQ(jni.utf8(out), text);
    EXPECT_TRUE(watch.held(text));
}

// new_string cannot know which texts are secret, so it wipes the UTF-16 copy of every one; the
// texts with characters outside ASCII, outside the Basic Multilingual Plane and bytes that are not
// UTF-8 check that no shorter copy is freed while the units are made either.
TEST(FreedJni, NewStringFreesNoUtf16Copy) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"hex key", kRfcSk1, fakejni::from_utf8(kRfcSk1)},
        {"phrase", kPhrase7f, fakejni::from_utf8(kPhrase7f)},
        {"outside ASCII and the BMP",
         "cl\xc3\xa9 secr\xc3\xa8te \xf0\x9f\x94\x91 \xe2\x82\xac\xe2\x82\xac "
         "\xf0\x9f\x94\x91\xf0\x9f\x94\x91 fin de la cl\xc3\xa9",
         u"cl\u00e9 secr\u00e8te \U0001F511 \u20ac\u20ac \U0001F511\U0001F511 fin de la cl\u00e9"},
        {"not UTF-8, and modified UTF-8",
         "secret \xff\xfe\xc0\x80 bytes \xed\xa0\x80 and \xf0\x9f\x94 end of it",
         std::u16string(u"secret \uFFFD\uFFFD") + u'\0' + u" bytes " + char16_t(0xD800) +
             u" and \uFFFD end of it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJni jni;
        freedscan::Watch watch;
        jstring s = jni_tools::new_string(jni.env(), c.utf8);
        watch.stop();
        EXPECT_EQ(jni.chars(s), c.units);
        EXPECT_FALSE(watch.held_part_of(c.units, 8));
        EXPECT_FALSE(watch.overflow());
    }
}

// The three natives that hand a secret to Java: the hex key, the phrase and the Base64 PEM text.
TEST(FreedJni, SecretTextsOutLeaveNoCopy) {
    FakeJni setup;
    const jlong key =
        Java_com_example_jni_sig_ImportPriHexStr(setup.env(), nullptr, setup.utf8_string(kRfcSk1));
    ASSERT_NE(key, 0);
    {
        FakeJni jni;
        freedscan::Watch watch;
        jstring hex = Java_com_example_jni_sig_ExportPriHexStr(jni.env(), nullptr, key);
        watch.stop();
        EXPECT_EQ(jni.utf8(hex), kRfcSk1);
        EXPECT_FALSE(watch.held_part_of(fakejni::from_utf8(kRfcSk1), 8));
        EXPECT_FALSE(watch.held_part_of(std::string(kRfcSk1), 16));
    }
    {
        FakeJni jni;
        jbyteArray seed = jni.bytes(std::string(16, '\x7f'));
        freedscan::Watch watch;
        jstring phrase = Java_com_example_jni_sig_ExportMnemoic(jni.env(), nullptr, seed);
        watch.stop();
        EXPECT_EQ(jni.utf8(phrase), kPhrase7f);
        EXPECT_FALSE(watch.held_part_of(fakejni::from_utf8(kPhrase7f), 8));
        EXPECT_FALSE(watch.held_part_of(std::string(kPhrase7f), 16));
    }
    {
        // A new random key each time: the text to look for is known only afterwards.
        FakeJni jni;
        freedscan::Watch watch;
        jstring pem = Java_com_example_jni_sig_newPkey(jni.env(), nullptr);
        watch.stop();
        const std::u16string units = jni.chars(pem);
        // The Base64 of "-----BEGIN PRIVATE KEY-----\n".
        ASSERT_EQ(jni.utf8(pem).rfind("LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0tLS0tCk", 0), 0u);
        EXPECT_FALSE(watch.held_part_of(units, 8));
        EXPECT_FALSE(watch.held_part_of(jni.utf8(pem), 16));
        EXPECT_FALSE(watch.overflow());
    }
    Java_com_example_jni_sig_freePrikey(setup.env(), nullptr, key);
}

// importPkey decodes the Base64 text into the PEM text, which is the key itself.
TEST(FreedJni, ImportPkeyFreesNoPartialPem) {
    FakeJni jni;
    jstring text = jni.utf8_string(kRfcPem1Base64);
    freedscan::Watch watch;
    const jlong key = Java_com_example_jni_sig_importPkey(jni.env(), nullptr, text);
    watch.stop();
    ASSERT_NE(key, 0);
    EXPECT_FALSE(watch.held_part_of(std::string(kRfcPem1), 16));
    EXPECT_FALSE(watch.overflow());
    EXPECT_EQ(jni.utf8(Java_com_example_jni_sig_ExportPriHexStr(jni.env(), nullptr, key)), kRfcSk1);
    Java_com_example_jni_sig_freePrikey(jni.env(), nullptr, key);
}

}  // namespace
