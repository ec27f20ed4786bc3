// Keccak-256 through Crypto++: Keccak padding (domain byte 0x01), uppercase hex text.

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/keccak.h>
#include <gtest/gtest.h>

#include <string>

#include "codec/keccak256.h"

// Keccak-256 digests published with the Keccak reference (the values Ethereum's keccak256 gives):
// the empty message and "abc", and the classic pangram.
TEST(Keccak256, PublishedVectors) {
    EXPECT_EQ(Keccak256(""), "C5D2460186F7233C927E7DB2DCC703C0E500B653CA82273B7BFAD8045D85A470");
    EXPECT_EQ(Keccak256("abc"), "4E03657AEA45A94FC7D47BA826C8D667C0D1E6E33A64A036EC44F58FA12D6C45");
    EXPECT_EQ(Keccak256("The quick brown fox jumps over the lazy dog"),
              "4D741B6F1EB29CB2A9B9911C82F56FA8D73B04959D3D9D222895DF6C0B28AA15");
}

TEST(Keccak256, IsNotSha3) {
    // SHA3-256("") (FIPS 202) begins A7FFC6F8BF1ED766; the Keccak padding gives a different digest.
    EXPECT_NE(Keccak256("").rfind("A7FFC6F8BF1ED766", 0), 0u);
}

TEST(Keccak256, HashesEveryByteIncludingNul) {
    const std::string with_nul("a\0b", 3);
    EXPECT_NE(Keccak256(with_nul), Keccak256("a"));
    EXPECT_NE(Keccak256(std::string(1, '\0')), Keccak256(""));
    // A message longer than the 136-byte rate crosses a permutation border.
    const std::string text = Keccak256(std::string(1000, 'x'));
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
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
