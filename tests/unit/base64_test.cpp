#include "codec/base64.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "sig/sig.h"
#include "test_util.h"

namespace {

using testutil::Bytes;

std::string encode(const std::string& s) {
    Base64 b64;
    return b64.Encode(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

std::string decode(const std::string& s) {
    Base64 b64;
    return b64.Decode(s.data(), static_cast<int>(s.size()));
}

std::string decode_vec(const std::string& s) {
    Base64 b64;
    const std::vector<unsigned char> v =
        b64.DecodeVec(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    return std::string(v.begin(), v.end());
}

// A copy of |s| in a heap block of exactly its size, no terminator: AddressSanitizer reports any
// read past the bytes given.
std::unique_ptr<char[]> exact_copy(const std::string& s) {
    std::unique_ptr<char[]> p(new char[s.size()]);
    std::memcpy(p.get(), s.data(), s.size());
    return p;
}

// RFC 4648 section 10.
TEST(Base64Encode, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    Base64 b64;
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.first), c.second);
        const auto* data = reinterpret_cast<const unsigned char*>(c.first.data());
        const std::vector<unsigned char> v = b64.EncodeVec(data, static_cast<int>(c.first.size()));
        EXPECT_EQ(std::string(v.begin(), v.end()), c.second);
        EXPECT_EQ(decode(c.second), c.first);
        EXPECT_EQ(decode_vec(c.second), c.first);
    }
}

TEST(Base64Encode, NonPositiveLengthOrNullGivesEmpty) {
    Base64 b64;
    const unsigned char data[] = "foobar";
    EXPECT_EQ(b64.Encode(data, 0), "");
    EXPECT_EQ(b64.Encode(data, -1), "");
    EXPECT_TRUE(b64.EncodeVec(data, -5).empty());
    EXPECT_EQ(b64.Encode(nullptr, 6), "");
    EXPECT_TRUE(b64.EncodeVec(nullptr, 6).empty());
}

// OpenSSL's encoder is an independent implementation of the same alphabet and padding.
TEST(Base64Encode, MatchesOpenSslAndRoundTrips) {
    std::mt19937 rng(20240601);
    for (int len = 0; len < 200; ++len) {
        std::string data(static_cast<size_t>(len), '\0');
        for (char& c : data) {
            c = static_cast<char>(rng());
        }
        std::vector<unsigned char> ref(4 * ((data.size() + 2) / 3) + 1);
        const int n =
            EVP_EncodeBlock(ref.data(), reinterpret_cast<const unsigned char*>(data.data()), len);
        const std::string text = encode(data);
        ASSERT_EQ(text, std::string(reinterpret_cast<char*>(ref.data()), static_cast<size_t>(n)));
        EXPECT_EQ(Bytes(decode(text)), Bytes(data));
        EXPECT_EQ(Bytes(decode_vec(text)), Bytes(data));
    }
}

TEST(Base64Decode, SkipsWhitespaceAndForeignCharacters) {
    const std::string cases[] = {
        "Zm9v YmFy", "Zm9v\tYmFy",   "Zm9v\nYmFy",       "Zm9v\rYmFy", " Zm9vYmFy ",
        "Zm9v*YmFy", "Zm9v\xc3YmFy", "Z\x80m9vYmF\xffy", "Zm9v-_YmFy", "Zm9v\vYm\fFy",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(decode(text), "foobar") << text;
        EXPECT_EQ(decode_vec(text), "foobar") << text;
    }
}

TEST(Base64Decode, PaddingRules) {
    struct Case {
        std::string text;
        std::string decode;
        std::string decode_vec;
    };
    // Padding does not reset the group counter: symbols after an '=' continue the running group.
    const Case cases[] = {
        {"Zm9vYg==", "foob", "foob"},
        {"Zm9vYg", "foob", "foob"},
        {"Zm9vYg=x", "foob\x0c",
         "foob\x0c"},  // the '=' is skipped, 'x' is the group's third symbol
        {"Zm9vYg=xZg", "foob\x0cY", "foob\x0cY"},
        // Decode goes on after "=="; DecodeVec stops at the second '='.
        {"Zm9vYg==Zm9v",
         "foob\x06"
         "f\xf6",
         "foob"},
        {"Z", "", ""},
        {"Z=", "", ""},   // Decode: malformed (fails); DecodeVec: skips the '='
        {"Z==", "", ""},  // Decode fails at the second '='
        {"Zg=", "f", "f"},
        {"=Zm9v", "foo", "foo"},  // a leading lone '=' is skipped by both
        {"==Zm9v", "foo", ""},    // DecodeVec ends at the second of two '='
        {"Zm9=v", "foo", "foo"},  // at n mod 4 = 3 a lone '=' is skipped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(decode(c.text)), Bytes(c.decode)) << c.text;
        EXPECT_EQ(Bytes(decode_vec(c.text)), Bytes(c.decode_vec)) << c.text;
    }
}

TEST(Base64Decode, FailureReturnsNothingDecodedSoFar) {
    // "Zm9vYmFy" decodes to foobar before the malformed "Z=" group.
    EXPECT_EQ(decode("Zm9vYmFyZ="), "");
    EXPECT_EQ(decode("Zm9vYmFyZ=Zm9v"), "");
    EXPECT_EQ(decode_vec("Zm9vYmFyZ="), "foobar");
    EXPECT_EQ(Bytes(decode_vec("Zm9vYmFyZ=Zm9v")), Bytes("foobare\x99\xbd"));
}

TEST(Base64Decode, StopsAtNulOrLengthWhicheverFirst) {
    Base64 b64;
    const std::string with_nul("Zm9v\0YmFy", 9);
    EXPECT_EQ(b64.Decode(with_nul.data(), 9), "foo");
    EXPECT_EQ(b64.Decode("Zm9vYmFy", 4), "foo");
    EXPECT_EQ(b64.Decode("Zm9vYmFy", 0), "");
    EXPECT_EQ(b64.Decode("Zm9vYmFy", -3), "");
    EXPECT_EQ(b64.Decode(nullptr, 8), "");
    // DecodeVec does not stop at a NUL: it is one more byte outside the alphabet.
    const auto* bytes = reinterpret_cast<const unsigned char*>(with_nul.data());
    const std::vector<unsigned char> v = b64.DecodeVec(bytes, 9);
    EXPECT_EQ(std::string(v.begin(), v.end()), "foobar");
    EXPECT_TRUE(b64.DecodeVec(bytes, 0).empty());
    EXPECT_TRUE(b64.DecodeVec(bytes, -1).empty());
    EXPECT_TRUE(b64.DecodeVec(nullptr, 9).empty());
}

// An '=' that ends the length budget must not make the decoder look at the byte after it.
TEST(Base64Decode, ExhaustedBudgetEndsTheText) {
    Base64 b64;
    struct Case {
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"Zm9vYg=", "foob"}, {"Zm9vYg==", "foob"},
        {"Z=", ""},  // malformed: fails, returns nothing
        {"=", ""},           {"Zm9vYmFy", "foobar"},
    };
    for (const Case& c : cases) {
        auto buf = exact_copy(c.text);
        EXPECT_EQ(b64.Decode(buf.get(), static_cast<int>(c.text.size())), c.want) << c.text;
        const std::vector<unsigned char> v = b64.DecodeVec(
            reinterpret_cast<const unsigned char*>(buf.get()), static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(v.begin(), v.end()), c.want) << c.text;
    }
}

