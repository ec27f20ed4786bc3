#include "codec/bip39.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "test_util.h"

using testutil::Bytes;
using testutil::from_hex;

namespace {

struct Vector {
    std::string entropy;  // raw bytes
    std::string phrase;
};

// BIP-39 English reference vectors (entropy and phrase columns of trezor/python-mnemonic's
// vectors.json), kept in tests/data/bip39/english_vectors.json.
std::vector<Vector> load_vectors() {
    const auto doc = nlohmann::json::parse(testutil::read_data_file("bip39/english_vectors.json"));
    std::vector<Vector> out;
    for (const auto& v : doc.at("vectors")) {
        out.push_back({from_hex(v.at(0).get<std::string>()), v.at(1).get<std::string>()});
    }
    return out;
}

std::string sha256_hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr));
    return testutil::to_hex(std::string(reinterpret_cast<char*>(md), len));
}

int count_words(const std::string& phrase) {
    int n = 1;
    for (char c : phrase) {
        n += (c == ' ');
    }
    return n;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

std::vector<std::string> repeat(const std::string& word, int n) {
    return std::vector<std::string>(static_cast<size_t>(n), word);
}

std::string phrase_of(const std::string& entropy) {
    std::vector<char> buf(1024);
    EXPECT_NE(0, mnemonic_from_data(reinterpret_cast<const uint8_t*>(entropy.data()),
                                    static_cast<int>(entropy.size()), buf.data(), buf.size()));
    return std::string(buf.data());
}

// The word of a value: the first word of a 16-byte entropy whose first 11 bits are that value.
std::string word_of(int value) {
    std::string entropy(16, '\0');
    entropy[0] = static_cast<char>(value >> 3);
    entropy[1] = static_cast<char>((value & 7) << 5);
    const std::string phrase = phrase_of(entropy);
    return phrase.substr(0, phrase.find(' '));
}

// The 2048 words in value order, as mnemonic_from_data writes them (the first test below checks
// them against the published file).
const std::vector<std::string>& word_list() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (int v = 0; v < 2048; ++v) {
            out.push_back(word_of(v));
        }
        return out;
    }();
    return words;
}

// What one mnemonic_check call returns and writes into an entropy buffer filled with 0x55 and a
// length preset to -1.
struct Outcome {
    int result = 0;
    int len = -1;
    std::string entropy = std::string(32, '\x55');
    bool operator==(const Outcome& o) const {
        return result == o.result && len == o.len && entropy == o.entropy;
    }
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "result " << o.result << ", len " << o.len << ", entropy "
        << testutil::to_hex(o.entropy);
}

Outcome run_check(const std::string& phrase) {
    Outcome o;
    uint8_t entropy[32];
    std::memset(entropy, 0x55, sizeof(entropy));
    o.result = mnemonic_check(phrase.c_str(), entropy, &o.len);
    o.entropy.assign(reinterpret_cast<const char*>(entropy), sizeof(entropy));
    return o;
}

