// hexStringToChar, as the JNI library exports it, against the stream-based reading it replaced
// (tests/hex_text_reference.h): every pair of characters, random texts of an alphabet heavy in
// what the stream treats specially, and a table of edge cases with their bytes written out.

#include "jni/hex_text.h"

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "hex_text_reference.h"
#include "test_util.h"

namespace {

using hexref::stream_hex_to_char;

// The new[] array hexStringToChar returns, as hex.size() / 2 + 1 bytes (the NUL included).
std::string decode(const std::string& hex) {
    const std::unique_ptr<char[]> out(hexStringToChar(hex));
    return std::string(out.get(), hex.size() / 2 + 1);
}

// Each pair is read on its own, so matching the stream on all 65536 pairs covers every text of
// even length; the random texts below check the framing (odd lengths, many pairs).
TEST(HexStringToChar, EveryPairMatchesTheStreamReading) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(stream_hex_to_char(pair), decode(pair)) << testutil::to_hex(pair);
        }
    }
}

TEST(HexStringToChar, RandomTextsMatchTheStreamReading) {
    // Hex digits of both cases, signs, white space, the prefix letters, NUL and bytes above 0x7F.
    static const char kAlphabet[] =
        "0123456789abcdefABCDEF0123456789aF+-  \t\n\v\f\rxXgG\x80\xa0\xff";
    const std::string alphabet(kAlphabet, sizeof(kAlphabet) - 1);
    std::string with_nul = alphabet;
    with_nul.push_back('\0');
    std::mt19937 rng(1108);
    for (int round = 0; round < 50000; ++round) {
        const std::string& from = round % 4 == 0 ? with_nul : alphabet;
        std::string text(rng() % 41, '\0');  // odd lengths included
        for (char& c : text) {
            c = from[rng() % from.size()];
        }
        ASSERT_EQ(stream_hex_to_char(text), decode(text)) << testutil::to_hex(text);
    }
    // One long text, as the natives get from Java.
    std::string text((1 << 16) + 1, '\0');
    for (char& c : text) {
        c = alphabet[rng() % alphabet.size()];
    }
    EXPECT_EQ(stream_hex_to_char(text), decode(text));
}

TEST(HexStringToChar, EdgeCases) {
    struct Case {
        std::string text;
        std::string bytes;  // without the NUL that follows them
    };
    const Case cases[] = {
        {"", ""},
        {"a", ""},  // an odd last character is ignored
        {"abc", "\xab"},
        {"0aFF", "\x0a\xff"},
        {"zz01", std::string("\x00\x01", 2)},  // no digit gives 0
        {"0g", std::string(1, '\0')},          // one leading digit gives that digit alone
        {"f-", "\x0f"},
        {"1x", "\x01"},
        {" f", "\x0f"},  // leading white space is skipped
        {"\tf", "\x0f"},
        {"\n1\v2\f3\r4", "\x01\x02\x03\x04"},
        {"  ", std::string(1, '\0')},
        {"5 ", "\x05"},
        {"+1", "\x01"},  // a sign is taken
        {"-1", "\xff"},
        {"-f", "\xf1"},
        {"-0", std::string(1, '\0')},
        {"--", std::string(1, '\0')},
        {"- ", std::string(1, '\0')},
        {" -", std::string(1, '\0')},
        {"0x", std::string(1, '\0')},  // the prefix leaves no digit in a pair
        {"0X", std::string(1, '\0')},
        {"x1", std::string(1, '\0')},  // a prefix letter without its 0
        {std::string(1, '\0') + "1", std::string(1, '\0')},
        {std::string("\xa0") + "1", std::string(1, '\0')},  // bytes above 0x7F are not white space
    };
    for (const Case& c : cases) {
        const std::string expected = c.bytes + std::string(1, '\0');
        EXPECT_EQ(expected, decode(c.text)) << testutil::to_hex(c.text);
        EXPECT_EQ(expected, stream_hex_to_char(c.text)) << testutil::to_hex(c.text);
    }
}

}  // namespace
