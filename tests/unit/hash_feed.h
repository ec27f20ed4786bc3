#pragma once

// Shared helpers of the hash tests: drive one of the library's incremental hashes through a uniform
// interface, feed a message in pieces, and compute the same digest with OpenSSL's EVP interface as
// an independent implementation.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "codec/ripemd160.h"
#include "codec/sha2.h"
#include "test_util.h"

namespace hashtest {

// A published message and its digest as hex.
struct Vector {
    const char* message;
    const char* digest_hex;
};

struct Sha256 {
    using Ctx = _SHA256_CTX;
    static constexpr size_t kDigest = 32;
    static void init(Ctx* c) { sha256_Init(c); }
    static void update(Ctx* c, const uint8_t* d, size_t n) { sha256_Update(c, d, n); }
    static void final(uint8_t* out, Ctx* c) { sha256_Final(out, c); }
    static const EVP_MD* md() { return EVP_sha256(); }
};

struct Sha512 {
    using Ctx = _SHA512_CTX;
    static constexpr size_t kDigest = 64;
    static void init(Ctx* c) { sha512_Init(c); }
    static void update(Ctx* c, const uint8_t* d, size_t n) { sha512_Update(c, d, n); }
    static void final(uint8_t* out, Ctx* c) { sha512_Final(out, c); }
    static const EVP_MD* md() { return EVP_sha512(); }
};

struct Ripemd160 {
    using Ctx = _RIPEMD160_CTX;
    static constexpr size_t kDigest = 20;
    static void init(Ctx* c) { ripemd160_Init(c); }
    static void update(Ctx* c, const uint8_t* d, size_t n) {
        ripemd160_Update(c, d, static_cast<unsigned int>(n));
    }
    static void final(uint8_t* out, Ctx* c) { ripemd160_Final(out, c); }
    static const EVP_MD* md() { return EVP_ripemd160(); }
};

// Feeds |msg| in consecutive pieces of |piece| bytes (the last one shorter).
template <typename H>
std::string digest_in_pieces(const std::string& msg, size_t piece) {
    typename H::Ctx ctx;
    H::init(&ctx);
    const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
    for (size_t off = 0; off < msg.size(); off += piece) {
        H::update(&ctx, p + off, std::min(piece, msg.size() - off));
    }
    uint8_t out[H::kDigest];
    H::final(out, &ctx);
    return std::string(reinterpret_cast<char*>(out), sizeof(out));
}

// Feeds |msg| in pieces of random sizes from 0 to 2 * 128 bytes, empty pieces included.
template <typename H>
std::string digest_in_random_pieces(const std::string& msg, std::mt19937& rng) {
    std::uniform_int_distribution<size_t> size(0, 256);
    typename H::Ctx ctx;
    H::init(&ctx);
    const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
    size_t off = 0;
    while (off < msg.size()) {
        const size_t n = std::min(size(rng), msg.size() - off);
        H::update(&ctx, p + off, n);
        off += n;
    }
    H::update(&ctx, p, 0);
    uint8_t out[H::kDigest];
    H::final(out, &ctx);
    return std::string(reinterpret_cast<char*>(out), sizeof(out));
}

// Checks that H gives |expected| for |msg| fed in every piece size from 1 to one past its length,
// then in 20 random splits (empty pieces included) drawn from |seed|.
template <typename H>
void expect_same_in_pieces(const std::string& msg, const std::string& expected, uint32_t seed) {
    using testutil::Bytes;
    for (size_t piece = 1; piece <= msg.size() + 1; ++piece) {
        ASSERT_EQ(Bytes(digest_in_pieces<H>(msg, piece)), Bytes(expected)) << "piece " << piece;
    }
    std::mt19937 rng(seed);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(Bytes(digest_in_random_pieces<H>(msg, rng)), Bytes(expected))
            << "round " << round;
    }
}

// OpenSSL's digest of |msg|, or an empty string when the provider lacks the algorithm.
template <typename H>
std::string openssl_digest(const std::string& msg) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(msg.data(), msg.size(), out, &len, H::md(), nullptr) != 1) {
        return std::string();
    }
    return std::string(reinterpret_cast<char*>(out), len);
}

// Deterministic pseudo-random bytes, so a failure can be reproduced.
inline std::string pseudo_random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return out;
}

}  // namespace hashtest
