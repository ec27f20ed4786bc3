#include "envelop/Envelop.h"

#include <climits>
#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "codec/Sutil.h"
#include "codec/base58.h"
#include "codec/evp_helpers.h"
#include "codec/hexcode.h"
#include "codec/ownership.h"

namespace {

constexpr int kRsaBits = 2048;
constexpr std::size_t kKeyBytes = 64;  // all of them travel in the key text; AES-128 uses 16
constexpr std::size_t kIvBytes = 16;
constexpr std::size_t kAesKeyBytes = 16;
constexpr std::size_t kAesBlock = 16;
const char kKeyTextDelim[] = "_";

const unsigned char* bytes_of(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The pieces of |text| between occurrences of |delim|, empty ones dropped, appended to |parts|.
// One body for SplitString and for the key text, whose pieces are secret and so go into
// sdk::SecureString (in a vector whose own storage is wiped too, for the short-string bytes that a
// moved-from element leaves behind).
template <typename Parts>
void split_pieces(const std::string& text, const std::string& delim, Parts& parts) {
    if (delim.empty()) {
        if (!text.empty()) {
            parts.emplace_back(text.data(), text.size());
        }
        return;
    }
    std::size_t start = 0;
    std::size_t found = text.find(delim, start);
    while (found != std::string::npos) {
        if (found > start) {
            parts.emplace_back(text.data() + start, found - start);
        }
        start = found + delim.size();
        found = text.find(delim, start);
    }
    if (start < text.size()) {
        parts.emplace_back(text.data() + start, text.size() - start);
    }
}

using SecretPieces = std::vector<sdk::SecureString, sdk::CleansingAllocator<sdk::SecureString>>;

// The bytes that Hex2Str would decode from |hex|, without passing through a plain string.
sdk::SecureString secret_from_hex(const sdk::SecureString& hex) {
    if (hex.empty()) {
        return sdk::SecureString();
    }
    // L / 2 + 2 holds every text decode_hex can accept, with or without the "0x" prefix.
    sdk::SecureString out(hex.size() / 2 + 2, '\0');
    std::size_t count = 0;
    if (decode_hex(&out[0], out.size(), hex.c_str(), &count) != 1) {
        return sdk::SecureString();
    }
    out.resize(count);
    return out;
}

// ---- RSA public keys read without OpenSSL's generic decoder ----
//
// d2i_PUBKEY runs OpenSSL 3's decoder framework, which assembles a chain of decoders on every call:
// about 1.4 million instructions for a 294-byte RSA key, a sixth of a whole seal or open. Envelope
// keys are RSA, so the one form i2d_PUBKEY writes for an RSA key is recognised here and the key
// is built from n and e with EVP_PKEY_fromdata (about 60 thousand instructions), a provider key
// of the default library context like the one d2i_PUBKEY builds. Everything else, including every
// other way of encoding an RSA key, still goes to d2i_PUBKEY, so what is accepted, and the key
// object that results, stay what they were.

// AlgorithmIdentifier of rsaEncryption (1.2.840.113549.1.1.1) with NULL parameters, as DER.
constexpr unsigned char kRsaAlgorithm[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                           0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};
constexpr unsigned char kDerInteger = 0x02;
constexpr unsigned char kDerBitString = 0x03;
constexpr unsigned char kDerSequence = 0x30;
// The keys this path takes: an odd modulus of 64 to 2048 bytes (up to 16384 bits) and an odd
// public exponent of 3 up to 64 bits. Anything outside is left to d2i_PUBKEY.
constexpr std::size_t kMinModulusBytes = 64;
constexpr std::size_t kMaxModulusBytes = 2048;
constexpr std::size_t kMaxExponentBytes = 8;

// Reads DER elements in sequence from a byte range. Lengths of up to two bytes are enough for the
// keys above; a longer length form simply fails the read.
class DerReader {
  public:
    DerReader() = default;
    DerReader(const unsigned char* p, std::size_t len) : m_p(p), m_left(len) {}

    // next reads one element with |tag| and stores its contents in |body|. It returns false when
    // the next element has another tag or does not fit the bytes that are left.
    bool next(unsigned char tag, DerReader& body) {
        if (m_left < 2 || m_p[0] != tag) {
            return false;
        }
        std::size_t len = m_p[1];
        std::size_t head = 2;
        if (len == 0x81 || len == 0x82) {
            const std::size_t len_bytes = len & 0x7f;
            if (m_left < head + len_bytes) {
                return false;
            }
            len = 0;
            for (std::size_t i = 0; i < len_bytes; ++i) {
                len = (len << 8) | m_p[head + i];
            }
            head += len_bytes;
        } else if (len > 0x7f) {
            return false;
        }
        if (m_left - head < len) {
            return false;
        }
        body = DerReader(m_p + head, len);
        m_p += head + len;
        m_left -= head + len;
        return true;
    }

    const unsigned char* data() const { return m_p; }
    std::size_t size() const { return m_left; }
    bool empty() const { return m_left == 0; }

  private:
    const unsigned char* m_p = nullptr;
    std::size_t m_left = 0;
};

// A big-endian magnitude without leading zero bytes.
struct Magnitude {
    const unsigned char* p = nullptr;
    std::size_t len = 0;
};

Magnitude magnitude_of(const DerReader& integer) {
    Magnitude m{integer.data(), integer.size()};
    while (m.len > 0 && m.p[0] == 0) {
        ++m.p;
        --m.len;
    }
    return m;
}

// Appends the DER element |tag| with |body| (shorter than 64 KiB) to |out|.
void append_der(std::string& out, unsigned char tag, const std::string& body) {
    out.push_back(static_cast<char>(tag));
    const std::size_t len = body.size();
    if (len >= 0x100) {
        out.push_back(static_cast<char>(0x82));
        out.push_back(static_cast<char>(len >> 8));
    } else if (len >= 0x80) {
        out.push_back(static_cast<char>(0x81));
    }
    out.push_back(static_cast<char>(len & 0xff));
    out.append(body);
}

// The DER INTEGER of a positive magnitude: a zero byte in front when the top bit is set.
void append_der_integer(std::string& out, const Magnitude& m) {
    std::string body;
    if ((m.p[0] & 0x80) != 0) {
        body.push_back('\0');
    }
    body.append(reinterpret_cast<const char*>(m.p), m.len);
    append_der(out, kDerInteger, body);
}

// The SubjectPublicKeyInfo that i2d_PUBKEY writes for the RSA key (n, e).
std::string rsa_spki_der(const Magnitude& n, const Magnitude& e) {
    std::string rsa_key;
    append_der_integer(rsa_key, n);
    append_der_integer(rsa_key, e);
    std::string key_bits(1, '\0');  // no unused bits
    append_der(key_bits, kDerSequence, rsa_key);
    std::string spki(reinterpret_cast<const char*>(kRsaAlgorithm), sizeof kRsaAlgorithm);
    append_der(spki, kDerBitString, key_bits);
    std::string out;
    append_der(out, kDerSequence, spki);
    return out;
}

// An OSSL_PARAM integer is held in the machine's byte order.
bool native_of(const Magnitude& m, std::vector<unsigned char>& out) {
    ossl::Ptr<BIGNUM> bn(BN_bin2bn(m.p, static_cast<int>(m.len), nullptr));
    out.assign(m.len, 0);
    return bn && BN_bn2nativepad(bn.get(), out.data(), static_cast<int>(out.size())) >= 0;
}

// rsa_public_key_from_spki returns the key of |der| when it is exactly the SubjectPublicKeyInfo
// that i2d_PUBKEY writes for an RSA key within the limits above, built as a provider key of the
// default library context as d2i_PUBKEY builds it; null for every other input.
ossl::Ptr<EVP_PKEY> rsa_public_key_from_spki(const std::string& der) {
    DerReader in(bytes_of(der), der.size());
    DerReader spki;
    DerReader algorithm;
    DerReader bits;
    if (!in.next(kDerSequence, spki) || !in.empty() || !spki.next(kDerSequence, algorithm) ||
        !spki.next(kDerBitString, bits) || !spki.empty() || bits.empty() || bits.data()[0] != 0) {
        return nullptr;
    }
    DerReader key_bits(bits.data() + 1, bits.size() - 1);
    DerReader rsa_key;
    DerReader n_der;
    DerReader e_der;
    if (!key_bits.next(kDerSequence, rsa_key) || !key_bits.empty() ||
        !rsa_key.next(kDerInteger, n_der) || !rsa_key.next(kDerInteger, e_der) ||
        !rsa_key.empty()) {
        return nullptr;
    }
    const Magnitude n = magnitude_of(n_der);
    const Magnitude e = magnitude_of(e_der);
    if (n.len < kMinModulusBytes || n.len > kMaxModulusBytes || (n.p[n.len - 1] & 1) == 0 ||
        e.len == 0 || e.len > kMaxExponentBytes || (e.p[e.len - 1] & 1) == 0 ||
        (e.len == 1 && e.p[0] < 3)) {
        return nullptr;
    }
    // Only the exact bytes that i2d_PUBKEY would write for (n, e): this settles every question
    // of form (the algorithm, length encodings, sign and padding of the integers) at once.
    if (rsa_spki_der(n, e) != der) {
        return nullptr;
    }
    std::vector<unsigned char> n_native;
    std::vector<unsigned char> e_native;
    if (!native_of(n, n_native) || !native_of(e, e_native)) {
        return nullptr;
    }
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_RSA_N, n_native.data(), n_native.size()),
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_RSA_E, e_native.data(), e_native.size()),
        OSSL_PARAM_construct_end()};
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* built = nullptr;
    const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                    EVP_PKEY_fromdata(ctx.get(), &built, EVP_PKEY_PUBLIC_KEY, params) == 1;
    ossl::Ptr<EVP_PKEY> key(built);
    return ok ? std::move(key) : nullptr;
}

}  // namespace