// The reference checker, written the plain way and independent of the library's lookup: the
// phrase split at every space, each word found in a std::map of the list (so no use of the list's
// order or of its unique four-letter prefixes), one bool per bit, the checksum from OpenSSL. The
// entropy and its length are written once every word is known, as the header promises.
Outcome reference_check(const std::string& phrase) {
    static const std::map<std::string, int> index_of = [] {
        std::map<std::string, int> m;
        for (size_t i = 0; i < word_list().size(); ++i) {
            m.emplace(word_list()[i], static_cast<int>(i));
        }
        return m;
    }();
    Outcome o;
    std::vector<std::string> words(1);
    for (char c : phrase) {
        if (c == ' ') {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    const size_t n = words.size();
    if (n != 12 && n != 18 && n != 24) {
        return o;
    }
    std::vector<bool> bits;
    for (const std::string& w : words) {
        const auto it = index_of.find(w);
        if (it == index_of.end()) {
            return o;
        }
        for (int b = 10; b >= 0; --b) {
            bits.push_back(((it->second >> b) & 1) != 0);
        }
    }
    const size_t len = n * 4 / 3;
    std::string entropy(len, '\0');
    for (size_t k = 0; k < len * 8; ++k) {
        if (bits[k]) {
            entropy[k / 8] = static_cast<char>(entropy[k / 8] | (0x80 >> (k % 8)));
        }
    }
    o.entropy.replace(0, len, entropy);
    o.len = static_cast<int>(len);
    const std::string digest = from_hex(sha256_hex(entropy));
    o.result = 1;
    for (size_t k = 0; k < n / 3; ++k) {  // 4, 6 or 8 checksum bits
        if (bits[len * 8 + k] != (((static_cast<uint8_t>(digest[0]) >> (7 - k)) & 1) != 0)) {
            o.result = 0;
        }
    }
    return o;
}

// Texts that come close to list words: every proper prefix (so the four-letter prefix of a longer
// word, and a three-letter word's own prefix), the word with a letter added, its last letter
// changed, its first letter in upper case, its first four letters with another tail, and bytes
// outside ASCII.
std::vector<std::string> near_misses(const std::string& w) {
    std::vector<std::string> out;
    for (size_t n = 0; n < w.size(); ++n) {
        out.push_back(w.substr(0, n));
    }
    out.push_back(w + "a");
    out.push_back(w + "s");
    out.push_back(w + "\xff");
    std::string last = w;
    last.back() = static_cast<char>(last.back() == 'z' ? 'a' : last.back() + 1);
    out.push_back(last);
    std::string capital = w;
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
    out.push_back(capital);
    out.push_back(w.substr(0, 4) + "qqqq");
    out.push_back(w.substr(0, 3) + "\x80");
    return out;
}

}  // namespace

// The list reached through the public interface must be the published one: SHA-256 of the words
// joined by "\n" with a trailing "\n" (the english.txt file of the BIP-39 repository).
TEST(Bip39, WordListIsThePublishedEnglishList) {
    std::string file;
    for (int v = 0; v < 2048; ++v) {
        const std::string w = word_of(v);
        ASSERT_GE(w.size(), 3u) << v;
        ASSERT_LE(w.size(), 8u) << v;
        file += w + "\n";
    }
    EXPECT_EQ("2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda", sha256_hex(file));
}

TEST(Bip39, ReferenceVectorsBothWays) {
    const auto vectors = load_vectors();
    ASSERT_EQ(24u, vectors.size());
    int lengths_seen[33] = {0};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.phrase);
        ++lengths_seen[v.entropy.size()];
        const int words = static_cast<int>(v.entropy.size() * 3 / 4);

        std::vector<char> buf(v.phrase.size() + 1);  // exactly the phrase and its NUL
        ASSERT_EQ(words,
                  mnemonic_from_data(reinterpret_cast<const uint8_t*>(v.entropy.data()),
                                     static_cast<int>(v.entropy.size()), buf.data(), buf.size()));
        EXPECT_EQ(v.phrase, std::string(buf.data()));
        EXPECT_EQ(words, count_words(v.phrase));

        uint8_t entropy[32];
        int len = 0;
        ASSERT_EQ(1, mnemonic_check(v.phrase.c_str(), entropy, &len));
        EXPECT_EQ(static_cast<int>(v.entropy.size()), len);
        EXPECT_EQ(Bytes(v.entropy), Bytes(entropy, static_cast<size_t>(len)));
    }
    EXPECT_EQ(8, lengths_seen[16]);
    EXPECT_EQ(8, lengths_seen[24]);
    EXPECT_EQ(8, lengths_seen[32]);
}

