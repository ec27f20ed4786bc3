// SHA-256 / SHA-512 (own implementation), the OpenSSL-based double hashes and the hex SHA-256 text.

#include "codec/sha2.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <random>
#include <string>

#include "codec/base58.h"
#include "codec/util2.h"
#include "test_util.h"
#include "unit/hash_feed.h"

using hashtest::Vector;
using testutil::Bytes;
using testutil::from_hex;
using testutil::to_hex;

namespace {

const char kMsg448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // 56 bytes
const char kMsg896[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
    "rsmn"
    "opqrstnopqrstu";  // 112 bytes

// FIPS 180-4 examples (NIST CSRC "Examples with Intermediate Values", SHA256.pdf) and the empty
// message of the NIST SHAVS short-message file; the 448-bit message ends exactly where the length
// no longer fits, so it takes the two-block padding path.
const Vector kSha256Vectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {kMsg448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {kMsg896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
};

// FIPS 180-4 examples (SHA512.pdf) and the empty message of the SHAVS short-message file; the
// 896-bit message is 112 bytes, SHA-512's two-block padding border. Each digest stays whole on one
// line, as published, so it can be compared with the source by eye or by search.
// clang-format off
const Vector kSha512Vectors[] = {
    {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {kMsg448, "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
    {kMsg896, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
};
// clang-format on

// FIPS 180-2 Appendix B.3 / C.3: one million repetitions of 'a'.
const char kMillionA256[] = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
// clang-format off
const char kMillionA512[] = "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b";
// clang-format on

template <typename Ctx>
bool all_zero(const Ctx& ctx) {
    const auto* p = reinterpret_cast<const unsigned char*>(&ctx);
    for (size_t i = 0; i < sizeof(ctx); ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(Sha256, PublishedVectors) {
    for (const Vector& v : kSha256Vectors) {
        SCOPED_TRACE(v.message);
        const std::string msg = v.message;
        const auto* data = reinterpret_cast<const uint8_t*>(msg.data());

        uint8_t digest[32];
        sha256_Raw(data, msg.size(), digest);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 32)), v.digest_hex);

        char text[65];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(sha256_Data(data, msg.size(), text), text + 64);
        EXPECT_EQ(text[64], '\0');
        EXPECT_STREQ(text, v.digest_hex);

        hashtest::expect_same_in_pieces<hashtest::Sha256>(msg, from_hex(v.digest_hex), 7);
    }
}

TEST(Sha512, PublishedVectors) {
    for (const Vector& v : kSha512Vectors) {
        SCOPED_TRACE(v.message);
        const std::string msg = v.message;
        const auto* data = reinterpret_cast<const uint8_t*>(msg.data());

        uint8_t digest[64];
        sha512_Raw(data, msg.size(), digest);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 64)), v.digest_hex);

        char text[129];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(sha512_Data(data, msg.size(), text), text + 128);
        EXPECT_EQ(text[128], '\0');
        EXPECT_STREQ(text, v.digest_hex);

        hashtest::expect_same_in_pieces<hashtest::Sha512>(msg, from_hex(v.digest_hex), 7);
    }
}

TEST(Sha256, OneMillionA) {
    const std::string msg(1000000, 'a');
    uint8_t digest[32];
    sha256_Raw(reinterpret_cast<const uint8_t*>(msg.data()), msg.size(), digest);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 32)), kMillionA256);
    for (size_t piece : {1, 55, 63, 64, 65, 1000, 4097}) {
        EXPECT_EQ(to_hex(hashtest::digest_in_pieces<hashtest::Sha256>(msg, piece)), kMillionA256)
            << "piece " << piece;
    }
}

TEST(Sha512, OneMillionA) {
    const std::string msg(1000000, 'a');
    uint8_t digest[64];
    sha512_Raw(reinterpret_cast<const uint8_t*>(msg.data()), msg.size(), digest);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 64)), kMillionA512);
    for (size_t piece : {1, 111, 112, 127, 128, 129, 4097}) {
        EXPECT_EQ(to_hex(hashtest::digest_in_pieces<hashtest::Sha512>(msg, piece)), kMillionA512)
            << "piece " << piece;
    }
}

// OpenSSL's digests as the independent reference at every length across the padding borders:
// SHA-256 55/56 (one or two final blocks), 63/64/65; SHA-512 111/112, 127/128/129.
TEST(Sha256, MatchesOpenSslAcrossPaddingBorders) {
    std::mt19937 rng(1);
    for (size_t len = 0; len <= 200; ++len) {
        const std::string msg = hashtest::pseudo_random_bytes(len, static_cast<uint32_t>(len));
        const std::string expected = hashtest::openssl_digest<hashtest::Sha256>(msg);
        ASSERT_EQ(expected.size(), 32u);
        ASSERT_EQ(Bytes(hashtest::digest_in_pieces<hashtest::Sha256>(msg, len + 1)),
                  Bytes(expected))
            << len;
        ASSERT_EQ(Bytes(hashtest::digest_in_random_pieces<hashtest::Sha256>(msg, rng)),
                  Bytes(expected))
            << len;
    }
}