// Callers compiled against Envelop.h lay the object out as one EVP_PKEY pointer; the owning
// pointer must not change that.
static_assert(sizeof(envelop) == sizeof(EVP_PKEY*) && alignof(envelop) == alignof(EVP_PKEY*),
              "class envelop must stay a single key pointer");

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
    m_pkey.reset(generated);
}

envelop::~envelop() = default;

std::string envelop::getPubstr() { return ossl::der_public_key(m_pkey.get()); }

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
    sdk::WipeOnExit wipe_key_iv(key_iv);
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
    if (EVP_EncryptUpdate(ctx.get(), out, &written, bytes_of(plain),
                          static_cast<int>(plain.size())) != 1) {
        return false;
    }
    int final_written = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &final_written) != 1) {
        return false;
    }
    cipher.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));

    // hex(old keyText bytes, key bytes) "_" hex(IV), written straight into wiped memory; the
    // extra byte takes the NUL that encode_hex ends with.
    const std::size_t key_digits = 2 * (keyText.size() + kKeyBytes);
    sdk::SecureString text(key_digits + 1 + 2 * kIvBytes + 1, '\0');
    encode_hex(&text[0], bytes_of(keyText), keyText.size());
    encode_hex(&text[2 * keyText.size()], key, kKeyBytes);
    text[key_digits] = kKeyTextDelim[0];
    encode_hex(&text[key_digits + 1], iv, kIvBytes);
    text.pop_back();

    std::string result;
    sdk::WipeOnExit wipe_previous(result);  // after the swap this wipes the caller's old buffer
    result.assign(text.data(), text.size());
    keyText.swap(result);
    return true;
}