TEST(Bip39, AllZeroAndAllOnesEntropy) {
    EXPECT_EQ(join(repeat("abandon", 11)) + " about", phrase_of(std::string(16, '\0')));
    EXPECT_EQ(join(repeat("zoo", 11)) + " wrong", phrase_of(std::string(16, '\xff')));

    uint8_t entropy[32];
    std::memset(entropy, 0x55, sizeof(entropy));
    int len = 0;
    ASSERT_EQ(1, mnemonic_check((join(repeat("abandon", 11)) + " about").c_str(), entropy, &len));
    EXPECT_EQ(16, len);
    EXPECT_EQ(Bytes(std::string(16, '\0')), Bytes(entropy, 16));
    // Nothing past the 16 bytes of entropy is written.
    EXPECT_EQ(Bytes(std::string(16, '\x55')), Bytes(entropy + 16, 16));
}

TEST(Bip39, FromDataWordCounts) {
    std::mt19937 rng(7);
    for (int len : {16, 20, 24, 28, 32}) {
        std::string entropy(static_cast<size_t>(len), '\0');
        for (auto& c : entropy) {
            c = static_cast<char>(rng());
        }
        SCOPED_TRACE(len);
        const std::string phrase = phrase_of(entropy);
        EXPECT_EQ(len * 3 / 4, count_words(phrase));

        uint8_t out[32];
        int out_len = 0;
        const int accepted = mnemonic_check(phrase.c_str(), out, &out_len);
        if (len == 20 || len == 28) {
            // 15 and 21 words are written but not read back.
            EXPECT_EQ(0, accepted);
            EXPECT_EQ(0, out_len);
        } else {
            ASSERT_EQ(1, accepted);
            EXPECT_EQ(Bytes(entropy), Bytes(out, static_cast<size_t>(out_len)));
        }
    }
}

TEST(Bip39, RefusedEntropyLengthLeavesBufferUntouched) {
    const std::vector<uint8_t> entropy(64, 0x11);
    for (int len : {0, -4, 4, 12, 15, 17, 18, 30, 33, 36, 64}) {
        std::vector<char> buf(1024, 'x');
        EXPECT_EQ(0, mnemonic_from_data(entropy.data(), len, buf.data(), buf.size())) << len;
        EXPECT_EQ(std::string(1024, 'x'), std::string(buf.begin(), buf.end())) << len;
    }
    char buf[16];
    EXPECT_EQ(0, mnemonic_from_data(nullptr, 16, buf, sizeof(buf)));
    EXPECT_EQ(0, mnemonic_from_data(entropy.data(), 16, nullptr, 1024));
}

TEST(Bip39, OutputBufferSize) {
    const std::string zero(16, '\0');
    const std::string phrase = join(repeat("abandon", 11)) + " about";
    const auto* data = reinterpret_cast<const uint8_t*>(zero.data());

    // Exactly the phrase and its NUL fits; the heap buffer lets the sanitizer catch any overrun.
    std::vector<char> exact(phrase.size() + 1, 'x');
    EXPECT_EQ(12, mnemonic_from_data(data, 16, exact.data(), exact.size()));
    EXPECT_EQ(phrase, std::string(exact.data()));

    // One byte short: "about" and its NUL no longer fit. The words before it stay, the rest is
    // zero.
    std::vector<char> short_buf(phrase.size(), 'x');
    EXPECT_EQ(0, mnemonic_from_data(data, 16, short_buf.data(), short_buf.size()));
    const std::string kept = join(repeat("abandon", 11)) + " ";
    EXPECT_EQ(kept, std::string(short_buf.data(), kept.size()));
    EXPECT_EQ(std::string(short_buf.size() - kept.size(), '\0'),
              std::string(short_buf.data() + kept.size(), short_buf.size() - kept.size()));

    std::vector<char> tiny(3, 'x');
    EXPECT_EQ(0, mnemonic_from_data(data, 16, tiny.data(), tiny.size()));
    EXPECT_EQ(std::string(3, '\0'), std::string(tiny.begin(), tiny.end()));
    EXPECT_EQ(0, mnemonic_from_data(data, 16, tiny.data(), 0));
}

