#include "envelop/Envelop.h"

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "codec/Sutil.h"
#include "codec/base58.h"
#include "codec/hexcode.h"
#include "codec/ownership.h"

namespace {

constexpr int kRsaBits = 2048;
constexpr std::size_t kKeyBytes = 64;  // all of them travel in the key text; AES-128 uses 16
constexpr std::size_t kIvBytes = 16;
constexpr std::size_t kAesKeyBytes = 16;
constexpr std::size_t kAesBlock = 16;
const char kKeyTextDelim[] = "_";

// Wipes a string that held key material when the scope ends, on every return path.
class WipeOnExit {
  public:
    explicit WipeOnExit(std::string& s) : m_s(s) {}
    ~WipeOnExit() {
        if (!m_s.empty()) {
            OPENSSL_cleanse(&m_s[0], m_s.size());
        }
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    std::string& m_s;
};

// A buffer from OpenSSL's allocator that is cleansed and freed on every return path.
class OsslBuffer {
  public:
    explicit OsslBuffer(int size)
        : m_size(size > 0 ? static_cast<std::size_t>(size) : 0),
          m_p(m_size > 0 ? static_cast<unsigned char*>(OPENSSL_malloc(m_size)) : nullptr) {}
    ~OsslBuffer() { OPENSSL_clear_free(m_p, m_size); }
    OsslBuffer(const OsslBuffer&) = delete;
    OsslBuffer& operator=(const OsslBuffer&) = delete;
    unsigned char* get() const { return m_p; }
    std::size_t size() const { return m_size; }

  private:
    std::size_t m_size;
    unsigned char* m_p;
};

const unsigned char* bytes_of(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

envelop::envelop() : m_pkey(EVP_PKEY_new()) {
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    if (!ctx || m_pkey == nullptr) {
        return;
    }
    if (EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kRsaBits) <= 0) {
        return;
    }
    // Generate into a fresh object so that a failed generation leaves the member a plain empty key.
    EVP_PKEY* generated = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &generated) <= 0 || generated == nullptr) {
        return;
    }
    EVP_PKEY_free(m_pkey);
    m_pkey = generated;
}

envelop::~envelop() { EVP_PKEY_free(m_pkey); }

std::string envelop::getPubstr() {
    if (m_pkey == nullptr) {
        return std::string();
    }
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(m_pkey, &der);
    ossl::Memory<unsigned char> owned(der);
    if (len <= 0 || der == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
}

bool envelop::GetEDPubKeyByBytes(const std::string& der, EVP_PKEY*& key) {
    return GetPubKeyByBytes(der, key);
}

bool envelop::Encrypt(const std::string& plain, std::string& cipher, std::string& keyText) {
    if (plain.size() > static_cast<std::size_t>(INT_MAX) - 2 * kAesBlock) {
        return false;
    }
    ossl::Ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return false;
    }
    unsigned char key_iv[kKeyBytes + kIvBytes];
    struct Cleanse {
        unsigned char* p;
        std::size_t n;
        ~Cleanse() { OPENSSL_cleanse(p, n); }
    } cleanse{key_iv, sizeof key_iv};
    unsigned char* key = key_iv;
    unsigned char* iv = key_iv + kKeyBytes;
    // A failing generator must not leave us encrypting under predictable bytes.
    if (RAND_bytes(key, static_cast<int>(kKeyBytes)) != 1 ||
        RAND_bytes(iv, static_cast<int>(kIvBytes)) != 1) {
        return false;
    }
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1) {
        return false;
    }
    // PKCS#7 adds at most one block; the spare room keeps both calls inside the buffer.
    cipher.resize(plain.size() + 2 * kAesBlock);
    unsigned char* out = reinterpret_cast<unsigned char*>(&cipher[0]);
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), out, &written, bytes_of(plain), static_cast<int>(plain.size())) != 1) {
        return false;
    }
    int final_written = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &final_written) != 1) {
        return false;
    }
    cipher.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));

    std::string raw_key = keyText;
    WipeOnExit wipe_raw(raw_key);
    raw_key.append(reinterpret_cast<const char*>(key), kKeyBytes);
    std::string key_hex = Str2Hex(raw_key);
    WipeOnExit wipe_key_hex(key_hex);
    std::string iv_hex = Str2Hex(std::string(reinterpret_cast<const char*>(iv), kIvBytes));
    WipeOnExit wipe_iv_hex(iv_hex);

    std::string text;
    WipeOnExit wipe_text(text);  // after the swap this wipes the caller's previous buffer
    text.reserve(key_hex.size() + 1 + iv_hex.size());
    text.append(key_hex).append(kKeyTextDelim).append(iv_hex);
    keyText.swap(text);
    return true;
}