bool envelop::Decrypt(const std::string& cipher, std::string& plain, const std::string& keyText) {
    if (cipher.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    SecretPieces pieces;
    split_pieces(keyText, kKeyTextDelim, pieces);
    if (pieces.size() != 2) {
        return false;
    }
    const sdk::SecureString key = secret_from_hex(pieces[0]);
    const sdk::SecureString iv = secret_from_hex(pieces[1]);
    // AES-128-CBC reads exactly 16 bytes of key and of IV; shorter pieces would be read past.
    if (key.size() < kAesKeyBytes || iv.size() < kAesBlock) {
        return false;
    }
    ossl::Ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return false;
    }
    const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* iv_bytes = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key_bytes, iv_bytes) != 1) {
        return false;
    }
    // Decryption with padding never writes more than the ciphertext's length in total.
    plain.resize(cipher.size());
    unsigned char* out = reinterpret_cast<unsigned char*>(&plain[0]);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &written, bytes_of(cipher),
                          static_cast<int>(cipher.size())) != 1) {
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
    const int size = EVP_PKEY_get_size(pub);
    if (size <= 0) {
        return -3;
    }
    // The ciphertext is public: a plain string holds it.
    std::string buffer;
    try {
        buffer.assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return -3;
    }
    std::size_t written = buffer.size();
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(&buffer[0]), &written,
                         bytes_of(in), in.size()) <= 0) {
        return -1;
    }
    out.append(buffer, 0, written);
    return 0;
}