TEST(Bip39, CheckRefusals) {
    const std::string valid12 = join(repeat("abandon", 11)) + " about";
    const std::string valid15 = phrase_of(std::string(20, '\0'));
    const std::string valid21 = phrase_of(std::string(28, '\0'));
    ASSERT_EQ(15, count_words(valid15));
    ASSERT_EQ(21, count_words(valid21));

    struct Case {
        const char* name;
        std::string phrase;
    };
    const std::vector<Case> cases = {
        {"15 words", valid15},
        {"21 words", valid21},
        {"11 words", join(repeat("abandon", 10)) + " about"},
        {"13 words", join(repeat("abandon", 12)) + " about"},
        {"upper-case word", join(repeat("abandon", 11)) + " ABOUT"},
        {"capitalised word", "Abandon " + join(repeat("abandon", 10)) + " about"},
        {"double space", join(repeat("abandon", 10)) + "  about"},
        {"leading space", " " + join(repeat("abandon", 10)) + " about"},
        {"trailing space", join(repeat("abandon", 10)) + " about "},
        {"11-letter word", join(repeat("abandon", 10)) + " abandonabcd about"},
        {"unknown word", join(repeat("abandon", 10)) + " abandonx about"},
        {"prefix of a word", join(repeat("abandon", 10)) + " aban about"},
        {"tab separator", join(repeat("abandon", 10)) + " abandon\tabout"},
        {"bad checksum", join(repeat("abandon", 12))},
        {"empty text", ""},
        {"only spaces", std::string(11, ' ')},
    };
    for (const auto& c : cases) {
        uint8_t entropy[32];
        int len = 0;
        EXPECT_EQ(0, mnemonic_check(c.phrase.c_str(), entropy, &len)) << c.name;
    }
    // The valid phrase itself passes, so the cases above fail for their own reason.
    uint8_t entropy[32];
    int len = 0;
    EXPECT_EQ(1, mnemonic_check(valid12.c_str(), entropy, &len));
    EXPECT_EQ(0, mnemonic_check(nullptr, entropy, &len));
    EXPECT_EQ(0, mnemonic_check(valid12.c_str(), nullptr, &len));
    EXPECT_EQ(0, mnemonic_check(valid12.c_str(), entropy, nullptr));
}

// Only a failing checksum happens after the entropy and its length are stored.
TEST(Bip39, WhatAFailedCheckWrites) {
    uint8_t entropy[32];
    std::memset(entropy, 0x55, sizeof(entropy));
    int len = -1;
    EXPECT_EQ(0, mnemonic_check(join(repeat("abandon", 12)).c_str(), entropy, &len));
    EXPECT_EQ(16, len);
    EXPECT_EQ(Bytes(std::string(16, '\0')), Bytes(entropy, 16));

    std::memset(entropy, 0x55, sizeof(entropy));
    len = -1;
    EXPECT_EQ(0, mnemonic_check((join(repeat("abandon", 11)) + " abou").c_str(), entropy, &len));
    EXPECT_EQ(-1, len);
    EXPECT_EQ(Bytes(std::string(32, '\x55')), Bytes(entropy, 32));
}

// The last word holds the tail of the entropy and the checksum bits: 4 bits for 12 words, 6 for 18,
// 8 for 24. Of the 2048 candidates for it, exactly one per tail value passes, so 2048 >> bits pass,
// and each passing phrase is the one that its entropy produces.
TEST(Bip39, ChecksumBitsOfTheLastWord) {
    struct Case {
        int entropy_len;
        int checksum_bits;
    };
    for (const Case c : {Case{16, 4}, Case{24, 6}, Case{32, 8}}) {
        const std::string entropy(static_cast<size_t>(c.entropy_len), '\x5a');
        std::string phrase = phrase_of(entropy);
        const std::string head = phrase.substr(0, phrase.rfind(' ') + 1);
        int passed = 0;
        for (int v = 0; v < 2048; ++v) {
            const std::string candidate = head + word_of(v);
            uint8_t out[32];
            int len = 0;
            if (mnemonic_check(candidate.c_str(), out, &len) == 1) {
                ++passed;
                ASSERT_EQ(c.entropy_len, len);
                EXPECT_EQ(candidate, phrase_of(std::string(reinterpret_cast<char*>(out), 32)
                                                   .substr(0, static_cast<size_t>(len))));
            }
        }
        EXPECT_EQ(2048 >> c.checksum_bits, passed) << c.entropy_len;
    }
}

