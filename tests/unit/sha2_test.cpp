// SHA-256 / SHA-512 (own implementation), the OpenSSL-based double hashes and the hex SHA-256 text.

#include "codec/sha2.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "codec/base58.h"
#include "codec/sha2_internal.h"
#include "codec/util2.h"
#include "test_util.h"
#include "unit/hash_feed.h"

#if SHA2_HAVE_X86
// The SHA-NI compression once more, over a software model of the SHA instructions (below), so its
// shuffles and schedule are checked on CPUs without the extensions; SSE4.1 is enough to run it.
#define SHA2_SHANI_TARGET __attribute__((target("sse4.1")))
#include "codec/sha256_shani_impl.h"
#endif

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

// End with no context has nothing to finish: it returns NULL and leaves every byte of the buffer
// as it was (no NUL, no digits); with no buffer either it returns NULL all the same.
TEST(Sha2End, NullContextWritesNothingAndReturnsNull) {
    const struct {
        const char* name;
        char* (*end)(char* buffer);
        size_t text;  // hex digits and the NUL
    } cases[] = {
        {"sha256_End", [](char* buffer) { return sha256_End(nullptr, buffer); }, 65},
        {"sha512_End", [](char* buffer) { return sha512_End(nullptr, buffer); }, 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer(c.text + 8, '\0');
        for (size_t i = 0; i < buffer.size(); ++i) {
            buffer[i] = static_cast<char>(0xA5 ^ (i * 37));
        }
        const std::string before = buffer;
        EXPECT_EQ(c.end(&buffer[0]), nullptr);
        EXPECT_EQ(Bytes(buffer), Bytes(before));
        EXPECT_EQ(c.end(nullptr), nullptr);
    }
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

// ---- Every compression routine against OpenSSL ----
//
// Update and Final use the routine chosen for the CPU; each test below forces one routine in turn
// (and skips the ones this CPU cannot run), so a fault in a path that this machine would not pick
// still shows.

namespace {

#if SHA2_HAVE_X86
// SHA256RNDS2, SHA256MSG1 and SHA256MSG2 as the Intel SDM (vol. 2B, "SHA256RNDS2" ff.) defines
// them, on 32-bit lanes where lane 0 is bits 31:0.
struct ShaInstructionModel {
    static uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }
    static void lanes(__m128i v, uint32_t out[4]) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    }
    static __m128i vec(const uint32_t in[4]) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    }
    static uint32_t sigma0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
    static uint32_t sigma1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }

    static __m128i rnds2(__m128i src1, __m128i src2, __m128i xmm0) {
        uint32_t s1[4], s2[4], k[4];
        lanes(src1, s1);
        lanes(src2, s2);
        lanes(xmm0, k);
        // src2 = {F, E, B, A}, src1 = {H, G, D, C} in lanes 0..3.
        uint32_t a = s2[3], b = s2[2], c = s1[3], d = s1[2];
        uint32_t e = s2[1], f = s2[0], g = s1[1], h = s1[0];
        for (int i = 0; i < 2; ++i) {
            const uint32_t ch = (e & f) ^ (~e & g);
            const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t = ch + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + k[i] + h;
            const uint32_t new_a = t + maj + (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22));
            const uint32_t new_e = t + d;
            h = g;
            g = f;
            f = e;
            e = new_e;
            d = c;
            c = b;
            b = a;
            a = new_a;
        }
        const uint32_t out[4] = {f, e, b, a};
        return vec(out);
    }

    static __m128i msg1(__m128i src1, __m128i src2) {
        uint32_t w[4], w4[4];
        lanes(src1, w);
        lanes(src2, w4);
        const uint32_t out[4] = {w[0] + sigma0(w[1]), w[1] + sigma0(w[2]), w[2] + sigma0(w[3]),
                                 w[3] + sigma0(w4[0])};
        return vec(out);
    }

    static __m128i msg2(__m128i src1, __m128i src2) {
        uint32_t x[4], y[4];
        lanes(src1, x);
        lanes(src2, y);
        const uint32_t w16 = x[0] + sigma1(y[2]);
        const uint32_t w17 = x[1] + sigma1(y[3]);
        const uint32_t w18 = x[2] + sigma1(w16);
        const uint32_t w19 = x[3] + sigma1(w17);
        const uint32_t out[4] = {w16, w17, w18, w19};
        return vec(out);
    }
};

void sha256_blocks_shani_model(uint32_t state[8], const uint8_t* data, size_t blocks) {
    sha2_internal::sha256_shani_blocks_with<ShaInstructionModel>(state, data, blocks);
}
#endif