int envelop::DecryptByRSA(const std::string& in, EVP_PKEY* key, std::string& out) {
    if (key == nullptr) {
        return -1;
    }
    const int size = EVP_PKEY_get_size(key);
    if (size <= 0) {
        return -1;
    }
    // The decrypted bytes are the key text: wiped memory holds them until they reach |out|.
    sdk::SecureString buffer;
    try {
        buffer.assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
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
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(&buffer[0]), &written,
                         bytes_of(in), in.size()) <= 0) {
        return -1;
    }
    out.append(buffer.data(), written);
    return 0;
}

int envelop::EncapsulatEnvelope(const std::string& msg, const std::string& recipientPub,
                                std::string& cipher, std::string& encKey, std::string& sig) {
    // An unreadable recipient key leaves |recipient| null, which the RSA step reports as -3.
    EVP_PKEY* recipient = nullptr;
    GetEDPubKeyByBytes(recipientPub, recipient);
    ossl::Ptr<EVP_PKEY> owned_recipient(recipient);

    if (!SignMessage(getsha256hash(msg), m_pkey.get(), sig)) {
        return -1;
    }
    std::string keyText;
    sdk::WipeOnExit wipe_key_text(keyText);
    if (!Encrypt(msg, cipher, keyText)) {
        return -2;
    }
    if (EncryptByRSA(keyText, recipient, encKey) != 0) {
        return -3;
    }
    return 0;
}

int envelop::OpenEnvelope(const std::string& encKey, const std::string& sig,
                          const std::string& cipher, const std::string& senderPub,
                          std::string& plain) {
    std::string keyText;
    sdk::WipeOnExit wipe_key_text(keyText);
    if (DecryptByRSA(encKey, m_pkey.get(), keyText) != 0) {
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
    // Every byte of the string is signed: measuring up to a zero byte would let one signature
    // cover every message sharing that prefix. No digest is named, so OpenSSL takes the key's
    // default (SHA-256 for RSA, none for Ed25519); an empty signature is refused there.
    std::string signature;
    if (!ossl::digest_sign(ctx.get(), key, bytes_of(msg), msg.size(), signature) ||
        signature.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    sig.append(signature);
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
    // The common RSA form first; whatever it does not take (or fails to build) is OpenSSL's.
    ossl::Ptr<EVP_PKEY> rsa = rsa_public_key_from_spki(der);
    if (rsa) {
        key = rsa.release();
        return true;
    }
    const unsigned char* p = bytes_of(der);
    EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    if (parsed == nullptr) {
        return false;
    }
    key = parsed;
    return true;
}

void SplitString(const std::string& text, const std::string& delim,
                 std::vector<std::string>& parts) {
    split_pieces(text, delim, parts);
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
