#include "codec/utf16.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"
#include "utf8_encode.h"

namespace {

using testutil::from_hex;
using utf16::from_utf8;
// Well-formed test input is built by an encoder independent of the decoder.
using utf8ref::encode_utf8;
using utf8ref::modified_utf8;

std::u16string decode(const std::string& bytes) { return from_utf8(bytes.data(), bytes.size()); }

constexpr char16_t R = 0xFFFD;

// Ill-formed sequences and their replacements: the examples of the Unicode standard, section 3.9
// ("U+FFFD Substitution of Maximal Subparts", Tables 3-8 to 3-11), plus the boundaries of each
// multi-byte form. The two forms of modified UTF-8 that standard UTF-8 refuses, C0 80 and a 3-byte
// surrogate, are read as the runtime's NewStringUTF reads them; cut short, they are ill-formed.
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
    // C0 80 is U+0000; C0 before anything else, and C1, start no sequence.
    {"c080", std::u16string(1, u'\0')},
    {"41c08042", std::u16string(u"A\0B", 3)},
    {"c0", {R}},
    {"c0c080", {R, 0}},
    {"c081", {R, R}},
    {"c0af", {R, R}},
    {"c1bf", {R, R}},
    {"c2", {R}},
    {"c241", {R, u'A'}},
    {"e080af", {R, R, R}},
    {"e08080", {R, R, R}},  // U+0000 in three bytes is overlong in modified UTF-8 too
    {"e09f80", {R, R, R}},
    {"e0a0", {R}},
    {"e0a041", {R, u'A'}},
    // A 3-byte surrogate is that code unit: alone, as a pair, or beside a 4-byte character.
    {"eda080", {0xD800}},
    {"edbfbf", {0xDFFF}},
    {"edb080eda080", {0xDC00, 0xD800}},
    {"eda080edb080", u"\U00010000"},
    {"eda0bdedb880", u"\U0001F600"},
    {"eda0bdf09f9880", {0xD83D, 0xD83D, 0xDE00}},
    {"eda0", {R}},
    {"eda041", {R, u'A'}},
    {"eda0eda080", {R, 0xD800}},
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
    // The rule holds sequence by sequence, whatever the rest of the text holds.
    {"71f09f9880c080", std::u16string(u"q\U0001F600\0", 4)},
    {"6f6bfec3a9eda0807a", {u'o', u'k', R, 0xE9, 0xD800, u'z'}},
};

TEST(Utf16FromUtf8, Table) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.expected, decode(from_hex(c.hex))) << c.hex;
    }
}

TEST(Utf16FromUtf8, ZeroBytesAreCharacters) {
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(std::u16string(u"a\0b", 3), decode(bytes));
}

// Every scalar value (all code points but the surrogates) decodes to itself, alone and in a run.
TEST(Utf16FromUtf8, EveryScalarValueRoundTrips) {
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

// Every UTF-16 code unit in the runtime's modified UTF-8 (U+0000 as C0 80, each surrogate alone)
// decodes to itself, alone and in a run: the runtime's own form of any Java string comes back.
TEST(Utf16FromUtf8, EveryCodeUnitInModifiedUtf8RoundTrips) {
    std::u16string all;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const std::u16string one(1, static_cast<char16_t>(u));
        ASSERT_EQ(one, decode(modified_utf8(one))) << static_cast<unsigned>(u);
        all += one;
    }
    EXPECT_EQ(all, decode(modified_utf8(all)));
    // Any order of units, lone and paired surrogates mixed in.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::u16string units(rng() % 12, u'\0');
        for (char16_t& u : units) {
            u = static_cast<char16_t>(rng() % 2 == 0 ? 0xD800 + rng() % 0x800 : rng() % 0x10000);
        }
        ASSERT_EQ(units, decode(modified_utf8(units)));
    }
}

// For any bytes: never more units than input bytes, and the units read back from their modified
// UTF-8 (the decoder loses nothing it produced).
TEST(Utf16FromUtf8, RandomBytesGiveAtMostOneUnitPerByte) {
    std::mt19937 rng(42);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(rng() % 16, '\0');
        for (char& b : bytes) {
            const unsigned pick = rng() % 5;
            b = static_cast<char>(pick == 0   ? 0x80 + rng() % 64
                                  : pick == 1 ? 0xC0 + rng() % 64
                                  : pick == 2 ? (rng() % 2 == 0 ? 0xED : 0xC0)
                                              : rng() % 256);
        }
        const std::u16string out = decode(bytes);
        ASSERT_LE(out.size(), bytes.size()) << testutil::to_hex(bytes);
        ASSERT_EQ(out, decode(modified_utf8(out))) << testutil::to_hex(bytes);
    }
}

}  // namespace