enum class Path { kPortable, kAvx2, kShaNi, kShaNiModel };

const char* path_name(Path path) {
    switch (path) {
        case Path::kPortable:
            return "Portable";
        case Path::kAvx2:
            return "Avx2";
        case Path::kShaNi:
            return "ShaNi";
        case Path::kShaNiModel:
            return "ShaNiModel";
    }
    return "?";
}

void PrintTo(Path path, std::ostream* os) { *os << path_name(path); }

sha2_internal::Sha256Blocks sha256_path(Path path) {
    switch (path) {
        case Path::kPortable:
            return sha2_internal::sha256_blocks_for(sha2_internal::Impl::kPortable);
        case Path::kAvx2:
            return sha2_internal::sha256_blocks_for(sha2_internal::Impl::kAvx2);
        case Path::kShaNi:
            return sha2_internal::sha256_blocks_for(sha2_internal::Impl::kShaNi);
        case Path::kShaNiModel:
#if SHA2_HAVE_X86
            return __builtin_cpu_supports("sse4.1") ? sha256_blocks_shani_model : nullptr;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

sha2_internal::Sha512Blocks sha512_path(Path path) {
    switch (path) {
        case Path::kPortable:
            return sha2_internal::sha512_blocks_for(sha2_internal::Impl::kPortable);
        case Path::kAvx2:
            return sha2_internal::sha512_blocks_for(sha2_internal::Impl::kAvx2);
        default:
            return nullptr;
    }
}

// Makes Update and Final use one routine for the guard's lifetime, then the CPU's choice again.
class ForcedSha256 {
  public:
    explicit ForcedSha256(sha2_internal::Sha256Blocks fn) { sha2_internal::set_sha256_blocks(fn); }
    ~ForcedSha256() { sha2_internal::set_sha256_blocks(nullptr); }
    ForcedSha256(const ForcedSha256&) = delete;
    ForcedSha256& operator=(const ForcedSha256&) = delete;
};

class ForcedSha512 {
  public:
    explicit ForcedSha512(sha2_internal::Sha512Blocks fn) { sha2_internal::set_sha512_blocks(fn); }
    ~ForcedSha512() { sha2_internal::set_sha512_blocks(nullptr); }
    ForcedSha512(const ForcedSha512&) = delete;
    ForcedSha512& operator=(const ForcedSha512&) = delete;
};

// Every length from 0 to 300 (one to five SHA-256 blocks, one to three SHA-512 blocks, each
// padding border), and longer ones where the two-block routines pair blocks and leave one over.
std::vector<size_t> differential_lengths() {
    std::vector<size_t> lengths;
    for (size_t len = 0; len <= 300; ++len) {
        lengths.push_back(len);
    }
    for (size_t len : {383, 384, 385, 511, 512, 513, 640, 1000, 4096 + 77}) {
        lengths.push_back(len);
    }
    return lengths;
}

// Checks one-shot, hex, block-sized and random pieces against OpenSSL, with the message placed at
// an odd address so the routines must read unaligned words.
template <typename H>
void expect_matches_openssl(size_t block, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<char> storage;
    for (size_t len : differential_lengths()) {
        SCOPED_TRACE(len);
        const std::string msg =
            hashtest::pseudo_random_bytes(len, seed + static_cast<uint32_t>(len));
        const std::string expected = hashtest::openssl_digest<H>(msg);
        ASSERT_EQ(expected.size(), H::kDigest);

        storage.assign(len + 4, '\0');
        char* odd = storage.data() + 1 + len % 3;
        std::memcpy(odd, msg.data(), len);
        uint8_t digest[H::kDigest];
        char text[2 * H::kDigest + 1];
        if (H::kDigest == 32) {
            sha256_Raw(reinterpret_cast<const uint8_t*>(odd), len, digest);
            sha256_Data(reinterpret_cast<const uint8_t*>(odd), len, text);
        } else {
            sha512_Raw(reinterpret_cast<const uint8_t*>(odd), len, digest);
            sha512_Data(reinterpret_cast<const uint8_t*>(odd), len, text);
        }
        ASSERT_EQ(Bytes(digest, sizeof(digest)), Bytes(expected));
        ASSERT_EQ(std::string(text), to_hex(expected));

        for (size_t piece : {size_t{1}, block - 1, block, block + 1}) {
            ASSERT_EQ(Bytes(hashtest::digest_in_pieces<H>(msg, piece)), Bytes(expected))
                << "piece " << piece;
        }
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(Bytes(hashtest::digest_in_random_pieces<H>(msg, rng)), Bytes(expected))
                << "round " << round;
        }
    }
}

class Sha256Path : public testing::TestWithParam<Path> {};
class Sha512Path : public testing::TestWithParam<Path> {};

}  // namespace

