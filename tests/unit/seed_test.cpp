// Seeds, their phrases and the keys derived from them.

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "sig/sig.h"
#include "test_util.h"
#include "unit/sig_owners.h"

using testutil::Bytes;
using testutil::from_hex;
using testutil::Key;
using testutil::Malloced;
using testutil::MallocedBytes;

namespace {

// seed_key owns the key of the seed (GetPkeyBySeed hands it out as void*).
Key seed_key(const unsigned char* seed, int n) {
    return Key(static_cast<EVP_PKEY*>(GetPkeyBySeed(seed, n)));
}

const unsigned char* u8(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string bytes_of(const unsigned char* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// SHA-256 by OpenSSL's EVP interface, independent of the code under test.
std::string evp_sha256(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr));
    return std::string(reinterpret_cast<char*>(md), len);
}

// The raw private key, read straight from OpenSSL.
std::string raw_private_key(const void* key) {
    unsigned char raw[64];
    size_t len = sizeof(raw);
    auto* pkey = static_cast<EVP_PKEY*>(const_cast<void*>(key));
    EXPECT_EQ(1, EVP_PKEY_get_raw_private_key(pkey, raw, &len));
    return std::string(reinterpret_cast<char*>(raw), len);
}

std::string export_mnemonic(const std::string& seed) {
    char* words = nullptr;
    int len = 0;
    EXPECT_TRUE(ExportMnemonic(u8(seed), &words, &len));
    Malloced owned(words);
    EXPECT_EQ(1024, len);
    return owned ? std::string(owned.get()) : std::string();
}

std::string import_mnemonic(const std::string& phrase) {
    MallocedBytes seed(ImportFromMnemonic(phrase.c_str()));
    return seed ? bytes_of(seed.get(), 16) : std::string("<null>");
}

std::string abandon_about() {
    std::string phrase;
    for (int i = 0; i < 11; ++i) {
        phrase += "abandon ";
    }
    return phrase + "about";
}

}  // namespace

TEST(Seed, RandomSeeds) {
    unsigned char buf[16] = {0};
    EXPECT_EQ(buf, generate_random_seed(buf));
    EXPECT_EQ(nullptr, generate_random_seed(nullptr));

    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        unsigned char* seed = nullptr;
        int len = 0;
        ASSERT_TRUE(ExportSeed(&seed, &len));
        MallocedBytes owned(seed);
        EXPECT_EQ(16, len);
        seen.insert(bytes_of(seed, 16));
    }
    EXPECT_EQ(4u, seen.size());

    int len = 0;
    unsigned char* seed = nullptr;
    EXPECT_FALSE(ExportSeed(nullptr, &len));
    EXPECT_FALSE(ExportSeed(&seed, nullptr));
    EXPECT_EQ(nullptr, seed);
}

TEST(Seed, ImportSeedCopiesTheBytes) {
    const std::string bytes = from_hex("00112233445566778899aabbccddeeff0102");
    for (int n : {1, 5, 16, 18}) {
        MallocedBytes copy(ImportSeed(u8(bytes), n));
        ASSERT_NE(nullptr, copy) << n;
        EXPECT_EQ(Bytes(bytes.substr(0, static_cast<size_t>(n))),
                  Bytes(bytes_of(copy.get(), static_cast<size_t>(n))));
    }
    EXPECT_EQ(nullptr, MallocedBytes(ImportSeed(u8(bytes), 0)).get());
    EXPECT_EQ(nullptr, MallocedBytes(ImportSeed(u8(bytes), -1)).get());
    EXPECT_EQ(nullptr, MallocedBytes(ImportSeed(nullptr, 16)).get());
}

