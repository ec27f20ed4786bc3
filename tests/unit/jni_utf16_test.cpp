#include "jni/utf16.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "utf8_encode.h"

namespace {

using jni_text::utf8_to_utf16;
using testutil::from_hex;
// Well-formed test input is built by an encoder independent of the decoder.
using utf8ref::encode_utf8;

std::u16string decode(const std::string& bytes) { return utf8_to_utf16(bytes.data(), bytes.size()); }

constexpr char16_t R = 0xFFFD;

// Ill-formed sequences and their replacements: the examples of the Unicode standard, section 3.9
// ("U+FFFD Substitution of Maximal Subparts", Tables 3-8 to 3-11), plus the boundaries of each
// multi-byte form. An encoded surrogate counts as one unit, as Java's UTF-8 decoder reads it.
struct Case {
    const char* hex;
    std::u16string expected;
};
const Case kCases[] = {
    {"", u""},
    {"41", u"A"},
    {"00", std::u16string(1, u'\0')},
    {"7f", u"\u007f"},
    {"c280", u"\u0080"},
    {"dfbf", u"\u07ff"},
    {"e0a080", u"\u0800"},
    {"efbfbf", u"\uffff"},
    {"f0908080", u"\U00010000"},
    {"f09f9880", u"\U0001F600"},
    {"f48fbfbf", u"\U0010FFFF"},
    {"80", {R}},
    {"bf41", {R, u'A'}},
    {"c0af", {R, R}},
    {"c1bf", {R, R}},
    {"c2", {R}},
    {"c241", {R, u'A'}},
    {"e080af", {R, R, R}},
    {"e09f80", {R, R, R}},
    {"e0a0", {R}},
    {"e0a041", {R, u'A'}},
    {"eda080", {R}},
    {"edbfbf", {R}},
    {"edb4ee", {R, R}},
    {"ed9fbf", u"\ud7ff"},
    {"ee8080", u"\ue000"},
    {"f08f8080", {R, R, R, R}},
    {"f09f98", {R}},
    {"f09f9841", {R, u'A'}},
    {"f4908080", {R, R, R, R}},
    {"f5808080", {R, R, R, R}},
    {"ff", {R}},
    // Table 3-8 of the standard: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64
    {"61f18080e180c262806380bf64", {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
};

TEST(JniUtf16, Table) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.expected, decode(from_hex(c.hex))) << c.hex;
    }
}

TEST(JniUtf16, ZeroBytesAreCharacters) {
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(std::u16string(u"a\0b", 3), decode(bytes));
}

// Every scalar value (all code points but the surrogates) decodes to itself, alone and in a run.
TEST(JniUtf16, EveryScalarValueRoundTrips) {
    std::string all;
    std::u16string expected;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const std::string one = encode_utf8(cp);
        std::u16string units;
        if (cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        ASSERT_EQ(units, decode(one)) << static_cast<unsigned>(cp);
        all += one;
        expected += units;
    }
    EXPECT_EQ(expected, decode(all));
}

// For any bytes: the output holds no unpaired surrogate, and never more units than input bytes.
TEST(JniUtf16, RandomBytesGiveWellFormedUtf16) {
    std::mt19937 rng(42);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(rng() % 16, '\0');
        for (char& b : bytes) {
            const unsigned pick = rng() % 4;
            b = static_cast<char>(pick == 0 ? 0x80 + rng() % 64 : pick == 1 ? 0xC0 + rng() % 64 : rng() % 256);
        }
        const std::u16string out = decode(bytes);
        ASSERT_LE(out.size(), bytes.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] >= 0xD800 && out[i] <= 0xDBFF) {
                ASSERT_TRUE(i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF);
                ++i;
            } else {
                ASSERT_FALSE(out[i] >= 0xDC00 && out[i] <= 0xDFFF) << testutil::to_hex(bytes);
            }
        }
    }
}

}  // namespace