TEST_P(Sha256Path, MatchesOpenSslOnEveryLengthAndSplit) {
    const sha2_internal::Sha256Blocks fn = sha256_path(GetParam());
    if (fn == nullptr) {
        GTEST_SKIP() << "this CPU cannot run the " << path_name(GetParam()) << " routine";
    }
    ForcedSha256 forced(fn);
    ASSERT_EQ(sha2_internal::sha256_blocks(), fn);
    expect_matches_openssl<hashtest::Sha256>(64, 11);

    const std::string million(1000000, 'a');
    uint8_t digest[32];
    sha256_Raw(reinterpret_cast<const uint8_t*>(million.data()), million.size(), digest);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 32)), kMillionA256);
}

TEST_P(Sha512Path, MatchesOpenSslOnEveryLengthAndSplit) {
    const sha2_internal::Sha512Blocks fn = sha512_path(GetParam());
    if (fn == nullptr) {
        GTEST_SKIP() << "this CPU cannot run the " << path_name(GetParam()) << " routine";
    }
    ForcedSha512 forced(fn);
    ASSERT_EQ(sha2_internal::sha512_blocks(), fn);
    expect_matches_openssl<hashtest::Sha512>(128, 12);

    const std::string million(1000000, 'a');
    uint8_t digest[64];
    sha512_Raw(reinterpret_cast<const uint8_t*>(million.data()), million.size(), digest);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(digest), 64)), kMillionA512);
}

INSTANTIATE_TEST_SUITE_P(Routines, Sha256Path,
                         testing::Values(Path::kPortable, Path::kAvx2, Path::kShaNi,
                                         Path::kShaNiModel),
                         [](const testing::TestParamInfo<Path>& info) {
                             return std::string(path_name(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Routines, Sha512Path, testing::Values(Path::kPortable, Path::kAvx2),
                         [](const testing::TestParamInfo<Path>& info) {
                             return std::string(path_name(info.param));
                         });

// The CPU's choice: a routine it can run, and an accelerated one where libgcc's own CPU probe
// reports the instructions it needs.
TEST(Sha2Dispatch, PicksAnAcceleratedRoutineWhereTheCpuHasOne) {
    using sha2_internal::Impl;
    const sha2_internal::Sha256Blocks chosen256 = sha2_internal::sha256_blocks();
    const sha2_internal::Sha512Blocks chosen512 = sha2_internal::sha512_blocks();
    EXPECT_TRUE(chosen256 == sha2_internal::sha256_blocks_for(Impl::kShaNi) ||
                chosen256 == sha2_internal::sha256_blocks_for(Impl::kAvx2) ||
                chosen256 == sha2_internal::sha256_blocks_for(Impl::kPortable));
#if SHA2_HAVE_X86
    if (sha2_internal::sha256_blocks_for(Impl::kShaNi) != nullptr) {
        EXPECT_EQ(chosen256, sha2_internal::sha256_blocks_for(Impl::kShaNi));
    }
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    EXPECT_EQ(sha2_internal::sha512_blocks_for(Impl::kAvx2) != nullptr, avx2);
    EXPECT_EQ(sha2_internal::sha256_blocks_for(Impl::kAvx2) != nullptr, avx2);
    if (avx2) {
        EXPECT_NE(chosen256, sha2_internal::sha256_blocks_for(Impl::kPortable));
        EXPECT_EQ(chosen512, sha2_internal::sha512_blocks_for(Impl::kAvx2));
    }
#endif
    EXPECT_EQ(sha2_internal::sha512_blocks_for(Impl::kShaNi), nullptr);
    EXPECT_NE(chosen512, nullptr);
}

// sha256_Transform and sha512_Transform are exported on their own: one compression of the padded
// "abc" block from the initial value gives the FIPS 180-4 digest, with the block read from the
// context's own buffer (which also holds the schedule).
TEST(Sha2Transform, OneBlockInPlaceGivesThePublishedDigest) {
    _SHA256_CTX ctx256;
    sha256_Init(&ctx256);
    auto* block256 = reinterpret_cast<uint8_t*>(ctx256.buffer);
    std::memcpy(block256, "abc\x80", 4);
    block256[63] = 24;  // message length in bits, big-endian
    sha256_Transform(&ctx256, ctx256.buffer);
    std::string digest256;
    for (uint32_t word : ctx256.state) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            digest256.push_back(static_cast<char>(word >> shift));
        }
    }
    EXPECT_EQ(to_hex(digest256), kSha256Vectors[1].digest_hex);

    _SHA512_CTX ctx512;
    sha512_Init(&ctx512);
    auto* block512 = reinterpret_cast<uint8_t*>(ctx512.buffer);
    std::memcpy(block512, "abc\x80", 4);
    block512[127] = 24;
    sha512_Transform(&ctx512, ctx512.buffer);
    std::string digest512;
    for (uint64_t word : ctx512.state) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            digest512.push_back(static_cast<char>(word >> shift));
        }
    }
    EXPECT_EQ(to_hex(digest512), kSha512Vectors[1].digest_hex);
}

