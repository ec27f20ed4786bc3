#include "sig/sig.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "codec/Sutil.h"
#include "sig/ossl_ptr.h"

// ==== keys ====

// Headers used by this section only.
#include <openssl/x509.h>

#include <climits>
#include <iostream>
#include <new>

#include "codec/hexcode.h"

namespace {

constexpr size_t kRawKeyCapacity = 80;  // room for any raw private key OpenSSL hands out
constexpr size_t kEd25519KeyLen = 32;
// DER SubjectPublicKeyInfo of an Ed25519 key (RFC 8410) up to the 32 key bytes.
constexpr unsigned char kEd25519SpkiPrefix[12] = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                                  0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};

const EVP_PKEY* as_pkey(const void* key) { return static_cast<const EVP_PKEY*>(key); }

// A raw private key copied out of OpenSSL; wiped when it goes out of scope.
struct RawPrivateKey {
    unsigned char bytes[kRawKeyCapacity] = {0};
    size_t len = 0;
    RawPrivateKey() = default;
    RawPrivateKey(const RawPrivateKey&) = delete;
    RawPrivateKey& operator=(const RawPrivateKey&) = delete;
    ~RawPrivateKey() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

// Fills |raw| with the key's raw private key; false for the null handle (which OpenSSL 3.0 would
// dereference) and for keys that have no raw form.
bool raw_private_key(const void* key, RawPrivateKey& raw) {
    if (key == nullptr) {
        return false;
    }
    raw.len = sizeof(raw.bytes);
    if (EVP_PKEY_get_raw_private_key(as_pkey(key), raw.bytes, &raw.len) != 1) {
        raw.len = 0;
        return false;
    }
    return true;
}

// Encrypted PEM must fail rather than make OpenSSL prompt for a pass phrase on the terminal.
int no_pass_phrase(char* /*buf*/, int /*size*/, int /*rwflag*/, void* /*u*/) { return 0; }

// Stores a malloc'ed NUL-terminated copy of |data| and its length; nothing when out-parameters are
// null, the copy cannot be allocated or the length does not fit an int.
bool hand_out(const void* data, size_t size, char** out, int* len) {
    if (out == nullptr || len == nullptr || size > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    char* copy = sdk::copy_to_malloc(data, size, 1);
    if (copy == nullptr) {
        return false;
    }
    *out = copy;
    *len = static_cast<int>(size);
    return true;
}

}  // namespace

extern "C" EVP_PKEY* createEVP_KEY() {
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    if (!ctx) {
        return nullptr;
    }
    if (EVP_PKEY_keygen_init(ctx.get()) <= 0) {
        std::cout << "keygen init fail" << std::endl;
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &key) <= 0) {
        std::cout << "keygen fail\n" << std::endl;
        return nullptr;
    }
    return key;
}

extern "C" EVP_PKEY* ImportEVP_PKEY(const char* pem, int len) {
    // A negative length would make OpenSSL measure the text with strlen, reading past the bytes
    // given.
    ossl::Ptr<BIO> bio(pem != nullptr && len >= 0 ? BIO_new_mem_buf(pem, len) : nullptr);
    if (!bio) {
        ERRORLOG("BIO_new_mem_buf error!");
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr);
    if (key == nullptr) {
        ERRORLOG("PEM_read_bio_PrivateKey error!");
        return nullptr;
    }
    return key;
}

extern "C" bool ExportEVP_PKEY(char** pem, int* len) {
    if (pem == nullptr || len == nullptr) {
        return false;
    }
    ossl::Ptr<EVP_PKEY> key(createEVP_KEY());
    ossl::Ptr<BIO> bio(BIO_new(BIO_s_secmem()));  // wipes the PEM text when released
    if (!bio) {
        ERRORLOG("BIO_new_mem_buf error!");
        return false;
    }
    if (!key || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        ERRORLOG("PEM_write_bio_PrivateKey error!");
        return false;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || data == nullptr || size > INT_MAX) {
        ERRORLOG("PEM_write_bio_PrivateKey error!");
        return false;
    }
    char* copy = sdk::copy_to_malloc(data, static_cast<size_t>(size));
    if (copy == nullptr) {
        return false;
    }
    *pem = copy;
    *len = static_cast<int>(size);
    return true;
}

