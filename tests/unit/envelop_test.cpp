// The random-generator override below uses OpenSSL's (deprecated) RAND_METHOD hook, the one way to
// make RAND_bytes fail on purpose inside one process.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "envelop/Envelop.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "codec/ownership.h"
#include "test_util.h"

namespace {

using testutil::Bytes;

// ---- Independent OpenSSL helpers: these call EVP directly, never the code under test. ----

ossl::Ptr<EVP_PKEY> rsa_key() { return ossl::Ptr<EVP_PKEY>(EVP_RSA_gen(2048)); }

ossl::Ptr<EVP_PKEY> ed25519_key() {
    return ossl::Ptr<EVP_PKEY>(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

std::string der_of(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key, &der);
    ossl::Memory<unsigned char> owned(der);
    return len > 0 ? std::string(reinterpret_cast<char*>(der), len) : std::string();
}

ossl::Ptr<EVP_PKEY> key_of_der(const std::string& der) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    return ossl::Ptr<EVP_PKEY>(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

// The key text: 128 lowercase hex digits, "_", 32 lowercase hex digits.
bool is_key_text(const std::string& s) {
    if (s.size() != 161 || s[128] != '_') {
        return false;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i != 128 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

const unsigned char* u8(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string ref_sha256_hex(const std::string& msg) {
    unsigned char md[32];
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), md, &len, EVP_sha256(), nullptr), 1);
    return testutil::to_hex(std::string(reinterpret_cast<char*>(md), len));
}

// RSA signature with the digest and padding named explicitly (SHA-256, PKCS#1 v1.5).
std::string ref_sign(EVP_PKEY* key, const unsigned char* msg, size_t n) {
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING), 1);
    size_t len = 0;
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &len, msg, n), 1);
    std::string sig(len, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&sig[0]), &len, msg, n),
              1);
    sig.resize(len);
    return sig;
}

bool ref_verify(EVP_PKEY* pub, const std::string& msg, const std::string& sig) {
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, pub) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), u8(sig), sig.size(), u8(msg), msg.size()) == 1;
}

std::string ref_rsa_encrypt(EVP_PKEY* pub, const std::string& in) {
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(pub, nullptr));
    EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), 1);
    size_t len = 0;
    EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &len, u8(in), in.size()), 1);
    std::string out(len, '\0');
    EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &len, u8(in),
                               in.size()),
              1);
    out.resize(len);
    return out;
}

bool ref_rsa_decrypt(EVP_PKEY* key, const std::string& in, std::string& out) {
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key, nullptr));
    size_t len = 0;
    if (EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &len, u8(in), in.size()) != 1) {
        return false;
    }
    out.assign(len, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &len, u8(in),
                         in.size()) != 1) {
        return false;
    }
    out.resize(len);
    return true;
}

// AES-128-CBC with PKCS#7 padding; |key| and |iv| are 16 bytes each.
bool ref_aes(bool encrypt, const std::string& key, const std::string& iv, const std::string& in,
             std::string& out) {
    ossl::Ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, u8(key), u8(iv),
                          encrypt ? 1 : 0) != 1) {
        return false;
    }
    out.assign(in.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    unsigned char* o = reinterpret_cast<unsigned char*>(&out[0]);
    if (EVP_CipherUpdate(ctx.get(), o, &n1, u8(in), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        return false;
    }
    out.resize(n1 + n2);
    return true;
}

// ---- Random generator that fails on request (restored when the guard ends). ----

class FailingRandom {
  public:
    enum Mode { kEverything, kKeySizedRequests };
    explicit FailingRandom(Mode mode) {
        s_mode = mode;
        EXPECT_EQ(RAND_set_rand_method(&s_method), 1);
    }
    ~FailingRandom() { RAND_set_rand_method(nullptr); }
    FailingRandom(const FailingRandom&) = delete;
    FailingRandom& operator=(const FailingRandom&) = delete;

  private:
    // kKeySizedRequests fails only the 64-byte draw of the AES key material, so RSA padding and
    // blinding keep working around it.
    static int bytes(unsigned char* buf, int num) {
        if (s_mode == kEverything || num == 64) {
            return 0;
        }
        return RAND_OpenSSL()->bytes(buf, num);
    }
    static int status() { return 1; }
    static inline Mode s_mode = kEverything;
    static inline RAND_METHOD s_method = {nullptr, bytes, nullptr, nullptr, bytes, status};
};

// Two parties shared by the tests of one process; RSA key generation is slow.
envelop& alice() {
    static envelop e;
    return e;
}
envelop& bob() {
    static envelop e;
    return e;
}

struct Sealed {
    int rc = 1;
    std::string cipher, encKey, sig;
};

Sealed seal(envelop& from, const std::string& msg, const std::string& recipient_pub) {
    Sealed s;
    s.rc = from.EncapsulatEnvelope(msg, recipient_pub, s.cipher, s.encKey, s.sig);
    return s;
}

// ---- Sealing and opening ----

TEST(EnvelopeSeal, RoundTripAndLengths) {
    struct Case {
        std::string msg;
        size_t cipher_len;
    };
    const Case cases[] = {
        {"", 16},
        {"x", 16},
        {std::string(15, 'a'), 16},
        {std::string(16, 'b'), 32},
        {std::string(17, 'c'), 32},
        {std::string("head\0tail", 9), 16},  // the zero byte must not cut the message
        {std::string(1000, '\xff'), 1008},
    };
    const std::string alice_pub = alice().getPubstr();
    const std::string bob_pub = bob().getPubstr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg.size());
        Sealed s = seal(alice(), c.msg, bob_pub);
        ASSERT_EQ(s.rc, 0);
        EXPECT_EQ(s.cipher.size(), c.cipher_len);
        EXPECT_EQ(s.encKey.size(), 256u);
        EXPECT_EQ(s.sig.size(), 256u);
        std::string plain;
        EXPECT_EQ(bob().OpenEnvelope(s.encKey, s.sig, s.cipher, alice_pub, plain), 0);
        EXPECT_EQ(Bytes(plain), Bytes(c.msg));
    }
}

