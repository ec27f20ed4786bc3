#pragma once

// The two OpenSSL sequences that keys, envelopes and the companion stand-in all need: the DER
// public key of a key object and a one-shot digest signature. Header-only, so the companion
// stand-in shares them without linking the core library.

#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "codec/ownership.h"

namespace ossl {

// DER SubjectPublicKeyInfo of an Ed25519 key (RFC 8410) up to the 32 key bytes.
constexpr unsigned char kEd25519SpkiPrefix[12] = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                                  0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};
constexpr std::size_t kEd25519KeyLen = 32;

// der_public_key returns the DER SubjectPublicKeyInfo of |key|'s public key, or an empty string
// for a null key or one that cannot be encoded. An Ed25519 key is a fixed prefix and the raw key,
// written without OpenSSL's encoder (the same bytes i2d_PUBKEY gives, at a fraction of the cost).
inline std::string der_public_key(const EVP_PKEY* key) {
    if (key == nullptr) {
        return std::string();
    }
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        std::string der(sizeof(kEd25519SpkiPrefix) + kEd25519KeyLen, '\0');
        std::memcpy(&der[0], kEd25519SpkiPrefix, sizeof(kEd25519SpkiPrefix));
        std::size_t len = kEd25519KeyLen;
        auto* raw = reinterpret_cast<unsigned char*>(&der[sizeof(kEd25519SpkiPrefix)]);
        if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != kEd25519KeyLen) {
            return std::string();
        }
        return der;
    }
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key, &der);
    Memory<unsigned char> owned(der);
    if (len <= 0 || der == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
}

// digest_sign makes a one-shot signature over the |len| bytes at |msg| (never null) with |key|
// and |ctx|, with the key's default digest (none for Ed25519, SHA-256 for RSA). On success it
// replaces |sig| with the signature and returns true; it returns false, leaving |sig| as it was,
// when any step fails or the signature is empty.
inline bool digest_sign(EVP_MD_CTX* ctx, EVP_PKEY* key, const unsigned char* msg, std::size_t len,
                        std::string& sig) {
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1) {
        return false;
    }
    std::size_t siglen = 0;
    if (EVP_DigestSign(ctx, nullptr, &siglen, msg, len) != 1 || siglen == 0) {
        return false;
    }
    std::string signature;
    try {
        signature.assign(siglen, '\0');
    } catch (const std::exception&) {  // bad_alloc, or length_error for an absurd length
        return false;
    }
    if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(&signature[0]), &siglen, msg, len) !=
        1) {
        return false;
    }
    signature.resize(siglen);
    sig.swap(signature);
    return true;
}

}  // namespace ossl