std::string getPriStr(const void* key) {
    RawPrivateKey raw;
    if (!raw_private_key(key, raw)) {
        return "error";
    }
    return std::string(reinterpret_cast<const char*>(raw.bytes), raw.len);
}

std::string getPubStr(const void* key) {
    if (key == nullptr) {
        return std::string();
    }
    const EVP_PKEY* pkey = as_pkey(key);
    // An Ed25519 SubjectPublicKeyInfo is a fixed prefix and the raw key: no encoder needed.
    if (EVP_PKEY_get_id(pkey) == EVP_PKEY_ED25519) {
        std::string der(sizeof(kEd25519SpkiPrefix) + kEd25519KeyLen, '\0');
        std::memcpy(&der[0], kEd25519SpkiPrefix, sizeof(kEd25519SpkiPrefix));
        size_t len = kEd25519KeyLen;
        auto* raw = reinterpret_cast<unsigned char*>(&der[sizeof(kEd25519SpkiPrefix)]);
        if (EVP_PKEY_get_raw_public_key(pkey, raw, &len) != 1 || len != kEd25519KeyLen) {
            return std::string();
        }
        return der;
    }
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(pkey, &der);
    ossl::OpenSslBuffer<unsigned char> owned(der);
    if (len <= 0 || der == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(der), static_cast<size_t>(len));
}

extern "C" EVP_PKEY* ImportFromHexStr(const char* hex) {
    if (hex == nullptr) {
        return nullptr;
    }
    // Decoding into exactly 32 bytes refuses longer text before writing, and shorter text shows in
    // the count; the raw key never lands in memory that is not wiped.
    unsigned char raw[kEd25519KeyLen];
    size_t count = 0;
    EVP_PKEY* key = nullptr;
    if (decode_hex(reinterpret_cast<char*>(raw), sizeof(raw), hex, &count) == 1 &&
        count == kEd25519KeyLen) {
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw, sizeof(raw));
    }
    OPENSSL_cleanse(raw, sizeof(raw));
    return key;
}

extern "C" bool ExportToHexStr(const void* key, char** hex, int* len) {
    RawPrivateKey raw;
    if (hex == nullptr || len == nullptr || !raw_private_key(key, raw)) {
        return false;
    }
    char text[2 * kRawKeyCapacity + 1];
    encode_hex(text, raw.bytes, raw.len);
    const bool ok = hand_out(text, 2 * raw.len, hex, len);
    OPENSSL_cleanse(text, sizeof(text));
    return ok;
}

extern "C" void getPriStr_c(const void* key, char** out, int* len) {
    RawPrivateKey raw;
    if (raw_private_key(key, raw)) {
        hand_out(raw.bytes, raw.len, out, len);
    } else {
        hand_out("error", 5, out, len);
    }
}

extern "C" void getPubStr_c(const void* key, char** out, int* len) {
    try {
        const std::string der = getPubStr(key);
        hand_out(der.data(), der.size(), out, len);
    } catch (const std::bad_alloc&) {
        // No failure is reported by this form; nothing is stored.
    }
}

extern "C" void free_pkey(const void* key) { EVP_PKEY_free(const_cast<EVP_PKEY*>(as_pkey(key))); }

// ==== end keys ====

// ==== base64 key text ====

#include "codec/base64.h"

