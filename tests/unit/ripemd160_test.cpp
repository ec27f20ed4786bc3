// RIPEMD-160 (own implementation).

#include "codec/ripemd160.h"

#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "unit/hash_feed.h"

using hashtest::Vector;
using testutil::Bytes;
using testutil::from_hex;
using testutil::to_hex;

namespace {

// The test vectors published with RIPEMD-160 by Bosselaers, Dobbertin and Preneel ("The hash
// function RIPEMD-160", KU Leuven COSIC page, and the 1996 FSE paper's appendix).
const Vector kVectors[] = {
    {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
};

const char kMillionA[] = "52783243c1697bdbe16d37f97f68f08325dc1528";

}  // namespace

TEST(Ripemd160, PublishedVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message);
        const std::string msg = v.message;
        unsigned char digest[20];
        ripemd160(msg.data(), static_cast<unsigned int>(msg.size()), digest);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 20)), v.digest_hex);

        hashtest::expect_same_in_pieces<hashtest::Ripemd160>(msg, from_hex(v.digest_hex), 3);
    }
}

TEST(Ripemd160, OneMillionA) {
    const std::string msg(1000000, 'a');
    unsigned char digest[20];
    ripemd160(msg.data(), static_cast<unsigned int>(msg.size()), digest);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 20)), kMillionA);
    for (size_t piece : {1, 55, 64, 65, 1000}) {
        EXPECT_EQ(to_hex(hashtest::digest_in_pieces<hashtest::Ripemd160>(msg, piece)), kMillionA);
    }
}

// Lengths 0..200 cover 55/56 (one or two padding blocks) and 63/64/65; OpenSSL is the independent
// reference. Its default provider carries RIPEMD-160 from 3.0.7 on; older builds skip.
TEST(Ripemd160, MatchesOpenSslAcrossPaddingBorders) {
    if (hashtest::openssl_digest<hashtest::Ripemd160>("").empty()) {
        GTEST_SKIP() << "OpenSSL without RIPEMD-160 in the default provider";
    }
    std::mt19937 rng(4);
    for (size_t len = 0; len <= 200; ++len) {
        const std::string msg =
            hashtest::pseudo_random_bytes(len, 500 + static_cast<uint32_t>(len));
        const std::string expected = hashtest::openssl_digest<hashtest::Ripemd160>(msg);
        ASSERT_EQ(Bytes(hashtest::digest_in_pieces<hashtest::Ripemd160>(msg, len + 1)),
                  Bytes(expected))
            << len;
        ASSERT_EQ(Bytes(hashtest::digest_in_random_pieces<hashtest::Ripemd160>(msg, rng)),
                  Bytes(expected))
            << len;
    }
}

TEST(Ripemd160, FinalKeepsTheContextState) {
    _RIPEMD160_CTX ctx;
    ripemd160_Init(&ctx);
    ripemd160_Update(&ctx, "abc", 3);
    unsigned char digest[20];
    ripemd160_Final(digest, &ctx);
    // The counters now hold the padded length (3 + 53 + 8 bytes) and the state is the digest.
    EXPECT_EQ(ctx.total[0], 64u);
    EXPECT_EQ(ctx.total[1], 0u);
    unsigned char again[20];
    std::memcpy(again, ctx.state, sizeof(again));  // little-endian words on x86-64
    EXPECT_EQ(Bytes(again, 20), Bytes(digest, 20));
}

TEST(Ripemd160, ByteCounterCarriesIntoHighWord) {
    _RIPEMD160_CTX ctx;
    ripemd160_Init(&ctx);
    ctx.total[0] = 0xFFFFFFF0U;  // 48 bytes into a block
    const unsigned char bytes[32] = {0};
    ripemd160_Update(&ctx, bytes, sizeof(bytes));
    EXPECT_EQ(ctx.total[1], 1u);
    EXPECT_EQ(ctx.total[0], 0x10u);
}
