#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "ed25519_vectors.h"
#include "sig/sig.h"
#include "test_util.h"
#include "unit/sig_owners.h"

namespace {

using testutil::Bytes;
using testutil::CaptureStdout;
using testutil::error_line;
using testutil::Key;
using testutil::Malloced;
using testutil::strip_log_paths;

const std::string kSpkiPrefix = testutil::from_hex("302a300506032b6570032100");

// The PEM text that ExportEVP_PKEY hands out, owned by the test.
std::string export_pem() {
    char* pem = nullptr;
    int len = -1;
    EXPECT_TRUE(ExportEVP_PKEY(&pem, &len));
    Malloced owned(pem);
    return pem != nullptr ? std::string(pem, static_cast<size_t>(len)) : std::string();
}

// ImportEVP_PKEY over an exact-size heap copy (no terminator), so a read past the text is caught.
Key import_pem(const std::string& text) {
    std::unique_ptr<char[]> buf(new char[text.size() + 1]);
    std::memcpy(buf.get(), text.data(), text.size());
    return Key(ImportEVP_PKEY(buf.get(), static_cast<int>(text.size())));
}

// Independent DER encoding of the public key straight from OpenSSL.
std::string openssl_spki(const EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key, &der);
    std::string out = len > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<size_t>(len))
                              : std::string();
    OPENSSL_free(der);
    return out;
}

TEST(KeysCreate, RandomEd25519Keys) {
    Key a(createEVP_KEY());
    Key b(createEVP_KEY());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(a.get()), EVP_PKEY_ED25519);
    EXPECT_EQ(getPriStr(a.get()).size(), 32u);
    EXPECT_NE(Bytes(getPriStr(a.get())), Bytes(getPriStr(b.get())));
}

TEST(KeysPem, ExportedTextImportsBack) {
    const std::string pem = export_pem();
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    EXPECT_NE(pem.find("-----END PRIVATE KEY-----\n"), std::string::npos);
    EXPECT_EQ(pem.find('\0'), std::string::npos);

    Key key = import_pem(pem);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(key.get()), EVP_PKEY_ED25519);
    // OpenSSL's own reader agrees on the key.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    Key ref(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(Bytes(getPriStr(key.get())), Bytes(getPriStr(ref.get())));

    // Two imports of the same text give the same hex form.
    Key again = import_pem(pem);
    char* h1 = nullptr;
    char* h2 = nullptr;
    int l1 = 0;
    int l2 = 0;
    ASSERT_TRUE(ExportToHexStr(key.get(), &h1, &l1));
    ASSERT_TRUE(ExportToHexStr(again.get(), &h2, &l2));
    Malloced o1(h1);
    Malloced o2(h2);
    EXPECT_STREQ(h1, h2);
}

TEST(KeysPem, TwoExportsGiveDifferentKeys) {
    Key a = import_pem(export_pem());
    Key b = import_pem(export_pem());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(Bytes(getPriStr(a.get())), Bytes(getPriStr(b.get())));
}

TEST(KeysPem, ExportWithNullOutParameters) {
    char* pem = reinterpret_cast<char*>(0x1);
    int len = 7;
    EXPECT_FALSE(ExportEVP_PKEY(nullptr, &len));
    EXPECT_FALSE(ExportEVP_PKEY(&pem, nullptr));
    EXPECT_EQ(len, 7);
    EXPECT_EQ(pem, reinterpret_cast<char*>(0x1));
}

TEST(KeysPem, ImportRefusals) {
    const std::string pem = export_pem();
    const std::string pub_pem =
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
        "-----END PUBLIC KEY-----\n";
    const std::string encrypted = testutil::read_data_file("keys/ed25519_encrypted.pem");
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"first half", pem.substr(0, pem.size() / 2)},
        {"last line missing", pem.substr(0, pem.find("-----END"))},
        {"one byte short", pem.substr(0, pem.size() - 27)},
        {"garbage", "not a key at all"},
        {"non-ASCII", "\xc3\xa9\xff\xfe-----BEGIN PRIVATE KEY-----\n\xe2\x82\xac\n"},
        {"corrupted body", pem.substr(0, 40) + "!!!!" + pem.substr(44)},
        {"public key only", pub_pem},
        // Encrypted PEM fails rather than asking for a pass phrase on the terminal.
        {"encrypted", encrypted},
    };
    for (const Case& c : cases) {
        CaptureStdout out;
        EXPECT_EQ(import_pem(c.text), nullptr) << c.what;
        EXPECT_EQ(strip_log_paths(out.text()), error_line("PEM_read_bio_PrivateKey error!"))
            << c.what;
    }
}