// ---- What a hash call leaves on the stack below it ----
//
// The message may be a secret, so once a hash call has returned no byte that the message decides
// may stay on the stack below it: the compression's schedule and working words, in a table or
// spilled, are wiped by the function of sha2.cpp that ran it. Each case runs twice, with messages
// that differ in every byte, and the stack below it is compared afterwards. Before each run that
// stack is filled with one marker, so a byte the run did not write reads the same both times, and
// a byte that differs is one the message decided. The stack is read through the local array of a
// probe called from the same frame as the run, so the array lies over the stack the run used.

namespace {

constexpr size_t kProbeBytes = 16384;  // deeper than any hash call and its wipe go
constexpr size_t kStackMsg = 300;      // four SHA-256 blocks or two SHA-512 blocks, and bytes over

enum class ProbeMode { kFill, kCopy };

__attribute__((noinline)) void probe_stack(ProbeMode mode, unsigned char* copy) {
    unsigned char area[kProbeBytes];
    // The empty asm statements tell the compiler that |area| is read and written where it cannot
    // see, so it keeps the marker stores and reads what the stack holds.
    __asm__ volatile("" : : "r"(area) : "memory");
    for (size_t i = 0; i < kProbeBytes; ++i) {
        if (mode == ProbeMode::kFill) {
            area[i] = 0xA5;
        } else {
            copy[i] = area[i];
        }
    }
    __asm__ volatile("" : : "r"(area) : "memory");
}

// The state a run hashes into is static, so that the stack holds only what the calls leave.
alignas(8) uint8_t g_msg[kStackMsg];
_SHA256_CTX g_ctx256;
_SHA512_CTX g_ctx512;
uint8_t g_digest[64];
char g_text[129];

using StackRun = void (*)(const uint8_t* msg);

__attribute__((noinline)) void stack_after(StackRun run, const uint8_t* msg, unsigned char* copy) {
    probe_stack(ProbeMode::kFill, nullptr);
    run(msg);
    probe_stack(ProbeMode::kCopy, copy);
}

// The message of a run: byte i is |flip| ^ (131 i + 7). Both runs hash from the same address,
// so the pointers on the stack are the same.
void set_message(uint8_t flip) {
    for (size_t i = 0; i < kStackMsg; ++i) {
        g_msg[i] = static_cast<uint8_t>(flip ^ (i * 131 + 7));
    }
}

// The depths, below the top of the probe's array, of the bytes that differ between the two runs.
std::vector<size_t> message_bytes_left(StackRun run) {
    static unsigned char first[kProbeBytes];
    static unsigned char second[kProbeBytes];
    // Once before, so that what a first call does once (binding a symbol of libcrypto, the
    // routines' choice) is done.
    set_message(0);
    stack_after(run, g_msg, first);
    stack_after(run, g_msg, first);
    set_message(0xFF);
    stack_after(run, g_msg, second);
    std::vector<size_t> depths;
    for (size_t i = 0; i < kProbeBytes; ++i) {
        if (first[i] != second[i]) {
            depths.push_back(kProbeBytes - i);
        }
    }
    return depths;
}

std::string depths_text(const std::vector<size_t>& depths) {
    std::string text = std::to_string(depths.size()) + " bytes, at depths";
    for (size_t i = 0; i < depths.size() && i < 16; ++i) {
        text += " " + std::to_string(depths[i]);
    }
    return text;
}

// Leaves the message on the stack on purpose, deeper than any hash call goes.
__attribute__((noinline)) void leave_message(const uint8_t* m) {
    unsigned char deep[8192];
    std::memcpy(deep, m, kStackMsg);
    __asm__ volatile("" : : "r"(deep) : "memory");
}

struct StackCase {
    const char* name;
    StackRun run;
};

// Update with whole blocks and bytes over; Final, Last and End after an Update that compresses
// nothing, so their own compressions hold the message. Raw, Data and End also write the digest
// (or its text) out.
const StackCase kStackCases256[] = {
    {"sha256_Update",
     [](const uint8_t* m) {
         sha256_Init(&g_ctx256);
         sha256_Update(&g_ctx256, m, kStackMsg);
     }},
    {"sha256_Final",
     [](const uint8_t* m) {
         sha256_Init(&g_ctx256);
         sha256_Update(&g_ctx256, m, 60);
         sha256_Final(g_digest, &g_ctx256);
     }},
    {"sha256_End",
     [](const uint8_t* m) {
         sha256_Init(&g_ctx256);
         sha256_Update(&g_ctx256, m, 60);
         sha256_End(&g_ctx256, g_text);
     }},
    {"sha256_Raw", [](const uint8_t* m) { sha256_Raw(m, kStackMsg, g_digest); }},
    {"sha256_Data", [](const uint8_t* m) { sha256_Data(m, kStackMsg, g_text); }},
    {"sha256_Transform",
     [](const uint8_t* m) {
         sha256_Init(&g_ctx256);
         sha256_Transform(&g_ctx256, reinterpret_cast<const uint32_t*>(m));
     }},
};

const StackCase kStackCases512[] = {
    {"sha512_Update",
     [](const uint8_t* m) {
         sha512_Init(&g_ctx512);
         sha512_Update(&g_ctx512, m, kStackMsg);
     }},
    {"sha512_Last",
     [](const uint8_t* m) {
         sha512_Init(&g_ctx512);
         sha512_Update(&g_ctx512, m, 120);
         sha512_Last(&g_ctx512);
     }},
    {"sha512_Final",
     [](const uint8_t* m) {
         sha512_Init(&g_ctx512);
         sha512_Update(&g_ctx512, m, 120);
         sha512_Final(g_digest, &g_ctx512);
     }},
    {"sha512_End",
     [](const uint8_t* m) {
         sha512_Init(&g_ctx512);
         sha512_Update(&g_ctx512, m, 120);
         sha512_End(&g_ctx512, g_text);
     }},
    {"sha512_Raw", [](const uint8_t* m) { sha512_Raw(m, kStackMsg, g_digest); }},
    {"sha512_Data", [](const uint8_t* m) { sha512_Data(m, kStackMsg, g_text); }},
    {"sha512_Transform",
     [](const uint8_t* m) {
         sha512_Init(&g_ctx512);
         sha512_Transform(&g_ctx512, reinterpret_cast<const uint64_t*>(m));
     }},
};

}  // namespace

