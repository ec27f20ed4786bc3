#include "codec/evmc.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "codec/util2.h"
#include "test_util.h"
#include "unit/ed25519_vectors.h"

using testutil::Bytes;

namespace {

std::string as_string(const std::basic_string<unsigned char>& b) {
    return std::string(b.begin(), b.end());
}

std::string as_string(const evm_utils::evmc_address& a) {
    return std::string(reinterpret_cast<const char*>(a.bytes), sizeof(a.bytes));
}

std::basic_string_view<unsigned char> as_view(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// hex_code runs from_hex over |text| and returns the hex_errc value it threw, or 0 if it decoded.
int hex_code(std::string_view text) {
    try {
        evm_utils::from_hex(text);
    } catch (const evm_utils::hex_error& e) {
        EXPECT_EQ(&e.code().category(), &evm_utils::hex_category());
        return e.code().value();
    }
    return 0;
}

// NulTerminated holds |s| plus its NUL in a heap block of exactly that size, so AddressSanitizer
// reports any read beyond the text.
class NulTerminated {
  public:
    explicit NulTerminated(const std::string& s) : m_buf(new char[s.size() + 1]) {
        std::memcpy(m_buf.get(), s.c_str(), s.size() + 1);
    }
    const char* get() const { return m_buf.get(); }

  private:
    std::unique_ptr<char[]> m_buf;
};

// ripemd160_of_sha256 computes RIPEMD-160(SHA-256(data)) with OpenSSL's EVP digests, independently
// of the library's own RIPEMD-160.
std::string ripemd160_of_sha256(const std::string& data) {
    unsigned char sha[32];
    unsigned char rmd[20];
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), sha, &n, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(EVP_Digest(sha, sizeof(sha), rmd, &n, EVP_ripemd160(), nullptr), 1);
    return std::string(reinterpret_cast<const char*>(rmd), sizeof(rmd));
}

}  // namespace

TEST(EvmFromHex, DecodesWithPrefixAndWhiteSpaceAnywhere) {
    const struct {
        const char* text;
        const char* want_hex;
    } cases[] = {
        {"0x0a 0B", "0a0b"},
        {"0x0a\t0B", "0a0b"},
        {"0a0B", "0a0b"},
        {"0x0 a0\tB", "0a0b"},     // white space between the two digits of a byte
        {"0\n\ra\v\f0B", "0a0b"},  // every C white-space character
        {" 0a 0b ", "0a0b"},       // leading and trailing white space
        {"0x", ""},                // a bare prefix
        {"", ""},
        {"   ", ""},
        {"00ffAbCd", "00ffabcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Bytes(as_string(evm_utils::from_hex(std::string_view(c.text)))),
                  Bytes(testutil::from_hex(c.want_hex)));
    }
}

TEST(EvmFromHex, ThrowsCodeOneForNonDigitAndTwoForOddCount) {
    const struct {
        std::string text;
        int code;
    } cases[] = {
        {"0X0a", 1},  // capital X is no prefix
        {"zz", 1},
        {"abc", 2},
        {"0xabc", 2},
        {"a", 2},
        {"0x0", 2},
        {" 0x0a", 1},   // the prefix is only recognised at the very start
        {"0x0x0a", 1},  // and only once
        {"x0a", 1},
        {"0a\xc3", 1},  // bytes above 0x7F are not digits
        {std::string("0a\0"
                     "0b",
                     5),
         1},  // nor is NUL
        {"ab-cd", 1},
        {"g", 1},  // a non-digit wins over the odd count
        {"0a0b", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testutil::to_hex(c.text));
        EXPECT_EQ(hex_code(c.text), c.code);
    }
}

TEST(EvmFromHex, BytesBeforeTheFailureStayInTheOutput) {
    std::vector<unsigned char> out;
    try {
        evm_utils::from_hex(std::string_view("0a0bzz"), std::back_inserter(out));
        FAIL() << "no exception";
    } catch (const evm_utils::hex_error& e) {
        EXPECT_EQ(e.code().value(), 1);
    }
    EXPECT_EQ(Bytes(out), Bytes(testutil::from_hex("0a0b")));

    out.clear();
    EXPECT_THROW(evm_utils::from_hex(std::string_view("0a0b0"), std::back_inserter(out)),
                 evm_utils::hex_error);
    EXPECT_EQ(Bytes(out), Bytes(testutil::from_hex("0a0b")));
}