bool envelop::Decrypt(const std::string& cipher, std::string& plain, const std::string& keyText) {
    if (cipher.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    std::vector<std::string> pieces;
    struct WipePieces {
        std::vector<std::string>& v;
        ~WipePieces() {
            for (std::string& s : v) {
                if (!s.empty()) {
                    OPENSSL_cleanse(&s[0], s.size());
                }
            }
        }
    } wipe_pieces{pieces};
    SplitString(keyText, kKeyTextDelim, pieces);
    if (pieces.size() != 2) {
        return false;
    }
    std::string key = Hex2Str(pieces[0]);
    WipeOnExit wipe_key(key);
    std::string iv = Hex2Str(pieces[1]);
    WipeOnExit wipe_iv(iv);
    // AES-128-CBC reads exactly 16 bytes of key and of IV; shorter pieces would be read past.
    if (key.size() < kAesKeyBytes || iv.size() < kAesBlock) {
        return false;
    }
    ossl::Ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return false;
    }
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes_of(key), bytes_of(iv)) != 1) {
        return false;
    }
    // Decryption with padding never writes more than the ciphertext's length in total.
    plain.resize(cipher.size());
    unsigned char* out = reinterpret_cast<unsigned char*>(&plain[0]);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &written, bytes_of(cipher), static_cast<int>(cipher.size())) != 1) {
        return false;
    }
    int final_written = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), out + written, &final_written) != 1) {
        return false;
    }
    plain.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));
    return true;
}

int envelop::EncryptByRSA(const std::string& in, EVP_PKEY*& pub, std::string& out) {
    if (pub == nullptr) {
        return -4;
    }
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(pub, nullptr));
    if (!ctx) {
        return -4;
    }
    if (EVP_PKEY_encrypt_init(ctx.get()) <= 0) {
        return -2;
    }
    OsslBuffer buffer(EVP_PKEY_get_size(pub));
    if (buffer.get() == nullptr) {
        return -3;
    }
    std::size_t written = buffer.size();
    if (EVP_PKEY_encrypt(ctx.get(), buffer.get(), &written, bytes_of(in), in.size()) <= 0) {
        return -1;
    }
    out.append(reinterpret_cast<const char*>(buffer.get()), written);
    return 0;
}

int envelop::DecryptByRSA(const std::string& in, EVP_PKEY* key, std::string& out) {
    if (key == nullptr) {
        return -1;
    }
    OsslBuffer buffer(EVP_PKEY_get_size(key));
    if (buffer.get() == nullptr) {
        return -1;
    }
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0) {
        return -1;
    }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    // Newer OpenSSL answers bad PKCS#1 v1.5 padding with a synthetic message instead of an error;
    // keep reporting it as a failed decryption, which is what the -1 of OpenEnvelope stands for.
    unsigned int implicit_rejection = 0;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicit_rejection),
        OSSL_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(ctx.get(), params) <= 0) {
        return -1;
    }
#endif
    std::size_t written = buffer.size();
    if (EVP_PKEY_decrypt(ctx.get(), buffer.get(), &written, bytes_of(in), in.size()) <= 0) {
        return -1;
    }
    out.append(reinterpret_cast<const char*>(buffer.get()), written);
    return 0;
}

