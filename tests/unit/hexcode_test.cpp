#include "codec/hexcode.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "unit/ed25519_vectors.h"

namespace {

using testutil::Bytes;

TEST(HexEncode, LowercaseHighNibbleFirstWithNul) {
    const uint8_t in[] = {0x00, 0xAB, 0xFF, 0x10};
    char out[2 * sizeof(in) + 2];
    std::memset(out, 'X', sizeof(out));
    encode_hex(out, in, sizeof(in));
    EXPECT_STREQ(out, "00abff10");
    EXPECT_EQ(out[sizeof(out) - 1], 'X');  // nothing written past the NUL

    char empty[1] = {'X'};
    encode_hex(empty, in, 0);
    EXPECT_EQ(empty[0], '\0');
}

TEST(HexDecode, AcceptedTexts) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"00abff", std::string("\x00\xab\xff", 3)},
        {"00ABFF", std::string("\x00\xab\xff", 3)},
        {"0x00AbFf", std::string("\x00\xab\xff", 3)},
        {"", ""},
        {"0x", ""},  // the prefix alone leaves an empty text
        {"0123456789abcdefABCDEF", testutil::from_hex("0123456789abcdefabcdef")},
    };
    for (const Case& c : cases) {
        char out[32];
        size_t count = 99;
        ASSERT_EQ(decode_hex(out, sizeof(out), c.text, &count), 1) << c.text;
        EXPECT_EQ(Bytes(out, count), Bytes(c.bytes)) << c.text;
    }
}

TEST(HexDecode, RefusedTextsLeaveCountUntouched) {
    const char* const cases[] = {
        "0X00",            // capital X is no prefix, and X is no digit
        "abc",             // odd length fails at the last digit
        "g0",       "0g",  // a non-digit in either position of a pair
        "00 11",           // no separators
        "x0",              // the prefix needs its leading 0
        "0x0x00",          // only one prefix is skipped
        "\xc3\xa9",        // bytes above 0x7F are not digits
        "00\xff",   "-1",
    };
    for (const char* text : cases) {
        char out[16];
        size_t count = 77;
        EXPECT_EQ(decode_hex(out, sizeof(out), text, &count), 0) << text;
        EXPECT_EQ(count, 77u) << text;
    }
}

TEST(HexDecode, NullArguments) {
    char out[4];
    size_t count = 5;
    EXPECT_EQ(decode_hex(nullptr, sizeof(out), "00", &count), 0);
    EXPECT_EQ(decode_hex(out, sizeof(out), nullptr, &count), 0);
    EXPECT_EQ(count, 5u);
    // The count pointer is optional.
    EXPECT_EQ(decode_hex(out, sizeof(out), "0102", nullptr), 1);
    EXPECT_EQ(Bytes(out, 2), Bytes(std::string("\x01\x02", 2)));
}

TEST(HexDecode, CapacityIsCheckedBeforeWriting) {
    char out[4] = {'X', 'X', 'X', 'X'};
    size_t count = 0;
    EXPECT_EQ(decode_hex(out, 2, "abcd", &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Bytes(out, 2), Bytes("\xab\xcd"));

    std::memset(out, 'X', sizeof(out));
    EXPECT_EQ(decode_hex(out, 2, "abcdef", &count), 0);
    EXPECT_EQ(Bytes(out, 4), Bytes("XXXX"));  // refused before anything was written
    // The prefix does not count against the capacity.
    EXPECT_EQ(decode_hex(out, 2, "0xabcd", &count), 1);
    // An odd text one digit past the capacity is refused up front as well.
    std::memset(out, 'X', sizeof(out));
    EXPECT_EQ(decode_hex(out, 2, "abcde", &count), 0);
    EXPECT_EQ(Bytes(out, 4), Bytes("XXXX"));
    // A zero capacity takes the empty text only.
    EXPECT_EQ(decode_hex(out, 0, "", &count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(decode_hex(out, 0, "00", &count), 0);
}

TEST(HexDecode, BytesBeforeAFailureStayInTheBuffer) {
    char out[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(decode_hex(out, sizeof(out), "0102zz", nullptr), 0);
    EXPECT_EQ(Bytes(out, 3), Bytes(std::string("\x01\x02X", 3)));
}

TEST(HexStrings, Str2Hex) {
    EXPECT_EQ(Str2Hex(std::string("\x00\xab\xff", 3)), "00abff");
    EXPECT_EQ(Str2Hex(""), "");
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    const std::string hex = Str2Hex(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(504), "fcfdfeff");
    EXPECT_EQ(Bytes(Hex2Str(hex)), Bytes(all));
}

TEST(HexStrings, Hex2Str) {
    // The RFC 8032 TEST 1 secret key as sample digits: lowercase in the file, upper-cased here.
    const std::string lower = testutil::rfc8032_vector("TEST 1").secret_hex;
    std::string digits = lower;
    for (char& c : digits) {
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    ASSERT_NE(digits, lower);
    const std::string bytes = Hex2Str("0x" + digits);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(Bytes(bytes), Bytes(testutil::from_hex(lower)));
    EXPECT_EQ(Str2Hex(bytes), lower);
    EXPECT_EQ(Bytes(Hex2Str(digits)), Bytes(bytes));

    // Text that does not decode gives an empty string, like empty input.
    for (const std::string text : {"", "abc", "zz", "0X00", "0x0", "12\xc3\xa9"}) {
        EXPECT_EQ(Hex2Str(text), "") << text;
    }
    // The text ends at its first NUL.
    EXPECT_EQ(Bytes(Hex2Str(std::string("0102\0"
                                        "0304",
                                        9))),
              Bytes("\x01\x02"));
    EXPECT_EQ(Hex2Str("0x"), "");
}

}  // namespace
