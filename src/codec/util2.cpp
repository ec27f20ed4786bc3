/*
 * Computes chained digests with OpenSSL's one-shot SHA256: each function hashes the input into a
 * local 32-byte buffer, then hashes that buffer again with SHA-256 or RIPEMD-160 into the caller's
 * output.
 */
#include "codec/util2.h"

#include <cstring>

#include <openssl/sha.h>

#include "codec/ripemd160.h"

void bu_Hash(unsigned char* out, const void* data, size_t len) {
    unsigned char first[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), len, first);
    SHA256(first, sizeof(first), out);
}

void bu_Hash4(uint32_t* out, const void* data, size_t len) {
    unsigned char hash[SHA256_DIGEST_LENGTH];
    bu_Hash(hash, data, len);
    // memcpy copies the digest's first four bytes unchanged, so the word's numeric value depends
    // on the host's byte order.
    std::memcpy(out, hash, sizeof(*out));
}

void bu_Hash160(unsigned char* out, const void* data, size_t len) {
    unsigned char first[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), len, first);
    ripemd160(first, sizeof(first), out);
}