TEST(Bip39, RandomRoundTrips) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 300; ++i) {
        const int len = 16 + 8 * (i % 3);
        std::string entropy(static_cast<size_t>(len), '\0');
        for (auto& c : entropy) {
            c = static_cast<char>(rng());
        }
        const std::string phrase = phrase_of(entropy);
        uint8_t out[32];
        int out_len = 0;
        ASSERT_EQ(1, mnemonic_check(phrase.c_str(), out, &out_len)) << phrase;
        ASSERT_EQ(Bytes(entropy), Bytes(out, static_cast<size_t>(out_len)));
    }
}

// The word lookup against the reference: every list word and its near misses, each at every
// position of a 12-, 18- and 24-word phrase (so at every bit offset, and as the last word that
// carries the checksum), give the same result, entropy and length.
TEST(Bip39, CheckAgreesWithReferenceOnEveryWordAndItsNearMisses) {
    const auto& words = word_list();
    std::mt19937 rng(99);
    size_t compared = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        std::vector<std::string> candidates = near_misses(words[i]);
        candidates.push_back(words[i]);
        for (const std::string& candidate : candidates) {
            const size_t n = std::vector<size_t>{12, 18, 24}[compared % 3];
            std::vector<std::string> phrase(n);
            for (auto& w : phrase) {
                w = words[rng() % words.size()];
            }
            phrase[(compared / 3) % n] = candidate;
            const std::string text = join(phrase);
            ASSERT_EQ(reference_check(text), run_check(text)) << text;
            ++compared;
        }
    }
    EXPECT_GT(compared, 2048u * 10);
}

// Random texts built from list words, near misses and odd separators, and valid phrases with one
// word replaced: the checker and the reference agree on every one, accepted or refused.
TEST(Bip39, CheckAgreesWithReferenceOnRandomTexts) {
    const auto& words = word_list();
    std::mt19937 rng(2024);
    int accepted = 0;
    int checksum_failures = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            // A valid phrase of random entropy, with at most one word changed.
            std::string entropy(static_cast<size_t>(16 + 8 * (rng() % 3)), '\0');
            for (auto& c : entropy) {
                c = static_cast<char>(rng());
            }
            std::vector<std::string> phrase;
            const std::string valid = phrase_of(entropy);
            for (size_t start = 0;;) {
                const size_t end = valid.find(' ', start);
                phrase.push_back(valid.substr(start, end - start));
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
            const size_t at = rng() % phrase.size();
            switch (rng() % 3) {
                case 0:
                    phrase[at] = words[rng() % words.size()];
                    break;
                case 1: {
                    const auto misses = near_misses(phrase[at]);
                    phrase[at] = misses[rng() % misses.size()];
                    break;
                }
                default:
                    break;
            }
            text = join(phrase);
        } else {
            const int n = 10 + static_cast<int>(rng() % 16);
            for (int i = 0; i < n; ++i) {
                if (i > 0) {
                    const char* separators[] = {" ", " ", " ", " ", " ", " ", "  ", "\t"};
                    text += separators[rng() % 8];
                }
                const std::string& w = words[rng() % words.size()];
                if (rng() % 8 == 0) {
                    const auto misses = near_misses(w);
                    text += misses[rng() % misses.size()];
                } else {
                    text += w;
                }
            }
            if (rng() % 16 == 0) {
                text = (rng() % 2 ? " " : "") + text + (rng() % 2 ? " " : "");
            }
        }
        const Outcome expected = reference_check(text);
        ASSERT_EQ(expected, run_check(text)) << text;
        accepted += expected.result;
        checksum_failures += (expected.result == 0 && expected.len > 0);
    }
    // Both outcomes that write the entropy occur often, so the comparison covers them.
    EXPECT_GT(accepted, 2000);
    EXPECT_GT(checksum_failures, 2000);
}