char* getPubStr_base64(const void* /*key*/, char* bytes, int length) {
    try {
        Base64 b64;
        const std::string text = b64.Encode(reinterpret_cast<const unsigned char*>(bytes), length);
        char* out = new (std::nothrow) char[text.size() + 1];
        if (out == nullptr) {
            return nullptr;
        }
        std::memcpy(out, text.c_str(), text.size() + 1);
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ==== end base64 key text ====

// ==== message signatures ====

namespace {

// OpenSSL is never handed a null data pointer, even for empty input.
const unsigned char kNoBytes[1] = {0};

const unsigned char* bytes_or_empty(const void* p) {
    return p != nullptr ? static_cast<const unsigned char*>(p) : kNoBytes;
}

// The work of sig over a pointer and a length, so that sig_ needs no copy of the message.
bool sign_bytes(const void* key, const unsigned char* msg, size_t len, std::string& out) {
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        ERRORLOG("EVP_MD_CTX_new error!");
        return false;
    }
    if (key == nullptr) {
        ERRORLOG("pkey is nullptr!");
        return false;
    }
    // OpenSSL's signing calls take a non-const key but do not change it.
    EVP_PKEY* pkey = const_cast<EVP_PKEY*>(static_cast<const EVP_PKEY*>(key));
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey) != 1) {
        return false;
    }
    size_t siglen = 0;
    if (EVP_DigestSign(ctx.get(), nullptr, &siglen, msg, len) != 1) {
        return false;
    }
    std::string signature;
    try {
        signature.assign(siglen, '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &siglen, msg,
                       len) != 1) {
        return false;
    }
    signature.resize(siglen);
    out.swap(signature);
    return true;
}

// The work of verf over pointers and lengths, so that verf_ needs no copies.
bool verify_bytes(const void* key, const unsigned char* msg, size_t msglen,
                  const unsigned char* signature, size_t siglen) {
    if (key == nullptr) {
        ERRORLOG("key is nullptr!");
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        ERRORLOG("EVP_MD_CTX_new error");
        return false;
    }
    EVP_PKEY* pkey = const_cast<EVP_PKEY*>(static_cast<const EVP_PKEY*>(key));
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey) != 1) {
        ERRORLOG("EVP_DigestVerifyInit error");
        return false;
    }
    if (EVP_DigestVerify(ctx.get(), signature, siglen, msg, msglen) != 1) {
        ERRORLOG("EVP_DigestVerify error");
        return false;
    }
    return true;
}

}  // namespace

bool sig(const void* key, const std::string& msg, std::string& out) {
    return sign_bytes(key, bytes_or_empty(msg.data()), msg.size(), out);
}

bool verf(const void* key, const std::string& msg, std::string& sig) {
    return verify_bytes(key, bytes_or_empty(msg.data()), msg.size(), bytes_or_empty(sig.data()),
                        sig.size());
}

extern "C" bool sig_(const void* key, const char* msg, int len, unsigned char** sig_out,
                     int* siglen) {
    if (len < 0 || (msg == nullptr && len != 0) || sig_out == nullptr || siglen == nullptr) {
        return false;
    }
    std::string signature;
    if (!sign_bytes(key, bytes_or_empty(msg), static_cast<size_t>(len), signature)) {
        return false;
    }
    char* copy = sdk::copy_to_malloc(signature);
    if (copy == nullptr) {
        return false;
    }
    *sig_out = reinterpret_cast<unsigned char*>(copy);
    *siglen = static_cast<int>(signature.size());
    return true;
}

extern "C" bool verf_(const void* key, const char* msg, int msglen, const char* sig, int siglen) {
    const bool bad_bytes = msglen < 0 || siglen < 0 || (msg == nullptr && msglen != 0) ||
                           (sig == nullptr && siglen != 0);
    if (bad_bytes) {
        // The null handle still gets its line; otherwise there is nothing that could be verified.
        return key == nullptr ? verify_bytes(nullptr, kNoBytes, 0, kNoBytes, 0) : false;
    }
    return verify_bytes(key, bytes_or_empty(msg), static_cast<size_t>(msglen), bytes_or_empty(sig),
                        static_cast<size_t>(siglen));
}

// ==== end message signatures ====

// ==== seeds ====

// Headers used by this section only.
#include <algorithm>
#include <cctype>
#include <new>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include "codec/bip39.h"
#include "codec/hexcode.h"

namespace {

// Size of the buffer that ExportMnemonic hands out; a 12-word phrase always fits.
constexpr int kMnemonicBufferSize = 1024;

// Makes the Ed25519 key whose raw private key is the SHA-256 of the seed's first 16 bytes.
ossl::Ptr<EVP_PKEY> key_from_seed(const unsigned char* seed) {
    unsigned char digest[DerivedSeedNum];
    sha256_hash(seed, PrimeSeedNum, digest);
    ossl::Ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, digest, sizeof(digest)));
    OPENSSL_cleanse(digest, sizeof(digest));
    return key;
}

}  // namespace