TEST(KeysPem, ImportWithoutBytes) {
    for (int len : {-1, 0, 5}) {
        CaptureStdout out;
        EXPECT_EQ(ImportEVP_PKEY(nullptr, len), nullptr);
        EXPECT_EQ(strip_log_paths(out.text()), error_line("BIO_new_mem_buf error!"));
    }
    // A negative length is refused instead of measuring the text up to a NUL.
    const std::string pem = export_pem();
    CaptureStdout out;
    EXPECT_EQ(ImportEVP_PKEY(pem.c_str(), -1), nullptr);
    EXPECT_EQ(strip_log_paths(out.text()), error_line("BIO_new_mem_buf error!"));
}

// The key type is not examined: an RSA key is accepted, and has no raw or hex form.
TEST(KeysPem, RsaKeyImportsButHasNoRawForm) {
    Key rsa = import_pem(testutil::read_data_file("keys/rsa2048_pkcs8.pem"));
    ASSERT_NE(rsa, nullptr);
    EXPECT_EQ(EVP_PKEY_get_id(rsa.get()), EVP_PKEY_RSA);
    EXPECT_EQ(getPriStr(rsa.get()), "error");

    char* hex = reinterpret_cast<char*>(0x1);
    int len = 9;
    EXPECT_FALSE(ExportToHexStr(rsa.get(), &hex, &len));
    EXPECT_EQ(hex, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(len, 9);

    char* pri = nullptr;
    int pri_len = 0;
    getPriStr_c(rsa.get(), &pri, &pri_len);
    Malloced owned(pri);
    ASSERT_NE(pri, nullptr);
    EXPECT_EQ(pri_len, 5);
    EXPECT_EQ(std::string(pri, 6), std::string("error\0", 6));

    // Other key types keep OpenSSL's general DER encoder.
    const std::string der = getPubStr(rsa.get());
    EXPECT_GT(der.size(), 44u);
    EXPECT_EQ(Bytes(der), Bytes(openssl_spki(rsa.get())));
}

TEST(KeysHex, ImportExportRoundTrip) {
    // RFC 8032 TEST 1, whose file text is lowercase.
    const std::string lower = testutil::rfc8032_vector("TEST 1").secret_hex;
    std::string upper = lower;
    for (char& c : upper) {
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    ASSERT_NE(lower, upper);
    for (const std::string& text : {lower, upper, "0x" + lower, "0x" + upper}) {
        CaptureStdout out;
        Key key(ImportFromHexStr(text.c_str()));
        ASSERT_NE(key, nullptr) << text;
        EXPECT_EQ(out.text(), "");
        char* hex = nullptr;
        int len = 0;
        ASSERT_TRUE(ExportToHexStr(key.get(), &hex, &len));
        Malloced owned(hex);
        EXPECT_EQ(len, 64);
        EXPECT_EQ(std::string(hex, 65), lower + '\0');
        EXPECT_EQ(Bytes(getPriStr(key.get())), Bytes(testutil::from_hex(lower)));
    }
}

TEST(KeysHex, ImportRefusals) {
    const std::string d64 = testutil::rfc8032_vector("TEST 1").secret_hex;
    const std::string cases[] = {
        "",
        d64.substr(0, 62),
        d64 + "00",
        d64.substr(0, 63),  // odd
        d64 + "0",          // odd, one digit too many
        "0X" + d64,         // capital X is not a prefix
        "0x0x" + d64.substr(0, 60),
        d64.substr(0, 62) + "zz",
        d64.substr(0, 62) + "\xc3\xa9",  // non-ASCII
        " " + d64,
        d64 + d64,
        std::string(4096, 'a'),
    };
    for (const std::string& text : cases) {
        CaptureStdout out;
        EXPECT_EQ(Key(ImportFromHexStr(text.c_str())), nullptr) << text;
        EXPECT_EQ(out.text(), "") << text;
    }
    // The text ends at its first NUL.
    const std::string with_nul = d64.substr(0, 32) + std::string(1, '\0') + d64.substr(32);
    EXPECT_EQ(Key(ImportFromHexStr(with_nul.c_str())), nullptr);
    CaptureStdout out;
    EXPECT_EQ(ImportFromHexStr(nullptr), nullptr);
    EXPECT_EQ(out.text(), "");
}

// RFC 8032 section 7.1: each vector's public key is the one derived from its secret key.
TEST(KeysPublic, Rfc8032PublicKeys) {
    const auto vectors = testutil::read_rfc8032_vectors();
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors) {
        Key key(ImportFromHexStr(v.secret_hex.c_str()));
        ASSERT_NE(key, nullptr) << v.name;
        const std::string der = getPubStr(key.get());
        EXPECT_EQ(Bytes(der), Bytes(kSpkiPrefix + v.public_key)) << v.name;
        EXPECT_EQ(Bytes(der), Bytes(openssl_spki(key.get()))) << v.name;
    }
}

TEST(KeysPublic, PlainFormsCarryANul) {
    Key key(createEVP_KEY());
    ASSERT_NE(key, nullptr);
    // Each plain form is a malloc'ed copy of its std::string form (which starts with |prefix|),
    // followed by a NUL.
    const struct {
        const char* name;
        void (*plain)(const void*, char**, int*);
        std::string (*text)(const void*);
        int len;
        std::string prefix;
    } forms[] = {
        {"getPubStr_c", getPubStr_c, getPubStr, 44, kSpkiPrefix},
        {"getPriStr_c", getPriStr_c, getPriStr, 32, ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        char* out = nullptr;
        int len = 0;
        f.plain(key.get(), &out, &len);
        Malloced owned(out);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(len, f.len);
        EXPECT_EQ(Bytes(out, f.len), Bytes(f.text(key.get())));
        EXPECT_EQ(out[f.len], '\0');
        EXPECT_EQ(Bytes(out, f.prefix.size()), Bytes(f.prefix));
    }

    // Null out-parameters store nothing and do not crash.
    char* out = nullptr;
    int pub_len = 44;
    getPubStr_c(key.get(), nullptr, &pub_len);
    getPriStr_c(key.get(), &out, nullptr);
    EXPECT_EQ(pub_len, 44);
}

// A key with only a public half has no private forms but still its DER public key.
TEST(KeysPublic, PublicOnlyKey) {
    const std::string raw_pub = testutil::rfc8032_vector("TEST 1").public_key;
    Key pub(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw_pub.data()), 32));
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(getPriStr(pub.get()), "error");
    char* hex = nullptr;
    int len = 0;
    EXPECT_FALSE(ExportToHexStr(pub.get(), &hex, &len));
    EXPECT_EQ(hex, nullptr);
    EXPECT_EQ(Bytes(getPubStr(pub.get())), Bytes(kSpkiPrefix + raw_pub));
}

// The null handle gets each function's failure value, silently, instead of a crash.
TEST(KeysNullHandle, FailureValues) {
    CaptureStdout out;
    EXPECT_EQ(getPriStr(nullptr), "error");
    EXPECT_EQ(getPubStr(nullptr), "");

    char* hex = reinterpret_cast<char*>(0x1);
    int len = 3;
    EXPECT_FALSE(ExportToHexStr(nullptr, &hex, &len));
    EXPECT_EQ(hex, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(len, 3);

    // The plain forms of the null handle: "error" and an empty text, each still a malloc'ed copy.
    const struct {
        const char* name;
        void (*plain)(const void*, char**, int*);
        const char* text;
    } forms[] = {{"getPriStr_c", getPriStr_c, "error"}, {"getPubStr_c", getPubStr_c, ""}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        char* text = nullptr;
        int len = -1;
        f.plain(nullptr, &text, &len);
        Malloced owned(text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(len, static_cast<int>(std::strlen(f.text)));
        EXPECT_STREQ(text, f.text);
    }

    free_pkey(nullptr);
    EXPECT_EQ(out.text(), "");
}

}  // namespace
