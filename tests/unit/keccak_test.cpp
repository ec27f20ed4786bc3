// Keccak-256 through Crypto++: Keccak padding (domain byte 0x01), uppercase hex text.

#include <string>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/keccak.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "codec/keccak256.h"
#include "test_util.h"

namespace {

// Keccak-256 digests published with the Keccak reference (the values Ethereum's keccak256 gives):
// the empty message and "abc", and the classic pangram.
const struct {
    const char* message;
    const char* digest;
} kPublishedKeccak[] = {
    {"", "C5D2460186F7233C927E7DB2DCC703C0E500B653CA82273B7BFAD8045D85A470"},
    {"abc", "4E03657AEA45A94FC7D47BA826C8D667C0D1E6E33A64A036EC44F58FA12D6C45"},
    {"The quick brown fox jumps over the lazy dog",
     "4D741B6F1EB29CB2A9B9911C82F56FA8D73B04959D3D9D222895DF6C0B28AA15"},
};

// OpenSSL's SHA3-256 (FIPS 202 padding) of |message|, as uppercase hex.
std::string openssl_sha3_256_upper(const std::string& message) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(1, EVP_Digest(message.data(), message.size(), md, &len, EVP_sha3_256(), nullptr));
    std::string hex = testutil::to_hex(std::string(reinterpret_cast<char*>(md), len));
    for (char& c : hex) {
        c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    }
    return hex;
}

}  // namespace

TEST(Keccak256, PublishedVectors) {
    for (const auto& v : kPublishedKeccak) {
        EXPECT_EQ(Keccak256(v.message), v.digest) << v.message;
    }
}

// The two paddings are easy to mix up, in the code and in the table above alike: if both were
// switched to SHA3-256, PublishedVectors would still pass. OpenSSL's SHA3-256 is the independent
// reference for the wrong padding: it gives the published FIPS 202 digest of the empty message,
// and none of the expected digests above.
TEST(Keccak256, IsNotSha3) {
    EXPECT_EQ(openssl_sha3_256_upper(""),
              "A7FFC6F8BF1ED76651C14756A061D662F580FF4DE43B49FA82D80A4B80F8434A");
    for (const auto& v : kPublishedKeccak) {
        EXPECT_NE(openssl_sha3_256_upper(v.message), v.digest) << v.message;
    }
}

TEST(Keccak256, HashesEveryByteIncludingNul) {
    const std::string with_nul("a\0b", 3);
    EXPECT_NE(Keccak256(with_nul), Keccak256("a"));
    EXPECT_NE(Keccak256(std::string(1, '\0')), Keccak256(""));
    // A message longer than the 136-byte rate crosses permutation borders (1000 = 7 x 136 + 48).
    // Expected value computed with pycryptodome: keccak.new(digest_bits=256), update(b"x" * 1000).
    EXPECT_EQ(Keccak256(std::string(1000, 'x')),
              "FA0C9183D89D2DFAC84B8DA9A1E6A3B1835482F27FD1F4842AD312CC25385D28");
}

// The widely published Ethereum value keccak256("hello world").
TEST(Keccak256, HelloWorldVector) {
    EXPECT_EQ(Keccak256("hello world"),
              "47173285A8D7341E5E972FC677286384F802F8EF42A5EC5F03BBFA254CB01FAD");
}

// Keccak256 used to run Crypto++'s StringSource -> HashFilter -> HexEncoder(uppercase, no groups)
// pipeline; driving the hash object directly must give that same text at every length up to two
// 136-byte rate blocks and beyond, NUL and high bytes included.
TEST(Keccak256, SameTextAsTheCryptoppPipeline) {
    for (size_t len = 0; len <= 300; ++len) {
        std::string msg(len, '\0');
        for (size_t i = 0; i < len; ++i) {
            msg[i] = static_cast<char>((i * 167 + len) & 0xFF);
        }
        std::string expected;
        CryptoPP::Keccak_Final<32> hash;
        CryptoPP::StringSource source(
            msg, true,
            new CryptoPP::HashFilter(
                hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(expected), true, 0), false,
                -1));
        ASSERT_EQ(Keccak256(msg), expected) << len;
    }
}