extern "C" unsigned char* generate_random_seed(unsigned char* buf) {
    if (buf == nullptr || RAND_bytes(buf, PrimeSeedNum) != 1) {
        return nullptr;
    }
    return buf;
}

extern "C" bool ExportSeed(unsigned char** seed, int* len) {
    if (seed == nullptr || len == nullptr) {
        return false;
    }
    auto* buf = static_cast<unsigned char*>(std::malloc(PrimeSeedNum));
    if (buf == nullptr) {
        return false;
    }
    if (generate_random_seed(buf) == nullptr) {
        OPENSSL_cleanse(buf, PrimeSeedNum);
        std::free(buf);
        return false;
    }
    *seed = buf;
    *len = PrimeSeedNum;
    return true;
}

extern "C" unsigned char* ImportSeed(const unsigned char* src, int n) {
    if (src == nullptr || n <= 0) {
        return nullptr;
    }
    return reinterpret_cast<unsigned char*>(sdk::copy_to_malloc(src, static_cast<size_t>(n)));
}

// The low-level SHA256_* calls are deprecated in OpenSSL 3 but still provided; they are the
// documented way this digest is computed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
extern "C" void sha256_hash(const void* data, size_t len, unsigned char* out) {
    if (out == nullptr || (data == nullptr && len != 0)) {
        return;
    }
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, data, len);
    SHA256_Final(out, &ctx);
    OPENSSL_cleanse(&ctx, sizeof(ctx));
}
#pragma GCC diagnostic pop

extern "C" void* GetPkeyBySeed(const unsigned char* seed, int n) {
    // Reading 16 bytes from a shorter seed would run past the caller's buffer.
    if (seed == nullptr || n < PrimeSeedNum) {
        return nullptr;
    }
    return key_from_seed(seed).release();
}