TEST(Sha512, MatchesOpenSslAcrossPaddingBorders) {
    std::mt19937 rng(2);
    for (size_t len = 0; len <= 300; ++len) {
        const std::string msg = hashtest::pseudo_random_bytes(len, static_cast<uint32_t>(len));
        const std::string expected = hashtest::openssl_digest<hashtest::Sha512>(msg);
        ASSERT_EQ(expected.size(), 64u);
        ASSERT_EQ(Bytes(hashtest::digest_in_pieces<hashtest::Sha512>(msg, len + 1)),
                  Bytes(expected))
            << len;
        ASSERT_EQ(Bytes(hashtest::digest_in_random_pieces<hashtest::Sha512>(msg, rng)),
                  Bytes(expected))
            << len;
    }
}

TEST(Sha256, NullDigestOrBufferOnlyClearsTheContext) {
    sha256_Init(nullptr);  // tolerated, no effect

    _SHA256_CTX ctx;
    sha256_Init(&ctx);
    sha256_Update(&ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
    sha256_Final(nullptr, &ctx);
    EXPECT_TRUE(all_zero(ctx));

    sha256_Init(&ctx);
    sha256_Update(&ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(sha256_End(&ctx, nullptr), nullptr);
    EXPECT_TRUE(all_zero(ctx));

    // With a digest, Final also leaves the context all zeros.
    uint8_t digest[32];
    sha256_Init(&ctx);
    sha256_Final(digest, &ctx);
    EXPECT_TRUE(all_zero(ctx));
    EXPECT_EQ(sha256_Data(reinterpret_cast<const uint8_t*>("abc"), 3, nullptr), nullptr);
}

TEST(Sha512, NullDigestOrBufferOnlyClearsTheContext) {
    sha512_Init(nullptr);

    _SHA512_CTX ctx;
    sha512_Init(&ctx);
    sha512_Update(&ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
    sha512_Final(nullptr, &ctx);
    EXPECT_TRUE(all_zero(ctx));

    sha512_Init(&ctx);
    sha512_Update(&ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(sha512_End(&ctx, nullptr), nullptr);
    EXPECT_TRUE(all_zero(ctx));

    uint8_t digest[64];
    sha512_Init(&ctx);
    sha512_Final(digest, &ctx);
    EXPECT_TRUE(all_zero(ctx));
}

TEST(Sha512, BitCountCarriesIntoHighWord) {
    // A low count just below 2^64 bits: absorbing 16 more bytes must carry into the high word.
    _SHA512_CTX ctx;
    sha512_Init(&ctx);
    ctx.bitcount[0] = ~uint64_t{0} - 63;  // multiple of 8 bits, 120 bytes into a block
    const uint8_t bytes[16] = {0};
    sha512_Update(&ctx, bytes, sizeof(bytes));
    EXPECT_EQ(ctx.bitcount[1], 1u);
    EXPECT_EQ(ctx.bitcount[0], 64u);
}

// The hex SHA-256 text and the double hashes use OpenSSL's SHA256; they must agree with our own.
TEST(DoubleHash, AgreesWithOwnSha256AndRipemd160) {
    EXPECT_EQ(getsha256hash("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (size_t len : {0, 1, 3, 32, 44, 55, 56, 64, 65, 1000}) {
        SCOPED_TRACE(len);
        const std::string msg =
            hashtest::pseudo_random_bytes(len, 100 + static_cast<uint32_t>(len));
        const auto* data = reinterpret_cast<const uint8_t*>(msg.data());
        uint8_t once[32];
        sha256_Raw(data, msg.size(), once);
        EXPECT_EQ(getsha256hash(msg), to_hex(std::string(reinterpret_cast<char*>(once), 32)));

        uint8_t twice[32];
        sha256_Raw(once, sizeof(once), twice);
        unsigned char dbl[32];
        bu_Hash(dbl, msg.data(), msg.size());
        EXPECT_EQ(Bytes(dbl, 32), Bytes(twice, 32));

        uint32_t word = 0;
        bu_Hash4(&word, msg.data(), msg.size());
        EXPECT_EQ(Bytes(&word, 4), Bytes(dbl, 4));

        unsigned char h160[20];
        bu_Hash160(h160, msg.data(), msg.size());
        unsigned char expected160[20];
        ripemd160(once, sizeof(once), expected160);
        EXPECT_EQ(Bytes(h160, 20), Bytes(expected160, 20));
    }
}

TEST(DoubleHash, HashesEveryByteIncludingNul) {
    const std::string with_nul("a\0b", 3);
    EXPECT_NE(getsha256hash(with_nul), getsha256hash("a"));
    uint8_t digest[32];
    sha256_Raw(reinterpret_cast<const uint8_t*>(with_nul.data()), 3, digest);
    EXPECT_EQ(getsha256hash(with_nul), to_hex(std::string(reinterpret_cast<char*>(digest), 32)));
}

// bu_Hash160 of a 33-byte compressed secp256k1 public key, from the Bitcoin wiki's "Technical
// background of version 1 Bitcoin addresses" walk-through (an independent published value).
TEST(DoubleHash, Hash160PublishedExample) {
    const std::string pub =
        from_hex("0250863ad64a87ae8a2fe83c1af1a8403cb53f53e486d8511dad8a04887e5b2352");
    unsigned char h160[20];
    bu_Hash160(h160, pub.data(), pub.size());
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(h160), 20)),
              "f54a5851e9372b87810a8e60cdd2e7cfd80b6e31");
}