// Decode reads at most |length| characters, also where the text goes on in memory: a character
// past the length is neither decoded nor looked at. In every case the text goes on with a character
// that changes the result if the decoder takes it, or if it looks at it after an '=' (the comments
// give that result), so the whole-text decode below catches such a read in any build. The same
// length over a heap block of exactly |length| characters lets AddressSanitizer report the reads
// that leave the result as it is.
TEST(Base64Decode, ReadsAtMostLengthCharacters) {
    struct Case {
        std::string text;
        int length;
        std::string want;
    };
    const Case cases[] = {
        {"TWFu", 3, "Ma"},       // one character more: "Man"
        {"TWFuTWFu", 5, "Man"},  // one more: "ManM"
        // A lone '=' after one symbol fails; seen with the '=' after it, the two are padding and
        // the text gives "Man".
        {"TWFuT==", 6, ""},
        {"TQ=A", 3, "M"},             // an '=' after two symbols is padding; one more: "M\x00"
        {"TWE=TWFu", 4, "Ma"},        // the length ends at an '='; one more: "Ma\x13"
        {"Zm9vYg==Zm9v", 8, "foob"},  // the length ends at "=="; one more: "foob\x06"
        // Skipped characters count against the length; else "F" is taken too: "fooba".
        {"Zm9v\nYmFy", 7, "foob"},
        {"Zm9v*YmFy", 7, "foob"},
    };
    Base64 b64;
    for (const Case& c : cases) {
        const auto whole = exact_copy(c.text);
        EXPECT_EQ(b64.Decode(whole.get(), c.length), c.want) << c.text << " / " << c.length;
        const auto prefix = exact_copy(c.text.substr(0, static_cast<std::size_t>(c.length)));
        EXPECT_EQ(b64.Decode(prefix.get(), c.length), c.want) << c.text << " / " << c.length;
    }
}

TEST(Base64FreeFunctions, ToAndFromBase64) {
    const std::string data("a\0b\xff", 4);
    char* text = toBase64(data.data(), static_cast<int>(data.size()));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, encode(data).c_str());
    std::free(text);

    text = toBase64(data);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "YQBi/w==");
    EXPECT_EQ(Bytes(FromBase64(std::string(text))), Bytes(data));
    EXPECT_EQ(Bytes(FromBase64(text, static_cast<int>(std::strlen(text)))), Bytes(data));
    std::free(text);

    text = toBase64(std::string());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
    text = toBase64(nullptr, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);

    EXPECT_EQ(FromBase64("Z=", 2), "");
    EXPECT_EQ(FromBase64(nullptr, 4), "");
    EXPECT_EQ(FromBase64(std::string("Zm9v\0YmFy", 9)), "foo");
}

TEST(Base64KeyText, GetPubStrBase64IgnoresTheKey) {
    char bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    std::unique_ptr<EVP_PKEY, decltype(&free_pkey)> key(createEVP_KEY(), free_pkey);
    ASSERT_NE(key, nullptr);
    for (const void* handle :
         {static_cast<const void*>(key.get()), static_cast<const void*>(nullptr)}) {
        std::unique_ptr<char[]> text(getPubStr_base64(handle, bytes, 6));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), "Zm9vYmFy");
        std::unique_ptr<char[]> partial(getPubStr_base64(handle, bytes, 4));
        EXPECT_STREQ(partial.get(), "Zm9vYg==");
        std::unique_ptr<char[]> empty(getPubStr_base64(handle, bytes, 0));
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(empty.get(), "");
    }
    // The 44-byte DER public key becomes 60 characters.
    std::string der = getPubStr(key.get());
    ASSERT_EQ(der.size(), 44u);
    std::unique_ptr<char[]> text(getPubStr_base64(key.get(), &der[0], 44));
    EXPECT_EQ(std::strlen(text.get()), 60u);
    EXPECT_EQ(Bytes(decode(text.get())), Bytes(der));
}

}  // namespace