extern "C" char* generate_EVP_PKEY_by_seed(const unsigned char* seed) {
    if (seed == nullptr) {
        return nullptr;
    }
    ossl::Ptr<EVP_PKEY> key = key_from_seed(seed);
    if (!key) {
        return nullptr;
    }
    // A secure-memory BIO wipes the PEM text when it is released.
    ossl::Ptr<BIO> bio(BIO_new(BIO_s_secmem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return nullptr;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || data == nullptr) {
        return nullptr;
    }
    // The text has no terminator of its own; the NUL after it is how a caller learns its length.
    char* pem = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (pem == nullptr) {
        return nullptr;
    }
    std::memcpy(pem, data, static_cast<size_t>(size));
    pem[size] = '\0';
    return pem;
}

extern "C" bool ExportMnemonic(const unsigned char* seed, char** words, int* len) {
    if (seed == nullptr || words == nullptr || len == nullptr) {
        return false;
    }
    char* buf = static_cast<char*>(std::malloc(kMnemonicBufferSize));
    if (buf == nullptr) {
        return false;
    }
    if (mnemonic_from_data(seed, PrimeSeedNum, buf, kMnemonicBufferSize) == 0) {
        std::free(buf);
        return false;
    }
    *words = buf;
    *len = kMnemonicBufferSize;
    return true;
}

extern "C" unsigned char* ImportFromMnemonic(const char* words) {
    if (words == nullptr) {
        return nullptr;
    }
    uint8_t entropy[33] = {0};
    int entropy_len = 0;
    unsigned char* seed = nullptr;
    if (mnemonic_check(words, entropy, &entropy_len) == 1) {
        // Room for the hex of 32 bytes of entropy and a NUL.
        char hex[65] = {0};
        encode_hex(hex, entropy, static_cast<size_t>(entropy_len));
        seed = static_cast<unsigned char*>(std::malloc(PrimeSeedNum));
        if (seed != nullptr) {
            string_to_hex_array(hex, sizeof(hex), seed, PrimeSeedNum);
        }
        OPENSSL_cleanse(hex, sizeof(hex));
    }
    OPENSSL_cleanse(entropy, sizeof(entropy));
    return seed;
}

extern "C" void string_to_hex_array(const char* hex, size_t len, unsigned char* out, size_t cap) {
    if (hex == nullptr || out == nullptr) {
        return;
    }
    const size_t pairs = std::min(len / 2, cap);
    for (size_t i = 0; i < pairs; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        out[i] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
}

int hex_to_int(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower takes an unsigned char value; a plain char above 0x7F would be negative.
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

extern "C" unsigned char* convertCharToUint8(const char* hex, size_t len) {
    if (hex == nullptr || len == 0 || len % 2 != 0) {
        return nullptr;
    }
    auto* out = static_cast<unsigned char*>(std::malloc(len / 2));
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < len; i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
            std::free(out);
            return nullptr;
        }
        out[i / 2] = static_cast<unsigned char>(hex_to_int(hex[i]) * 16 + hex_to_int(hex[i + 1]));
    }
    return out;
}

extern "C" char* convertUint8ToChar(const unsigned char* bytes, size_t count) {
    if (bytes == nullptr && count != 0) {
        return nullptr;
    }
    return sdk::copy_to_malloc(bytes, count, 1);
}

// ==== end seeds ====

// ==== addresses ====

#include <algorithm>
#include <iostream>

#include "codec/base58.h"
#include "codec/hexcode.h"
#include "codec/util2.h"
#include "sig/sigTx.h"

namespace {

// The caller-buffer rule of the import writers: at most len - 1 characters and a NUL, only when
// the buffer is there and its capacity covers len.
void write_address(const std::string& addr, char* out, size_t len, size_t cap) {
    if (out == nullptr || len < 1 || cap < len) {
        return;
    }
    const size_t n = std::min(addr.size(), len - 1);
    std::memcpy(out, addr.data(), n);
    out[n] = '\0';
}

}  // namespace

std::string getAddr(const void* key) { return GenerateAddr(getPubStr(key)); }

void getAddr_c(const void* key, char** out, int* len) {
    if (out == nullptr || len == nullptr) {
        return;
    }
    const std::string addr = getAddr(key);
    char* copy = sdk::copy_to_malloc(addr, 1);
    if (copy == nullptr) {
        return;
    }
    *out = copy;
    *len = static_cast<int>(addr.size());
}

void importAddrByPrivateKey(const char* priHex, size_t len, char* out, size_t cap) {
    if (priHex == nullptr) {
        return;
    }
    ossl::Ptr<EVP_PKEY> key(ImportFromHexStr(priHex));
    if (!key) {
        return;
    }
    write_address(getAddr(key.get()), out, len, cap);
}

void importBase58ByPrivateKey(const char* priHex, size_t len, char* out, size_t cap) {
    if (priHex == nullptr) {
        return;
    }
    std::string raw = Hex2Str(priHex);
    ossl::Ptr<EVP_PKEY> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    if (!raw.empty()) {
        OPENSSL_cleanse(&raw[0], raw.size());
    }
    if (!key) {
        return;
    }
    const std::string der = getPubStr(key.get());
    unsigned char hash160[20];
    bu_Hash160(hash160, der.data(), der.size());
    char encoded[2048] = {0};
    size_t size = sizeof(encoded);
    if (!b58check_enc(encoded, &size, 0, hash160, sizeof(hash160))) {
        return;
    }
    write_address(encoded, out, len, cap);
}

int isPrivateKeySame(const char* priHex, size_t len, const char* base58Addr) {
    char base58[2048] = {0};
    importBase58ByPrivateKey(priHex, len, base58, sizeof(base58));
    if (base58Addr == nullptr || std::strcmp(base58, base58Addr) != 0) {
        std::cout << "Base58 error" << std::endl;
        return -1;
    }
    char addr[2048] = {0};
    importAddrByPrivateKey(priHex, len, addr, sizeof(addr));
    if (addr[0] != '\0') {
        return 0;
    }
    std::cout << "New Addr error";
    return -2;
}

// ==== end addresses ====