TEST(EnvelopeSeal, PublicKeyIs294ByteRsaDer) {
    const std::string pub = alice().getPubstr();
    ASSERT_EQ(pub.size(), 294u);
    EXPECT_NE(pub, bob().getPubstr());
    EVP_PKEY* key = nullptr;
    ASSERT_TRUE(GetPubKeyByBytes(pub, key));
    ossl::Ptr<EVP_PKEY> owned(key);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EXPECT_EQ(der_of(key), pub);
}

TEST(EnvelopeSeal, SealingFailsWithMinus3AfterSignatureAndCipher) {
    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    const std::string recipients[] = {
        "",                                      // empty
        std::string("\x30\x03\x02\x01\x00", 5),  // DER, but no SubjectPublicKeyInfo
        der_of(ed.get()),                        // readable, but no RSA key to encrypt to
    };
    for (const std::string& r : recipients) {
        SCOPED_TRACE(r.size());
        Sealed s = seal(alice(), "secret", r);
        EXPECT_EQ(s.rc, -3);
        EXPECT_EQ(s.sig.size(), 256u);
        EXPECT_EQ(s.cipher.size(), 16u);
        EXPECT_TRUE(s.encKey.empty());
    }
}

TEST(EnvelopeOpen, FailureCodes) {
    const std::string msg = "pay 10 to carol";
    const std::string alice_pub = alice().getPubstr();
    const std::string bob_pub = bob().getPubstr();
    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    const Sealed s = seal(alice(), msg, bob_pub);
    ASSERT_EQ(s.rc, 0);

    std::string bad_sig = s.sig;
    bad_sig[100] ^= 0x01;
    struct Case {
        const char* what;
        envelop* opener;
        std::string encKey, sig, cipher, sender;
        int want;
    };
    const Case cases[] = {
        {"not the recipient", &alice(), s.encKey, s.sig, s.cipher, alice_pub, -1},
        {"empty key string", &bob(), "", s.sig, s.cipher, alice_pub, -1},
        // (a shorter key string is read as a smaller number, so only a longer one fails for sure)
        {"key string longer than the modulus", &bob(), s.encKey + '\x00', s.sig, s.cipher,
         alice_pub, -1},
        {"empty ciphertext", &bob(), s.encKey, s.sig, "", alice_pub, -2},
        {"truncated ciphertext", &bob(), s.encKey, s.sig, s.cipher.substr(0, 15), alice_pub, -2},
        {"empty sender key", &bob(), s.encKey, s.sig, s.cipher, "", -3},
        {"garbage sender key", &bob(), s.encKey, s.sig, s.cipher, "not der", -3},
        {"wrong sender", &bob(), s.encKey, s.sig, s.cipher, bob_pub, -4},
        {"sender key of another type", &bob(), s.encKey, s.sig, s.cipher, der_of(ed.get()), -4},
        {"altered signature", &bob(), s.encKey, bad_sig, s.cipher, alice_pub, -4},
        {"empty signature", &bob(), s.encKey, "", s.cipher, alice_pub, -4},
        {"intact", &bob(), s.encKey, s.sig, s.cipher, alice_pub, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string plain;
        EXPECT_EQ(c.opener->OpenEnvelope(c.encKey, c.sig, c.cipher, c.sender, plain), c.want);
    }
}

TEST(EnvelopeOpen, DamagedKeyTextGivesMinus2) {
    // Key texts that RSA-decrypt fine but cannot drive the cipher.
    const Sealed s = seal(alice(), "hello", bob().getPubstr());
    ASSERT_EQ(s.rc, 0);
    EVP_PKEY* bob_key = nullptr;
    ASSERT_TRUE(GetPubKeyByBytes(bob().getPubstr(), bob_key));
    ossl::Ptr<EVP_PKEY> owned(bob_key);
    const std::string hex32(32, 'a');
    const std::string key_texts[] = {
        std::string(161, 'a'),                 // no "_"
        hex32 + "_" + hex32 + "_" + hex32,     // three pieces
        "abcd_" + hex32,                       // key piece of 2 bytes
        hex32 + "_abcd",                       // IV piece of 2 bytes
        "zz" + hex32.substr(2) + "_" + hex32,  // not hex
        "_",
    };
    for (const std::string& text : key_texts) {
        SCOPED_TRACE(text);
        std::string encKey;
        ASSERT_EQ(bob().EncryptByRSA(text, bob_key, encKey), 0);
        std::string plain = "untouched";
        EXPECT_EQ(bob().OpenEnvelope(encKey, s.sig, s.cipher, alice().getPubstr(), plain), -2);
        EXPECT_EQ(plain, "untouched");
    }
}

// ---- Interoperability with OpenSSL called directly ----

TEST(EnvelopeInterop, OpenSslOpensWhatWeSeal) {
    const ossl::Ptr<EVP_PKEY> recipient = rsa_key();
    ASSERT_TRUE(recipient);
    const std::string msg("interop \0 message", 17);
    const Sealed s = seal(alice(), msg, der_of(recipient.get()));
    ASSERT_EQ(s.rc, 0);

    // The signature is PKCS#1 v1.5 with SHA-256 over the hex text of the message's SHA-256.
    const ossl::Ptr<EVP_PKEY> sender = key_of_der(alice().getPubstr());
    ASSERT_TRUE(sender);
    EXPECT_TRUE(ref_verify(sender.get(), ref_sha256_hex(msg), s.sig));
    EXPECT_FALSE(ref_verify(sender.get(), msg, s.sig));

    // The key string decrypts to the 161-character key text, whose first 16 key bytes and IV
    // decrypt the ciphertext.
    std::string key_text;
    ASSERT_TRUE(ref_rsa_decrypt(recipient.get(), s.encKey, key_text));
    ASSERT_EQ(key_text.size(), 161u);
    EXPECT_TRUE(is_key_text(key_text));
    const std::string key = testutil::from_hex(key_text.substr(0, 32));
    const std::string iv = testutil::from_hex(key_text.substr(129, 32));
    std::string plain;
    ASSERT_TRUE(ref_aes(false, key, iv, s.cipher, plain));
    EXPECT_EQ(Bytes(plain), Bytes(msg));
}

TEST(EnvelopeInterop, WeOpenWhatOpenSslSeals) {
    const ossl::Ptr<EVP_PKEY> sender = rsa_key();
    ASSERT_TRUE(sender);
    const std::string msg = "sealed by hand";
    const std::string key_bytes =
        testutil::from_hex("000102030405060708090a0b0c0d0e0f") + std::string(48, '\x5a');
    const std::string iv = testutil::from_hex("f0e0d0c0b0a090807060504030201000");
    const std::string key_text = testutil::to_hex(key_bytes) + "_" + testutil::to_hex(iv);
    ASSERT_EQ(key_text.size(), 161u);

    std::string cipher;
    ASSERT_TRUE(ref_aes(true, key_bytes.substr(0, 16), iv, msg, cipher));
    const ossl::Ptr<EVP_PKEY> bob_pub = key_of_der(bob().getPubstr());
    const std::string encKey = ref_rsa_encrypt(bob_pub.get(), key_text);
    const std::string hex = ref_sha256_hex(msg);
    const std::string sig = ref_sign(sender.get(), u8(hex), hex.size());

    std::string plain;
    EXPECT_EQ(bob().OpenEnvelope(encKey, sig, cipher, der_of(sender.get()), plain), 0);
    EXPECT_EQ(plain, msg);
}

// ---- Random generator and key generation failures ----

TEST(EnvelopeFailures, RandomFailureStopsEncryption) {
    const std::string bob_pub = bob().getPubstr();
    alice();  // make the keys before the generator is broken
    FailingRandom broken(FailingRandom::kKeySizedRequests);
    std::string cipher = "old";
    std::string key_text;
    EXPECT_FALSE(alice().Encrypt("msg", cipher, key_text));
    EXPECT_EQ(cipher, "old");
    EXPECT_TRUE(key_text.empty());

    Sealed s = seal(alice(), "msg", bob_pub);
    EXPECT_EQ(s.rc, -2);
    EXPECT_EQ(s.sig.size(), 256u);
    EXPECT_TRUE(s.encKey.empty());
}

TEST(EnvelopeFailures, ObjectWithoutKeyPairCannotSignOrDecrypt) {
    std::unique_ptr<envelop> keyless;
    {
        FailingRandom broken(FailingRandom::kEverything);
        keyless = std::make_unique<envelop>();
    }
    EXPECT_TRUE(keyless->getPubstr().empty());
    Sealed s = seal(*keyless, "msg", bob().getPubstr());
    EXPECT_EQ(s.rc, -1);
    EXPECT_TRUE(s.sig.empty());
    EXPECT_TRUE(s.cipher.empty());

    // An envelope meant for someone it cannot decrypt for.
    const Sealed for_bob = seal(alice(), "msg", bob().getPubstr());
    std::string plain;
    EXPECT_EQ(keyless->OpenEnvelope(for_bob.encKey, for_bob.sig, for_bob.cipher,
                                    alice().getPubstr(), plain),
              -1);
}

// ---- The AES layer and its key text ----

TEST(EnvelopeCipher, KeyTextFormat) {
    std::string c1, c2, k1, k2;
    ASSERT_TRUE(alice().Encrypt("abc", c1, k1));
    ASSERT_TRUE(alice().Encrypt("abc", c2, k2));
    EXPECT_EQ(k1.size(), 161u);
    EXPECT_TRUE(is_key_text(k1));
    EXPECT_NE(k1, k2);  // fresh key and IV on every call
    EXPECT_NE(c1, c2);

    // Whatever the key text already held is hex-encoded in front of the new key bytes.
    std::string c3, k3 = "xy";
    ASSERT_TRUE(alice().Encrypt("abc", c3, k3));
    ASSERT_EQ(k3.size(), 4u + 161u);
    EXPECT_EQ(k3.substr(0, 4), "7879");
    EXPECT_EQ(k3[132], '_');

    // Encrypt replaces the ciphertext.
    std::string c4 = "previous content", k4;
    ASSERT_TRUE(alice().Encrypt("", c4, k4));
    EXPECT_EQ(c4.size(), 16u);
}

TEST(EnvelopeCipher, DecryptKeyTextVariants) {
    // Fixed key and IV, ciphertext made with EVP directly.
    const std::string key_hex = "2b7e151628aed2a6abf7158809cf4f3c" + std::string(96, '0');
    const std::string iv_hex = "000102030405060708090a0b0c0d0e0f";
    const std::string msg = "fixed message, more than one block long";
    std::string cipher;
    ASSERT_TRUE(ref_aes(true, testutil::from_hex(key_hex.substr(0, 32)), testutil::from_hex(iv_hex),
                        msg, cipher));
    const std::string text = key_hex + "_" + iv_hex;

    struct Case {
        std::string key_text;
        bool ok;
    };
    const Case cases[] = {
        {text, true},
        {key_hex + "__" + iv_hex, true},
        {"_" + text, true},
        {text + "_", true},
        {key_hex.substr(0, 32) + "_" + iv_hex, true},   // only the first 16 key bytes are used
        {"0x" + key_hex + "_" + iv_hex, true},          // the hex reader skips the prefix
        {key_hex + iv_hex, false},                      // no "_"
        {text + "_" + iv_hex, false},                   // three pieces
        {key_hex.substr(0, 30) + "_" + iv_hex, false},  // 15 key bytes
        {key_hex + "_" + iv_hex.substr(0, 30), false},  // 15 IV bytes
        {"_", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_text);
        std::string plain = "untouched";
        EXPECT_EQ(alice().Decrypt(cipher, plain, c.key_text), c.ok);
        EXPECT_EQ(plain, c.ok ? msg : "untouched");
    }

    // A cipher failure (wrong key, broken padding) leaves the ciphertext's length of partial
    // output.
    std::string wrong = text;
    wrong[0] = '3';
    std::string plain;
    EXPECT_FALSE(alice().Decrypt(cipher, plain, wrong));
    EXPECT_EQ(plain.size(), cipher.size());
    EXPECT_FALSE(alice().Decrypt(cipher.substr(0, 40), plain, text));
}

// ---- RSA layer ----

TEST(EnvelopeRsa, EncryptByRsaCodes) {
    EVP_PKEY* bob_key = nullptr;
    ASSERT_TRUE(GetPubKeyByBytes(bob().getPubstr(), bob_key));
    ossl::Ptr<EVP_PKEY> owned(bob_key);
    ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    EVP_PKEY* null_key = nullptr;
    EVP_PKEY* ed_key = ed.get();

    struct Case {
        const char* what;
        EVP_PKEY** key;
        std::string in;
        int want;
    };
    const Case cases[] = {
        {"null key", &null_key, "x", -4},
        {"not an RSA key", &ed_key, "x", -2},
        {"longer than PKCS#1 v1.5 allows", &bob_key, std::string(246, 'x'), -1},
        {"longest", &bob_key, std::string(245, 'x'), 0},
        {"empty", &bob_key, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "prefix";
        ASSERT_EQ(bob().EncryptByRSA(c.in, *c.key, out), c.want);
        if (c.want != 0) {
            EXPECT_EQ(out, "prefix");
            continue;
        }
        ASSERT_EQ(out.size(), 6u + 256u);
        EXPECT_EQ(out.substr(0, 6), "prefix");  // appended, not replaced
    }
}

TEST(EnvelopeRsa, DecryptByRsaIsPkcs1AndAppends) {
    // Round trip through a test-owned key, both ways against EVP.
    const ossl::Ptr<EVP_PKEY> key = rsa_key();
    EVP_PKEY* k = key.get();
    const std::string secret = "key text";
    std::string enc;
    ASSERT_EQ(alice().EncryptByRSA(secret, k, enc), 0);
    std::string dec;
    ASSERT_TRUE(ref_rsa_decrypt(k, enc, dec));
    EXPECT_EQ(dec, secret);

    std::string out = "p:";
    EXPECT_EQ(alice().DecryptByRSA(ref_rsa_encrypt(k, secret), k, out), 0);
    EXPECT_EQ(out, "p:" + secret);

    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    // Deterministic failures: wrong length, or a value above the modulus.
    const std::string bad_inputs[] = {"", "short", std::string(256, '\xff'), enc + "x"};
    for (const std::string& in : bad_inputs) {
        std::string o = "same";
        EXPECT_EQ(alice().DecryptByRSA(in, k, o), -1);
        EXPECT_EQ(o, "same");
    }
    std::string o;
    EXPECT_EQ(alice().DecryptByRSA(enc, nullptr, o), -1);
    EXPECT_EQ(alice().DecryptByRSA(enc, ed.get(), o), -1);
    EXPECT_TRUE(o.empty());
}

// ---- Message signatures ----

TEST(EnvelopeSign, HexTextSignaturesMatchTheNulMeasuredForm) {
    // Inside the library only the 64 hex characters of a hash are signed. They hold no zero byte,
    // so signing every byte gives exactly the signature that measuring up to the first NUL gave.
    const ossl::Ptr<EVP_PKEY> key = rsa_key();
    const std::string texts[] = {ref_sha256_hex(""), ref_sha256_hex("abc"),
                                 ref_sha256_hex(std::string(1, '\0'))};
    // Published SHA-256("abc") (FIPS 180-2, appendix B.1) pins the hex form of the helper above.
    ASSERT_EQ(texts[1], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (const std::string& hex : texts) {
        ASSERT_EQ(hex.size(), 64u);
        std::string sig;
        ASSERT_TRUE(SignMessage(hex, key.get(), sig));
        const char* c = hex.c_str();
        EXPECT_EQ(Bytes(sig), Bytes(ref_sign(key.get(), reinterpret_cast<const unsigned char*>(c),
                                             std::strlen(c))));
        EXPECT_TRUE(VerifyMessage(hex, key.get(), sig));
    }
}

TEST(EnvelopeSign, EveryByteIsCovered) {
    const ossl::Ptr<EVP_PKEY> key = rsa_key();
    const std::string whole("abc\0def", 7);
    const std::string prefix = "abc";
    std::string sig_whole, sig_prefix;
    ASSERT_TRUE(SignMessage(whole, key.get(), sig_whole));
    ASSERT_TRUE(SignMessage(prefix, key.get(), sig_prefix));
    EXPECT_NE(sig_whole, sig_prefix);
    EXPECT_EQ(Bytes(sig_whole), Bytes(ref_sign(key.get(), u8(whole), whole.size())));
    EXPECT_TRUE(VerifyMessage(whole, key.get(), sig_whole));
    EXPECT_FALSE(VerifyMessage(whole, key.get(), sig_prefix));
    EXPECT_FALSE(VerifyMessage(prefix, key.get(), sig_whole));
    EXPECT_FALSE(VerifyMessage(std::string("abc\0xyz", 7), key.get(), sig_whole));
}

TEST(EnvelopeSign, AppendsAndRejectsNullKeys) {
    const ossl::Ptr<EVP_PKEY> key = rsa_key();
    std::string sig = "keep";
    ASSERT_TRUE(SignMessage("m", key.get(), sig));
    ASSERT_EQ(sig.size(), 4u + 256u);
    EXPECT_EQ(sig.substr(0, 4), "keep");
    EXPECT_TRUE(VerifyMessage("m", key.get(), sig.substr(4)));

    std::string untouched = "u";
    EXPECT_FALSE(SignMessage("m", nullptr, untouched));
    EXPECT_EQ(untouched, "u");
    EXPECT_FALSE(VerifyMessage("m", nullptr, sig.substr(4)));

    // Ed25519 keys sign through the same one-shot call (pure, 64 bytes).
    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    std::string ed_sig;
    ASSERT_TRUE(SignMessage("m", ed.get(), ed_sig));
    EXPECT_EQ(ed_sig.size(), 64u);
    EXPECT_TRUE(VerifyMessage("m", ed.get(), ed_sig));
}

// ---- Public keys from DER ----

TEST(EnvelopePubKey, ReadsDerOfAnyTypeAndRejectsTheRest) {
    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    const std::string ed_der = der_of(ed.get());
    ASSERT_EQ(ed_der.size(), 44u);
    EVP_PKEY* key = nullptr;
    ASSERT_TRUE(alice().GetEDPubKeyByBytes(ed_der, key));
    ossl::Ptr<EVP_PKEY> owned(key);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_ED25519);

    const std::string pub = bob().getPubstr();
    const std::string bad[] = {"", "x", pub.substr(0, 293), std::string(294, '\0')};
    for (const std::string& b : bad) {
        EVP_PKEY* sentinel = ed.get();
        EXPECT_FALSE(GetPubKeyByBytes(b, sentinel));
        EXPECT_EQ(sentinel, ed.get());
        EXPECT_FALSE(alice().GetEDPubKeyByBytes(b, sentinel));
        EXPECT_EQ(sentinel, ed.get());
    }
}

// ---- DER public keys: GetPubKeyByBytes against d2i_PUBKEY ----
//
// GetPubKeyByBytes reads the usual RSA form itself and leaves the rest to d2i_PUBKEY. For every
// input below both must agree: the same verdict and, when accepted, a key with the same encoding,
// type, size and printed form. The inputs are built by hand; the verdict is OpenSSL's.

// A DER element with the minimal length form, or with |len_bytes| long-form length bytes.
std::string der(unsigned char tag, const std::string& body, int len_bytes = 0) {
    std::string out(1, static_cast<char>(tag));
    const size_t len = body.size();
    if (len_bytes == 0) {
        len_bytes = len < 0x80 ? -1 : len < 0x100 ? 1 : 2;
    }
    if (len_bytes < 0) {
        out.push_back(static_cast<char>(len));
    } else {
        out.push_back(static_cast<char>(0x80 | len_bytes));
        for (int i = len_bytes - 1; i >= 0; --i) {
            out.push_back(static_cast<char>(i < 8 ? (len >> (8 * i)) & 0xff : 0));
        }
    }
    return out + body;
}

// A positive DER INTEGER of the big-endian |magnitude| (leading zeros kept as given).
std::string der_uint(const std::string& magnitude) {
    const bool pad = magnitude.empty() || (static_cast<unsigned char>(magnitude[0]) & 0x80) != 0;
    return der(0x02, (pad ? std::string(1, '\0') : std::string()) + magnitude);
}

const std::string kRsaAlgorithmId = testutil::from_hex("300d06092a864886f70d0101010500");

struct RsaSpki {
    RsaSpki(std::string n_bytes, std::string e_bytes)
        : n(std::move(n_bytes)), e(std::move(e_bytes)) {}
    std::string n, e;
    std::string algorithm = kRsaAlgorithmId;
    std::string n_der, e_der;  // when set, used instead of der_uint(n), der_uint(e)
    char unused_bits = 0;
    int outer_len_bytes = 0;
    std::string der_bytes() const {
        const std::string key = der(
            0x30, (n_der.empty() ? der_uint(n) : n_der) + (e_der.empty() ? der_uint(e) : e_der));
        return der(0x30, algorithm + der(0x03, std::string(1, unused_bits) + key), outer_len_bytes);
    }
};

// |bits| random bits, top bit set, odd.
std::string random_modulus(int bits) {
    std::string n((bits + 7) / 8, '\0');
    EXPECT_EQ(RAND_bytes(reinterpret_cast<unsigned char*>(&n[0]), static_cast<int>(n.size())), 1);
    const int top = (bits - 1) % 8;
    n[0] = static_cast<char>((static_cast<unsigned char>(n[0]) & ((2 << top) - 1)) | (1 << top));
    n.back() = static_cast<char>(n.back() | 1);
    return n;
}

std::string printed_public(EVP_PKEY* key) {
    ossl::Ptr<BIO> bio(BIO_new(BIO_s_mem()));
    EVP_PKEY_print_public(bio.get(), key, 0, nullptr);
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(bio.get(), &mem);
    return std::string(mem->data, mem->length);
}

// Returns whether OpenSSL accepted |bytes|, after checking that GetPubKeyByBytes agrees.
bool expect_reads_like_d2i(const std::string& bytes) {
    const ossl::Ptr<EVP_PKEY> want = key_of_der(bytes);
    const ossl::Ptr<EVP_PKEY> sentinel = ed25519_key();
    EVP_PKEY* got = sentinel.get();
    const bool ok = GetPubKeyByBytes(bytes, got);
    EXPECT_EQ(ok, want != nullptr) << testutil::to_hex(bytes);
    if (!ok || !want) {
        EXPECT_EQ(got, sentinel.get());
        return want != nullptr;
    }
    const ossl::Ptr<EVP_PKEY> owned(got);
    EXPECT_EQ(Bytes(der_of(got)), Bytes(der_of(want.get())));
    EXPECT_EQ(EVP_PKEY_eq(got, want.get()), 1);
    EXPECT_EQ(EVP_PKEY_get_id(got), EVP_PKEY_get_id(want.get()));
    EXPECT_EQ(EVP_PKEY_get_base_id(got), EVP_PKEY_get_base_id(want.get()));
    EXPECT_STREQ(EVP_PKEY_get0_type_name(got), EVP_PKEY_get0_type_name(want.get()));
    EXPECT_EQ(EVP_PKEY_get0_provider(got), EVP_PKEY_get0_provider(want.get()));
    EXPECT_EQ(EVP_PKEY_get_bits(got), EVP_PKEY_get_bits(want.get()));
    EXPECT_EQ(EVP_PKEY_get_security_bits(got), EVP_PKEY_get_security_bits(want.get()));
    EXPECT_EQ(EVP_PKEY_get_size(got), EVP_PKEY_get_size(want.get()));
    EXPECT_EQ(printed_public(got), printed_public(want.get()));
    return true;
}

TEST(EnvelopePubKey, ReadsExactlyWhatD2iPubkeyReads) {
    const std::string e65537 = testutil::from_hex("010001");
    const std::string n2048 = random_modulus(2048);
    const RsaSpki base{n2048, e65537};
    const std::string base_der = base.der_bytes();
    // The hand-built form is the one OpenSSL writes.
    const ossl::Ptr<EVP_PKEY> base_key = key_of_der(base_der);
    ASSERT_TRUE(base_key);
    ASSERT_EQ(Bytes(der_of(base_key.get())), Bytes(base_der));

    struct Case {
        std::string what, der;
        bool accepted;
    };
    std::vector<Case> cases;
    auto add = [&cases](const std::string& what, const std::string& d, bool accepted) {
        cases.push_back({what, d, accepted});
    };
    auto rsa = [&](const std::string& what, RsaSpki k, bool accepted) {
        add(what, k.der_bytes(), accepted);
    };

    // Real keys of several types.
    const ossl::Ptr<EVP_PKEY> rsa512(EVP_RSA_gen(512));
    const ossl::Ptr<EVP_PKEY> rsa1024(EVP_RSA_gen(1024));
    const ossl::Ptr<EVP_PKEY> p256(EVP_EC_gen("P-256"));
    const ossl::Ptr<EVP_PKEY> x25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    const ossl::Ptr<EVP_PKEY> ed448(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED448"));
    const ossl::Ptr<EVP_PKEY> ed = ed25519_key();
    add("envelope RSA-2048", alice().getPubstr(), true);
    add("RSA-512", der_of(rsa512.get()), true);
    add("RSA-1024", der_of(rsa1024.get()), true);
    add("EC P-256", der_of(p256.get()), true);
    add("X25519", der_of(x25519.get()), true);
    add("Ed448", der_of(ed448.get()), true);
    add("Ed25519", der_of(ed.get()), true);

    // The usual RSA form at the edges of the sizes read without d2i_PUBKEY, and past them.
    for (int bits : {504, 512, 1023, 2048, 2049, 3072, 4096, 8192, 16384, 16385, 16392}) {
        rsa("modulus of " + std::to_string(bits) + " bits", {random_modulus(bits), e65537}, true);
    }
    const std::string e_cases[] = {
        "03", "05",     "0101", "7fffffffffffffff", "ffffffffffffffff", "010000000000000001", "01",
        "02", "010000", "00"};
    for (const std::string& e : e_cases) {
        rsa("exponent " + e, {n2048, testutil::from_hex(e)}, true);
    }
    std::string even_n = n2048;
    even_n.back() = static_cast<char>(even_n.back() & 0xfe);
    rsa("even modulus", {even_n, e65537}, true);
    rsa("modulus 1", {std::string(1, '\1'), e65537}, true);

    // Other encodings of an RSA key: d2i_PUBKEY's verdict, whatever it is, must be kept.
    RsaSpki k = base;
    k.algorithm = testutil::from_hex("300b06092a864886f70d010101");
    rsa("no NULL parameters", k, true);
    k = base;
    k.algorithm = testutil::from_hex("300d06092a864886f70d01010a0500");
    rsa("RSASSA-PSS identifier", k, false);
    k = base;
    k.algorithm = testutil::from_hex("300f06092a864886f70d01010105000500");
    rsa("extra algorithm parameter", k, false);
    k = base;
    k.outer_len_bytes = 3;
    rsa("long length form", k, true);
    k = base;
    k.n_der = der(0x02, std::string(2, '\0') + n2048);
    rsa("modulus with two leading zeros", k, true);
    k = base;
    k.n_der = der(0x02, n2048);
    rsa("negative modulus", k, true);
    k = base;
    k.e_der = der(0x02, std::string(1, '\0') + e65537);
    rsa("exponent with a leading zero", k, true);
    k = base;
    k.e_der = der(0x02, "");
    rsa("empty exponent", k, true);
    k = base;
    k.unused_bits = 1;
    rsa("one unused bit", k, true);
    add("trailing byte", base_der + "\x00", true);
    add("trailing garbage", base_der + std::string(100, '\x5a'), true);
    add("a second key after the first", base_der + base_der, true);
    add("indefinite length", "\x30\x80" + base_der.substr(4) + std::string(2, '\0'), true);
    add("empty sequence", std::string("\x30\x00", 2), false);
    {
        const std::string key = der(0x30, der_uint(n2048) + der_uint(e65537) + der_uint("\x01"));
        add("three integers", der(0x30, kRsaAlgorithmId + der(0x03, std::string(1, '\0') + key)),
            false);
        const std::string two = der(0x30, der_uint(n2048) + der_uint(e65537));
        add("bits after the key",
            der(0x30, kRsaAlgorithmId + der(0x03, std::string(1, '\0') + two + '\0')), true);
        add("element after the bit string",
            der(0x30, kRsaAlgorithmId + der(0x03, std::string(1, '\0') + two) + der(0x05, "")),
            false);
    }

    // Every prefix of an RSA and an Ed25519 key, and every byte of them changed.
    for (const std::string& d : {base_der, der_of(ed.get())}) {
        for (size_t len = 0; len < d.size(); ++len) {
            add("prefix of " + std::to_string(len), d.substr(0, len), false);
        }
        for (size_t i = 0; i < d.size(); ++i) {
            for (unsigned char flip : {0x01, 0x80}) {
                std::string m = d;
                m[i] = static_cast<char>(m[i] ^ flip);
                // Whether a changed byte is still a key is OpenSSL's to say: no expectation here.
                add("byte " + std::to_string(i) + " ^ " + std::to_string(flip), m, false);
            }
        }
    }

    size_t accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ok = expect_reads_like_d2i(c.der);
        accepted += ok ? 1 : 0;
        // The named cases also pin OpenSSL 3.0's own verdict (it reads BER leniently: long and
        // indefinite lengths, an empty INTEGER), so that a change there shows here.
        if (c.what.rfind("prefix of", 0) != 0 && c.what.rfind("byte ", 0) != 0) {
            EXPECT_EQ(ok, c.accepted);
        }
    }
    // The changed bytes inside the modulus keep a readable key: the usual form was exercised.
    EXPECT_GT(accepted, 400u);
}

// ---- SplitString ----

TEST(EnvelopeSplit, Cases) {
    struct Case {
        std::string text, delim;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a_b_c", "_", {"a", "b", "c"}},
        {"__", "_", {}},
        {"", "_", {}},
        {"abc", "_", {"abc"}},
        {"_a__b_", "_", {"a", "b"}},
        {"k1::k2::", "::", {"k1", "k2"}},
        {"a:b", "::", {"a:b"}},
        {"abc", "", {"abc"}},  // an empty delimiter splits nothing
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.delim);
        std::vector<std::string> parts;
        SplitString(c.text, c.delim, parts);
        EXPECT_EQ(parts, c.want);
    }
    std::vector<std::string> parts = {"kept"};
    SplitString("x_y", "_", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"kept", "x", "y"}));
}

// ---- TestFunction2 ----

TEST(EnvelopeTestFunction, WritesTheSealingFailureLine) {
    testutil::CaptureStdout capture;
    TestFunction2();
    EXPECT_EQ(testutil::strip_log_paths(capture.text()),
              testutil::error_line("EncapsulatEnvelope fail !"));
}

// ---- One object shared by several threads ----

TEST(EnvelopeConcurrency, SharedObjectsSealAndOpen) {
    const std::string alice_pub = alice().getPubstr();
    const std::string bob_pub = bob().getPubstr();
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                const std::string msg =
                    "thread " + std::to_string(t) + " message " + std::to_string(i);
                std::string cipher, encKey, sig, plain;
                if (alice().EncapsulatEnvelope(msg, bob_pub, cipher, encKey, sig) != 0 ||
                    bob().OpenEnvelope(encKey, sig, cipher, alice_pub, plain) != 0 ||
                    plain != msg) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