// FIPS 180-4 example "abc" and the empty message, then random lengths against OpenSSL's EVP digest.
TEST(Seed, Sha256Hash) {
    unsigned char out[32];
    sha256_hash("abc", 3, out);
    EXPECT_EQ(Bytes(from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")),
              Bytes(out, 32));
    sha256_hash(nullptr, 0, out);
    EXPECT_EQ(Bytes(from_hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")),
              Bytes(out, 32));
    std::string msg;
    for (int n = 0; n < 300; n += 7) {
        msg.resize(static_cast<size_t>(n), static_cast<char>(n));
        sha256_hash(msg.data(), msg.size(), out);
        EXPECT_EQ(Bytes(evp_sha256(msg)), Bytes(out, 32)) << n;
    }
    sha256_hash("abc", 3, nullptr);  // no output buffer: nothing written, no crash
}

TEST(Seed, KeyIsSha256OfTheFirst16Bytes) {
    // SHA-256 of 16 zero bytes, computed independently.
    const std::string zero(16, '\0');
    EXPECT_EQ(Bytes(from_hex("374708fff7719dd5979ec875d56cd2286f6d3cf7ec317a3b25632aab28ec37bb")),
              Bytes(evp_sha256(zero)));

    const std::string seed = from_hex("c0ba5a8e914111210f2bd131f3d5e08d");
    const std::string longer = seed + from_hex("deadbeefdeadbeefdeadbeefdeadbeef0102");
    for (const std::string& s : {zero, seed}) {
        Key key = seed_key(u8(s), 16);
        ASSERT_NE(nullptr, key);
        EXPECT_EQ(EVP_PKEY_ED25519, EVP_PKEY_get_id(key.get()));
        EXPECT_EQ(Bytes(evp_sha256(s)), Bytes(raw_private_key(key.get())));

        // The hex export is the 64 digits of that digest.
        char* hex = nullptr;
        int hex_len = 0;
        ASSERT_TRUE(ExportToHexStr(key.get(), &hex, &hex_len));
        Malloced owned(hex);
        EXPECT_EQ(64, hex_len);
        EXPECT_EQ(testutil::to_hex(evp_sha256(s)), std::string(hex));
    }
    // Bytes past the first 16 do not count.
    Key a = seed_key(u8(seed), 16);
    Key b = seed_key(u8(longer), static_cast<int>(longer.size()));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(Bytes(raw_private_key(a.get())), Bytes(raw_private_key(b.get())));
}

// A seed shorter than 16 bytes gives no key: an exact-size heap buffer lets the sanitizer build
// catch any read past it.
TEST(Seed, ShortOrNullSeedGivesNoKey) {
    for (int n : {0, 1, 15}) {
        std::vector<unsigned char> exact(static_cast<size_t>(n), 0x42);
        EXPECT_EQ(nullptr, seed_key(exact.data(), n).get()) << n;
    }
    unsigned char seed[16] = {0};
    EXPECT_EQ(nullptr, seed_key(seed, -16).get());
    EXPECT_EQ(nullptr, seed_key(nullptr, 16).get());
    EXPECT_EQ(nullptr, std::unique_ptr<char[]>(generate_EVP_PKEY_by_seed(nullptr)).get());
    char* words = nullptr;
    int len = 0;
    EXPECT_FALSE(ExportMnemonic(nullptr, &words, &len));
    EXPECT_FALSE(ExportMnemonic(seed, nullptr, &len));
    EXPECT_FALSE(ExportMnemonic(seed, &words, nullptr));
    EXPECT_EQ(nullptr, words);
    EXPECT_EQ(0, len);
}

TEST(Seed, PemOfTheSeedKey) {
    const std::string seed = from_hex("9e885d952ad362caeb4efe34a8e91bd2");
    std::unique_ptr<char[]> pem(generate_EVP_PKEY_by_seed(u8(seed)));
    ASSERT_NE(nullptr, pem);
    const std::string text(pem.get());  // NUL-terminated, so its length can be found
    EXPECT_EQ(0u, text.find("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(text.size() - 26, text.rfind("-----END PRIVATE KEY-----\n"));

    // Read back by OpenSSL directly and by the library's own PEM import.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
    Key direct(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, direct);
    Key imported(ImportEVP_PKEY(text.data(), static_cast<int>(text.size())));
    ASSERT_NE(nullptr, imported);
    Key by_seed = seed_key(u8(seed), 16);
    EXPECT_EQ(Bytes(evp_sha256(seed)), Bytes(raw_private_key(direct.get())));
    EXPECT_EQ(Bytes(raw_private_key(by_seed.get())), Bytes(raw_private_key(imported.get())));
}

TEST(Seed, MnemonicOfZeroSeed) {
    const std::string zero(16, '\0');
    char* words = nullptr;
    int len = 0;
    ASSERT_TRUE(ExportMnemonic(u8(zero), &words, &len));
    Malloced owned(words);
    EXPECT_EQ(1024, len);  // the buffer's size, not the phrase's length
    EXPECT_EQ(abandon_about(), std::string(words));
    EXPECT_EQ(Bytes(zero), Bytes(import_mnemonic(abandon_about())));
}

// Entropy/phrase pairs of the BIP-39 English reference vectors: a 12-word phrase gives its whole
// entropy, an 18- or 24-word phrase its first 16 bytes.
TEST(Seed, ImportFromReferencePhrases) {
    const auto doc = nlohmann::json::parse(testutil::read_data_file("bip39/english_vectors.json"));
    for (const auto& v : doc.at("vectors")) {
        const std::string entropy = from_hex(v.at(0).get<std::string>());
        const std::string phrase = v.at(1).get<std::string>();
        EXPECT_EQ(Bytes(entropy.substr(0, 16)), Bytes(import_mnemonic(phrase))) << phrase;
        if (entropy.size() == 16) {
            EXPECT_EQ(phrase, export_mnemonic(entropy));
        }
    }
}

TEST(Seed, ImportRefusals) {
    std::string bad_checksum = abandon_about();
    bad_checksum.replace(bad_checksum.rfind(' ') + 1, std::string::npos, "abandon");
    for (const std::string& phrase : {bad_checksum, std::string(), abandon_about() + " ",
                                      std::string("ABANDON") + abandon_about().substr(7)}) {
        EXPECT_EQ(nullptr, MallocedBytes(ImportFromMnemonic(phrase.c_str())).get()) << phrase;
    }
    EXPECT_EQ(nullptr, MallocedBytes(ImportFromMnemonic(nullptr)).get());
}

TEST(Seed, PhraseRoundTrips) {
    for (int i = 0; i < 200; ++i) {
        unsigned char* seed = nullptr;
        int len = 0;
        ASSERT_TRUE(ExportSeed(&seed, &len));
        MallocedBytes owned(seed);
        const std::string s = bytes_of(seed, 16);
        const std::string phrase = export_mnemonic(s);
        ASSERT_EQ(Bytes(s), Bytes(import_mnemonic(phrase))) << phrase;
    }
}

TEST(SeedConcurrency, PhrasesAndKeysOnSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 50; ++i) {
                unsigned char* seed = nullptr;
                int len = 0;
                if (!ExportSeed(&seed, &len)) {
                    ++failures[t];
                    continue;
                }
                MallocedBytes owned(seed);
                char* words = nullptr;
                int wlen = 0;
                if (!ExportMnemonic(seed, &words, &wlen)) {
                    ++failures[t];
                    continue;
                }
                Malloced phrase(words);
                MallocedBytes back(ImportFromMnemonic(words));
                Key key = seed_key(seed, 16);
                if (!back || std::memcmp(back.get(), seed, 16) != 0 || !key) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (size_t t = 0; t < failures.size(); ++t) {
        EXPECT_EQ(0, failures[t]) << t;
    }
}
