// Seeds, the keys made from them, and their BIP-39 phrases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "codec/bip39.h"
#include "codec/hexcode.h"
#include "codec/ownership.h"
#include "sig/sig.h"

namespace {

// Size of the buffer that ExportMnemonic hands out; a 12-word phrase always fits.
constexpr int kMnemonicBufferSize = 1024;

// Makes the Ed25519 key whose raw private key is the SHA-256 of the seed's first 16 bytes.
ossl::Ptr<EVP_PKEY> key_from_seed(const unsigned char* seed) {
    unsigned char digest[DerivedSeedNum];
    sdk::WipeOnExit wipe(digest);
    sha256_hash(seed, PrimeSeedNum, digest);
    return ossl::Ptr<EVP_PKEY>(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, digest, sizeof(digest)));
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
    sdk::Malloced<unsigned char> buf(static_cast<unsigned char*>(std::malloc(PrimeSeedNum)));
    if (!buf) {
        return false;
    }
    if (generate_random_seed(buf.get()) == nullptr) {
        // Whatever the generator left in the buffer is wiped before it is freed.
        sdk::WipeOnExit wipe(buf.get(), PrimeSeedNum);
        return false;
    }
    *seed = buf.release();
    *len = PrimeSeedNum;
    return true;
}

extern "C" unsigned char* ImportSeed(const unsigned char* src, int n) {
    if (src == nullptr || n <= 0) {
        return nullptr;
    }
    return reinterpret_cast<unsigned char*>(sdk::copy_to_malloc(src, static_cast<size_t>(n)));
}

// The low-level SHA256_* calls are deprecated in OpenSSL 3 but still provided. sha256_hash is
// exported as OpenSSL's SHA256_Init/Update/Final over the caller's bytes, so it keeps those calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
extern "C" void sha256_hash(const void* data, size_t len, unsigned char* out) {
    if (out == nullptr || (data == nullptr && len != 0)) {
        return;
    }
    SHA256_CTX ctx;
    sdk::WipeOnExit wipe(&ctx, sizeof(ctx));
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, data, len);
    SHA256_Final(out, &ctx);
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
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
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
    sdk::WipeOnExit wipe_entropy(entropy);
    int entropy_len = 0;
    if (mnemonic_check(words, entropy, &entropy_len) != 1) {
        return nullptr;
    }
    // Room for the hex of 32 bytes of entropy and a NUL.
    char hex[65] = {0};
    sdk::WipeOnExit wipe_hex(hex);
    encode_hex(hex, entropy, static_cast<size_t>(entropy_len));
    auto* seed = static_cast<unsigned char*>(std::malloc(PrimeSeedNum));
    if (seed != nullptr) {
        string_to_hex_array(hex, sizeof(hex), seed, PrimeSeedNum);
    }
    return seed;
}