TEST(EvmFromHex, RoundTripsAgainstHexOnRandomBytes) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(rng() % 80, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(rng());
        }
        const std::string text = evm_utils::hex(as_view(bytes));
        ASSERT_EQ(text, testutil::to_hex(bytes));
        EXPECT_EQ(Bytes(as_string(evm_utils::from_hex(text))), Bytes(bytes));

        // The same digits in upper case, behind the prefix, with white space sprinkled in.
        std::string noisy = "0x";
        for (char c : text) {
            noisy.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            if (rng() % 3 == 0) {
                noisy.push_back(" \t\n\r\v\f"[rng() % 6]);
            }
        }
        EXPECT_EQ(Bytes(as_string(evm_utils::from_hex(noisy))), Bytes(bytes));
    }
}

TEST(EvmHex, WritesLowercaseDigits) {
    EXPECT_EQ(evm_utils::hex(as_view(testutil::from_hex("00ff"))), "00ff");
    EXPECT_EQ(evm_utils::hex(as_view("")), "");
    for (int b = 0; b < 256; ++b) {
        char want[3];
        std::snprintf(want, sizeof(want), "%02x", b);
        EXPECT_EQ(evm_utils::hex(static_cast<uint8_t>(b)), want);
    }
}

TEST(EvmHexError, CategoryIsNamedNotAndHasEmptyMessages) {
    const std::error_category& cat = evm_utils::hex_category();
    EXPECT_STREQ(cat.name(), "not");
    for (int code : {0, 1, 2, 3, -1}) {
        EXPECT_EQ(cat.message(code), "");
    }
    EXPECT_EQ(&cat, &evm_utils::hex_category());
    EXPECT_NE(dynamic_cast<const evm_utils::NotUse*>(&cat), nullptr);

    // The exception is a std::system_error whose text is the (empty) message of its code.
    try {
        evm_utils::from_hex(std::string_view("abc"));
        FAIL() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_NE(dynamic_cast<const evm_utils::hex_error*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "");
        EXPECT_EQ(e.code(), std::error_code(2, evm_utils::hex_category()));
        EXPECT_NE(e.code(), std::error_code(1, evm_utils::hex_category()));
        EXPECT_NE(e.code(), std::error_code(2, std::generic_category()));
    }
}

TEST(EvmFromHexChar, IsUnchecked) {
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},         {'9', 9},     {'a', 10},        {'f', 15},
        {'A', 10},        {'F', 15},    {'g', 'g' - '0'}, {'G', 'G' - '0'},
        {' ', ' ' - '0'}, {'\0', -'0'}, {'x', 'x' - '0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evm_utils::from_hex(c.c), c.value) << c.c;
    }
    EXPECT_EQ(evm_utils::byte("0aff", 0), 0x0a);
    EXPECT_EQ(evm_utils::byte("0aff", 1), 0xff);
    EXPECT_EQ(evm_utils::byte("zz", 0), ('z' - '0') * 16 | ('z' - '0'));
}

TEST(EvmAddress, StringToEvmAddrReadsFortyDigitsOfEitherCase) {
    const std::string lower = "52908400098527886e0f7030069857d2e4169ee7";
    const std::string mixed = "52908400098527886E0F7030069857D2E4169Ee7";
    const std::string want = testutil::from_hex(lower);
    for (const std::string& text : {lower, mixed, mixed + "ffff", mixed + "zz"}) {
        SCOPED_TRACE(text);
        const evm_utils::address a = evm_utils::stringToEvmAddr(text);
        EXPECT_EQ(Bytes(as_string(a)), Bytes(want));
        EXPECT_EQ(evm_utils::EvmAddrToString(a), lower);
        EXPECT_EQ(Bytes(as_string(evm_utils::from_hex<evm_utils::address>(text.c_str()))),
                  Bytes(want));
    }
    EXPECT_EQ(evm_utils::EvmAddrToString(evm_utils::address{}), std::string(40, '0'));
}

TEST(EvmAddress, PrefixIsNotSkipped) {
    // "0x" is read as a byte: from_hex('0') * 16 | from_hex('x'), low 8 bits.
    const std::string text = "0x" + std::string(38, '1');
    const evm_utils::address a = evm_utils::from_hex<evm_utils::address>(text.c_str());
    EXPECT_EQ(a.bytes[0], static_cast<uint8_t>('x' - '0'));
    EXPECT_EQ(a.bytes[1], 0x11);
    EXPECT_EQ(a.bytes[19], 0x11);
}