int envelop::EncapsulatEnvelope(const std::string& msg, const std::string& recipientPub, std::string& cipher,
                                std::string& encKey, std::string& sig) {
    // An unreadable recipient key leaves |recipient| null, which the RSA step reports as -3.
    EVP_PKEY* recipient = nullptr;
    GetEDPubKeyByBytes(recipientPub, recipient);
    ossl::Ptr<EVP_PKEY> owned_recipient(recipient);

    if (!SignMessage(getsha256hash(msg), m_pkey, sig)) {
        return -1;
    }
    std::string keyText;
    WipeOnExit wipe_key_text(keyText);
    if (!Encrypt(msg, cipher, keyText)) {
        return -2;
    }
    if (EncryptByRSA(keyText, recipient, encKey) != 0) {
        return -3;
    }
    return 0;
}

int envelop::OpenEnvelope(const std::string& encKey, const std::string& sig, const std::string& cipher,
                          const std::string& senderPub, std::string& plain) {
    std::string keyText;
    WipeOnExit wipe_key_text(keyText);
    if (DecryptByRSA(encKey, m_pkey, keyText) != 0) {
        return -1;
    }
    if (!Decrypt(cipher, plain, keyText)) {
        return -2;
    }
    EVP_PKEY* sender = nullptr;
    if (!GetPubKeyByBytes(senderPub, sender)) {
        return -3;
    }
    ossl::Ptr<EVP_PKEY> owned_sender(sender);
    if (!VerifyMessage(getsha256hash(plain), sender, sig)) {
        return -4;
    }
    return 0;
}

bool SignMessage(const std::string& msg, EVP_PKEY* key, std::string& sig) {
    if (key == nullptr) {
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        return false;
    }
    // No digest named: OpenSSL picks the key's default (SHA-256 for RSA, none for Ed25519).
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) {
        return false;
    }
    // Every byte of the string is signed: measuring up to a zero byte would let one signature
    // cover every message sharing that prefix.
    std::size_t len = 0;
    if (EVP_DigestSign(ctx.get(), nullptr, &len, bytes_of(msg), msg.size()) != 1 || len == 0 ||
        len > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    OsslBuffer buffer(static_cast<int>(len));
    if (buffer.get() == nullptr) {
        return false;
    }
    if (EVP_DigestSign(ctx.get(), buffer.get(), &len, bytes_of(msg), msg.size()) != 1) {
        return false;
    }
    sig.append(reinterpret_cast<const char*>(buffer.get()), len);
    return true;
}

bool VerifyMessage(const std::string& msg, EVP_PKEY* key, const std::string& sig) {
    if (key == nullptr) {
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        return false;
    }
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), bytes_of(sig), sig.size(), bytes_of(msg), msg.size()) == 1;
}

bool GetPubKeyByBytes(const std::string& der, EVP_PKEY*& key) {
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) {
        return false;
    }
    const unsigned char* p = bytes_of(der);
    EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    if (parsed == nullptr) {
        return false;
    }
    key = parsed;
    return true;
}

void SplitString(const std::string& text, const std::string& delim, std::vector<std::string>& parts) {
    if (delim.empty()) {
        if (!text.empty()) {
            parts.push_back(text);
        }
        return;
    }
    std::size_t start = 0;
    std::size_t found = text.find(delim, start);
    while (found != std::string::npos) {
        if (found > start) {
            parts.push_back(text.substr(start, found - start));
        }
        start = found + delim.size();
        found = text.find(delim, start);
    }
    if (start < text.size()) {
        parts.push_back(text.substr(start));
    }
}

void TestFunction2() {
    envelop env;
    std::string cipher;
    std::string encKey;
    std::string sig;
    if (env.EncapsulatEnvelope("0", "", cipher, encKey, sig) != 0) {
        ERRORLOG("EncapsulatEnvelope fail !");
        return;
    }
    std::string plain;
    if (env.OpenEnvelope(encKey, sig, cipher, "", plain) != 0) {
        ERRORLOG("OpenEnvelope fail !");
    }
}
