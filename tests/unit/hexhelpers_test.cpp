// The small hex converters kept beside the key and transaction code (not the hexcode codec).

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sig/sig.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/sig_owners.h"

using testutil::Bytes;
using testutil::CaptureStdout;
using testutil::Malloced;
using testutil::MallocedBytes;

namespace {

std::string as_string(const unsigned char* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// The 22 hex digits with their values written out; every other byte value is refused.
TEST(HexDigits, HexToIntAndHexCharToDecimal) {
    const std::string digits = "0123456789abcdefABCDEF";
    const int values[] = {0,  1,  2,  3,  4,  5,  6, 7, 8, 9,  // 0-9
                          10, 11, 12, 13, 14, 15,              // a-f
                          10, 11, 12, 13, 14, 15};             // A-F
    ASSERT_EQ(digits.size(), sizeof(values) / sizeof(values[0]));
    for (size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(values[i], hex_to_int(digits[i])) << digits[i];
        EXPECT_EQ(values[i], hexCharToDecimal(digits[i])) << digits[i];
    }
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (digits.find(ch) != std::string::npos) {
            continue;
        }
        EXPECT_EQ(-1, hex_to_int(ch)) << c;
        EXPECT_THROW(hexCharToDecimal(ch), std::invalid_argument) << c;
    }
    EXPECT_EQ(15, hex_to_int('F'));
    EXPECT_EQ(-1, hex_to_int('g'));
    try {
        hexCharToDecimal('g');
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Invalid hex character", e.what());
    }
}

TEST(HexStringToArray, PairsUpToCapacity) {
    struct Case {
        const char* text;
        size_t cap;
        std::string expected;  // bytes written
    };
    const std::vector<Case> cases = {
        {"0a0b0c", 2, std::string("\x0a\x0b", 2)},
        {"0a0b0c", 16, std::string("\x0a\x0b\x0c", 3)},
        {"FFfe", 16, std::string("\xff\xfe", 2)},
        {"abc", 16, std::string("\xab", 1)},       // odd last character ignored
        {"zz1g", 16, std::string("\x00\x01", 2)},  // no digit gives 0; stops at the first non-digit
        {" f-1", 16, std::string("\x0f\xff", 2)},  // leading blank and sign, as strtol reads them
        {"", 16, std::string()},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out(c.cap + 4, 0xEE);
        string_to_hex_array(c.text, std::strlen(c.text), out.data(), c.cap);
        EXPECT_EQ(Bytes(c.expected), Bytes(as_string(out.data(), c.expected.size()))) << c.text;
        EXPECT_EQ(0xEE, out[c.expected.size()]) << c.text;
    }
}

TEST(ConvertCharToUint8, StrictDecoding) {
    MallocedBytes ok(convertCharToUint8("0A0b", 4));
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(Bytes("\x0a\x0b"), Bytes(as_string(ok.get(), 2)));

    for (const char* bad : {"", "abc", "0g", "g0", " 1", "-1", "0x"}) {
        EXPECT_EQ(nullptr, MallocedBytes(convertCharToUint8(bad, std::strlen(bad))).get()) << bad;
    }
    const char high[] = {'\xc3', '\xa9', 0};
    EXPECT_EQ(nullptr, MallocedBytes(convertCharToUint8(high, 2)).get());
    EXPECT_EQ(nullptr, MallocedBytes(convertCharToUint8(nullptr, 2)).get());

    // Only |len| characters are read: an exact heap buffer without NUL.
    std::vector<char> exact = {'d', 'E', 'a', 'D'};
    MallocedBytes dead(convertCharToUint8(exact.data(), exact.size()));
    ASSERT_NE(nullptr, dead);
    EXPECT_EQ(Bytes("\xde\xad"), Bytes(as_string(dead.get(), 2)));
}

TEST(ConvertUint8ToChar, NulTerminatedCopy) {
    const unsigned char bytes[] = {0x00, 0x41, 0xff};
    Malloced copy(convertUint8ToChar(bytes, 3));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(Bytes(std::string("\x00\x41\xff\x00", 4)), Bytes(copy.get(), 4));

    Malloced empty(convertUint8ToChar(bytes, 0));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ('\0', empty.get()[0]);
    EXPECT_EQ(nullptr, Malloced(convertUint8ToChar(nullptr, 3)).get());
}

TEST(HexToBinary, LenientPairs) {
    struct Case {
        std::string text;
        std::string expected;
        bool error;
    };
    const std::vector<Case> cases = {
        {"0a0b", std::string("\x0a\x0b", 2), false},
        {"abc", std::string("\xab\x0c", 2), false},  // odd last character converted alone
        {"FF00", std::string("\xff\x00", 2), false},
        {"", std::string(), false},
        {"0azz", std::string(), true},
        {"zz", std::string(), true},
        {"0a-", std::string(), true},
        {"1z", std::string("\x01", 1), false},  // stops at the first non-digit
    };
    for (const auto& c : cases) {
        CaptureStdout out;
        EXPECT_EQ(Bytes(c.expected), Bytes(hexToBinary(c.text))) << c.text;
        EXPECT_EQ(c.error ? "hextoBinary error" : "", out.text()) << c.text;
    }
}

TEST(ParseHexString, CountsHalfRoundedUp) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", std::string("\xab\x0c", 2)},
        {"0011ff", std::string("\x00\x11\xff", 3)},
        {"zz", std::string("\x00", 1)},
        {"", std::string()},
    };
    for (const auto& c : cases) {
        size_t count = 999;
        MallocedBytes out(parseHexString(c.text, &count));
        ASSERT_NE(nullptr, out) << c.text;
        ASSERT_EQ(c.expected.size(), count) << c.text;
        EXPECT_EQ(Bytes(c.expected), Bytes(as_string(out.get(), count))) << c.text;
    }
    size_t count = 7;
    EXPECT_EQ(nullptr, MallocedBytes(parseHexString(nullptr, &count)).get());
    EXPECT_EQ(7u, count);
}

TEST(Uint8ToHexStr, NoDelimiter) {
    const unsigned char dead[] = {0xde, 0xad};
    Malloced hex(uint8_to_hex_str_with_delim(dead, 2));
    ASSERT_NE(nullptr, hex);
    EXPECT_STREQ("dead", hex.get());

    Malloced empty(uint8_to_hex_str_with_delim(dead, 0));
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty.get());

    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    }
    Malloced text(uint8_to_hex_str_with_delim(all.data(), all.size()));
    ASSERT_NE(nullptr, text);
    // Byte values 0 to 255, sixteen to a line.
    const std::string expected =
        "000102030405060708090a0b0c0d0e0f"
        "101112131415161718191a1b1c1d1e1f"
        "202122232425262728292a2b2c2d2e2f"
        "303132333435363738393a3b3c3d3e3f"
        "404142434445464748494a4b4c4d4e4f"
        "505152535455565758595a5b5c5d5e5f"
        "606162636465666768696a6b6c6d6e6f"
        "707172737475767778797a7b7c7d7e7f"
        "808182838485868788898a8b8c8d8e8f"
        "909192939495969798999a9b9c9d9e9f"
        "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"
        "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
        "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf"
        "d0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
        "e0e1e2e3e4e5e6e7e8e9eaebecedeeef"
        "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
    EXPECT_EQ(expected, std::string(text.get()));
    // Read back with the strict decoder.
    MallocedBytes back(convertCharToUint8(text.get(), std::strlen(text.get())));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(Bytes(all), Bytes(as_string(back.get(), all.size())));
}