TEST(EvmAddress, ShortTextIsReadOnlyAsFarAsItGoes) {
    // Shorter texts read as though padded on the right with '0' to forty characters, and nothing
    // past the text is touched (the buffers are exact-size heap blocks).
    const struct {
        std::string text;
        std::string want_hex;
    } cases[] = {
        {"", std::string(40, '0')},
        {"a", "a" + std::string(39, '0')},
        {"abc", "abc" + std::string(37, '0')},
        {"0123456789abcdef0123456789abcdef0123456", "0123456789abcdef0123456789abcdef01234560"},
        {"0123456789abcdef0123456789abcdef01234567", "0123456789abcdef0123456789abcdef01234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string want = testutil::from_hex(c.want_hex);
        NulTerminated text(c.text);
        EXPECT_EQ(Bytes(as_string(evm_utils::from_hex<evm_utils::address>(text.get()))),
                  Bytes(want));
        std::string exact(c.text);
        exact.shrink_to_fit();
        EXPECT_EQ(Bytes(as_string(evm_utils::stringToEvmAddr(exact))), Bytes(want));
    }
}

TEST(EvmAddress, StringToEvmAddrReadsANulInsideTheStringAsACharacter) {
    // A NUL within the first forty characters of a std::string is a character like any other
    // (unchecked: from_hex('\0') is -'0'); the C-string form stops there instead.
    std::string text(40, '1');
    text[2] = '\0';
    const evm_utils::address a = evm_utils::stringToEvmAddr(text);
    EXPECT_EQ(a.bytes[1], static_cast<uint8_t>((-'0') * 16 | 1));
    EXPECT_EQ(a.bytes[19], 0x11);
    const evm_utils::address c = evm_utils::from_hex<evm_utils::address>(text.c_str());
    EXPECT_EQ(c.bytes[0], 0x11);
    EXPECT_EQ(c.bytes[1], 0x00);
    EXPECT_EQ(c.bytes[19], 0x00);
}

TEST(EvmAddress, GenerateEvmAddrIsHash160InLowercaseHex) {
    // Compressed public key and its HASH160 from the Bitcoin wiki's "Technical background of
    // version 1 Bitcoin addresses" walk-through.
    const std::string pub =
        testutil::from_hex("0250863ad64a87ae8a2fe83c1af1a8403cb53f53e486d8511dad8a04887e5b2352");
    EXPECT_EQ(evm_utils::generateEvmAddr(pub), "f54a5851e9372b87810a8e60cdd2e7cfd80b6e31");
    EXPECT_EQ(evm_utils::GetMd160(pub), "f54a5851e9372b87810a8e60cdd2e7cfd80b6e31");
    EXPECT_EQ(Bytes(as_string(evm_utils::pubStrToEvmAddr(pub))),
              Bytes(testutil::from_hex("f54a5851e9372b87810a8e60cdd2e7cfd80b6e31")));

    // A 44-byte DER Ed25519 public key (RFC 8032 test 1 key behind the SPKI header), a string with
    // NUL bytes and the empty string, checked against OpenSSL's SHA-256 and RIPEMD-160 and against
    // bu_Hash160.
    const std::string der = testutil::from_hex("302a300506032b6570032100") +
                            testutil::rfc8032_vector("TEST 1").public_key;
    for (const std::string& key : {der, std::string("\0a\0", 3), std::string()}) {
        SCOPED_TRACE(testutil::to_hex(key));
        const std::string want = ripemd160_of_sha256(key);
        unsigned char md[20];
        bu_Hash160(md, key.data(), key.size());
        EXPECT_EQ(Bytes(md, sizeof(md)), Bytes(want));
        EXPECT_EQ(evm_utils::generateEvmAddr(key), testutil::to_hex(want));
        EXPECT_EQ(Bytes(as_string(evm_utils::pubStrToEvmAddr(key))), Bytes(want));
        EXPECT_EQ(evm_utils::EvmAddrToString(evm_utils::pubStrToEvmAddr(key)),
                  evm_utils::generateEvmAddr(key));
    }
}

TEST(EvmHexConcurrency, ParsersAndTheCategoryAreReentrant) {
    // The category is created on first use; threads that race to it must all get the same object.
    std::vector<std::thread> threads;
    std::vector<const std::error_category*> seen(8, nullptr);
    std::vector<int> failures(8, 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([i, &seen, &failures] {
            for (int round = 0; round < 200; ++round) {
                try {
                    evm_utils::from_hex(std::string_view(round % 2 ? "0a0" : "0aq0"));
                } catch (const evm_utils::hex_error& e) {
                    seen[i] = &e.code().category();
                    if (e.code().value() != (round % 2 ? 2 : 1)) {
                        ++failures[i];
                    }
                }
                if (evm_utils::EvmAddrToString(evm_utils::stringToEvmAddr(std::string(40, 'a'))) !=
                    std::string(40, 'a')) {
                    ++failures[i];
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], &evm_utils::hex_category());
        EXPECT_EQ(failures[i], 0);
    }
}