TEST(Sha2StackWipe, NoByteTheMessageDecidesIsLeftBelowAHashCall) {
    if (!sha2_internal::block_stack_wipe_is_whole()) {
        GTEST_SKIP() << "the library is unoptimised or has AddressSanitizer: the wipe covers only "
                        "the top of the stack a compression used";
    }
    // A run that leaves the message deeper on the stack than any hash call goes: the probe sees it.
    EXPECT_GE(message_bytes_left(leave_message).size(), kStackMsg);
    for (Path path : {Path::kPortable, Path::kAvx2, Path::kShaNi}) {
        SCOPED_TRACE(path_name(path));
        if (const sha2_internal::Sha256Blocks fn = sha256_path(path)) {
            ForcedSha256 forced(fn);
            for (const StackCase& c : kStackCases256) {
                const std::vector<size_t> left = message_bytes_left(c.run);
                EXPECT_TRUE(left.empty()) << c.name << " leaves " << depths_text(left);
            }
        }
        if (const sha2_internal::Sha512Blocks fn = sha512_path(path)) {
            ForcedSha512 forced(fn);
            for (const StackCase& c : kStackCases512) {
                const std::vector<size_t> left = message_bytes_left(c.run);
                EXPECT_TRUE(left.empty()) << c.name << " leaves " << depths_text(left);
            }
        }
    }
}

// getsha256hash keeps one fetched digest for all calls; its text must stay OpenSSL's digest in
// "%02x" form at every length.
TEST(DoubleHash, HexSha256MatchesOpenSslOnEveryLength) {
    for (size_t len = 0; len <= 300; ++len) {
        const std::string msg =
            hashtest::pseudo_random_bytes(len, 500 + static_cast<uint32_t>(len));
        ASSERT_EQ(getsha256hash(msg), to_hex(hashtest::openssl_digest<hashtest::Sha256>(msg)))
            << len;
    }
}
