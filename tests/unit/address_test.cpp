// Account addresses: the EIP-55 "0x" form and the Base58Check form, both over the DER public key.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base58.h"
#include "codec/keccak256.h"
#include "sig/sig.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/ed25519_vectors.h"
#include "unit/sig_owners.h"

using testutil::CaptureStdout;
using testutil::Key;
using testutil::Malloced;

namespace {

// RFC 8032, 7.1, TEST 1 and TEST 2: Ed25519 secret keys, read from the vector file. Their addresses
// below were computed from
// the RFC's public keys (as 44-byte DER) by independent code: Python's hashlib SHA-256/RIPEMD-160
// with a big-integer Base58Check encoder, and a from-scratch Keccak-256 checked against the
// published Keccak vectors with the EIP-55 rule.
const char* key1_hex() { return testutil::rfc8032_vector("TEST 1").secret_hex.c_str(); }
const char kKey1Addr[] = "0x4F2B918a5AE88645E695e4502e7a0ab7819F6153";
const char kKey1BareAddr[] =
    "0xF7CC70ADc63659b5D37671Dc2B588DB32446684A";  // over the bare 32 bytes
const char kKey1Base58[] = "1FpYCPpkvQuezTD47JbY6LVg3kvQJuQnFi";
const char* key2_hex() { return testutil::rfc8032_vector("TEST 2").secret_hex.c_str(); }
const char kKey2Addr[] = "0xb28D0C110740Fbe278F5bA9331e58f5186bcDa8e";
const char kKey2Base58[] = "1NFH2q42JmQfXT1VgP8b5MFfNEcrWRh2j9";

// EIP-55, "Test Cases": all caps, all lower, and normal mixed-case addresses.
const char* const kEip55[] = {
    "0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
    "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26",
    "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
    "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB", "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb",
};

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

constexpr char kCanary = '\x5a';

// Runs one of the import writers into a canary-filled buffer of |cap| (+ slack) bytes; fails the
// test if anything at index |len| or beyond, or anything at all when nothing may be written,
// changed.
using Writer = void (*)(const char*, size_t, char*, size_t);
std::string write_with(Writer writer, const char* hex, size_t len, size_t cap, bool expect_write) {
    std::vector<char> buf(cap + 16, kCanary);
    writer(hex, len, buf.data(), cap);
    const size_t untouched_from = expect_write ? len : 0;
    for (size_t i = untouched_from; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], kCanary) << "len " << len << " cap " << cap << " index " << i;
    }
    if (!expect_write) {
        return std::string();
    }
    const void* nul = std::memchr(buf.data(), '\0', len);
    EXPECT_NE(nul, nullptr) << "no NUL within len " << len;
    return nul == nullptr ? std::string() : std::string(buf.data());
}

}  // namespace

TEST(ToChecksumAddress, Eip55PublishedAddresses) {
    for (const char* expected : kEip55) {
        SCOPED_TRACE(expected);
        const std::string digits = lower(std::string(expected + 2));
        EXPECT_EQ(ToChecksumAddress(digits), expected);
        EXPECT_EQ(ToChecksumAddress("0x" + digits), expected);
        EXPECT_EQ(ToChecksumAddress(upper(digits)), expected);
        EXPECT_EQ(ToChecksumAddress(expected), expected);  // its own output comes back unchanged
    }
}

TEST(ToChecksumAddress, PrefixRules) {
    EXPECT_EQ(ToChecksumAddress(""), "0x");
    EXPECT_EQ(ToChecksumAddress("0x"), "0x");
    // Only a lowercase "0x" is a prefix: "0X" stays in the text, lowercased, behind a new "0x".
    const std::string digits = "5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";
    const std::string out = ToChecksumAddress("0X" + upper(digits));
    ASSERT_EQ(out.size(), 2u + 2u + digits.size());
    EXPECT_EQ(out.substr(0, 4), "0x0x");
    EXPECT_EQ(lower(out), "0x0x" + digits);
}

// The hash has 64 digits; a longer text must not be read against digits past them. Its first 64
// characters follow the rule, the rest stay lowercase (AddressSanitizer watches the reads; 64 is
// the longest text that every character of is checked).
TEST(ToChecksumAddress, TextLongerThanTheHashKeepsItsTailLowercase) {
    for (size_t length : {64, 65, 200}) {
        SCOPED_TRACE(length);
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text.push_back("abcdef0123"[i % 10]);
        }
        const std::string out = ToChecksumAddress("0x" + upper(text));
        ASSERT_EQ(out.size(), 2u + text.size());
        EXPECT_EQ(lower(out), "0x" + text);
        EXPECT_EQ(out.substr(2 + 64), text.substr(64));

        const std::string hash = lower(Keccak256(text));
        for (size_t i = 0; i < 64; ++i) {
            const bool letter = text[i] >= 'a' && text[i] <= 'f';
            const char want =
                (letter && hash[i] >= '8') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
            ASSERT_EQ(out[2 + i], want) << i;
        }
    }
}

TEST(Address, RfcKeysGiveIndependentlyComputedAddresses) {
    struct Case {
        const char* hex;
        const char* addr;
        const char* base58;
    };
    for (const Case& c :
         {Case{key1_hex(), kKey1Addr, kKey1Base58}, Case{key2_hex(), kKey2Addr, kKey2Base58}}) {
        SCOPED_TRACE(c.hex);
        Key key(ImportFromHexStr(c.hex));
        ASSERT_TRUE(key);
        const std::string der = getPubStr(key.get());
        ASSERT_EQ(der.size(), 44u);
        EXPECT_EQ(getAddr(key.get()), c.addr);
        EXPECT_EQ(GenerateAddr(der), c.addr);
        EXPECT_EQ(GetBase58Addr(der, kBase58Ver_Normal), c.base58);

        char* out = nullptr;
        int len = -1;
        getAddr_c(key.get(), &out, &len);
        Malloced owned(out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(len, 42);
        EXPECT_EQ(std::string(out, 43), std::string(c.addr) + '\0');
    }
}

TEST(Address, DerFormNotBareKey) {
    Key key(ImportFromHexStr(key1_hex()));
    ASSERT_TRUE(key);
    const std::string der = getPubStr(key.get());
    EXPECT_EQ(GenerateAddr(der.substr(12)), kKey1BareAddr);
    EXPECT_NE(getAddr(key.get()), kKey1BareAddr);
}

TEST(Address, RandomKeysAreConsistent) {
    for (int round = 0; round < 5; ++round) {
        Key key(createEVP_KEY());
        ASSERT_TRUE(key);
        const std::string addr = getAddr(key.get());
        EXPECT_EQ(addr.size(), 42u);
        EXPECT_EQ(addr, GenerateAddr(getPubStr(key.get())));
        EXPECT_EQ(ToChecksumAddress(addr), addr);
    }
}

TEST(Address, NullHandleGivesAddressOfEmptyBytes) {
    EXPECT_EQ(getAddr(nullptr), GenerateAddr(""));
    EXPECT_EQ(getAddr(nullptr).size(), 42u);
    getAddr_c(nullptr, nullptr, nullptr);  // null out-parameters: nothing stored, no crash
}

TEST(ImportAddress, WritersHonourLenAndCapacity) {
    const std::string addr = kKey1Addr;      // 42 characters
    const std::string base58 = kKey1Base58;  // 34 characters
    struct Case {
        size_t len;
        size_t cap;
        bool writes;
    };
    const Case cases[] = {
        {0, 0, false},     // capacity 0
        {0, 100, false},   // len 0 is never written
        {42, 42, true},    // one too small for the whole "0x" address: 41 characters and a NUL
        {43, 43, true},    // exact
        {64, 2048, true},  // large
        {10, 10, true},    // len bounds the text: 9 characters
        {43, 42, false},   // capacity below len
        {2048, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "len " << c.len << " cap " << c.cap);
        const std::string got_addr =
            write_with(importAddrByPrivateKey, key1_hex(), c.len, c.cap, c.writes);
        const std::string got_b58 =
            write_with(importBase58ByPrivateKey, key1_hex(), c.len, c.cap, c.writes);
        if (c.writes) {
            EXPECT_EQ(got_addr, addr.substr(0, c.len - 1));
            EXPECT_EQ(got_b58, base58.substr(0, c.len - 1));
        }
    }
    importAddrByPrivateKey(key1_hex(), 64, nullptr, 2048);  // null out: nothing, no crash
    importBase58ByPrivateKey(key1_hex(), 64, nullptr, 2048);
}

TEST(ImportAddress, Base58OfValidKeyPassesTheChecker) {
    char out[2048];
    std::memset(out, 0, sizeof(out));
    importBase58ByPrivateKey(key2_hex(), 64, out, sizeof(out));
    const std::string text = out;
    EXPECT_EQ(text, kKey2Base58);
    EXPECT_EQ(text[0], '1');
    EXPECT_LE(text.size(), 34u);
    EXPECT_TRUE(CheckBase58Addr(text, kBase58Ver_Normal));
}

TEST(ImportAddress, InvalidHexLeavesBufferUntouched) {
    const std::string key = key1_hex();
    const std::string digits30 = key.substr(0, 30);
    const std::string prefixed_short = "0x" + key.substr(0, 4);
    const std::string bytes33 = key + "00";
    const char* bad[] = {
        digits30.c_str(),  // 30 digits
        "",
        "zz",
        prefixed_short.c_str(),  // "0x" and four digits
        nullptr,
        bytes33.c_str(),  // 33 bytes
    };
    for (const char* hex : bad) {
        SCOPED_TRACE(hex == nullptr ? "(null)" : hex);
        write_with(importAddrByPrivateKey, hex, 64, 2048, false);
        write_with(importBase58ByPrivateKey, hex, 64, 2048, false);
    }
}

TEST(IsPrivateKeySame, ResultsAndTexts) {
    {
        CaptureStdout out;
        EXPECT_EQ(isPrivateKeySame(key1_hex(), 64, kKey1Base58), 0);
        EXPECT_EQ(out.text(), "");
    }
    {
        CaptureStdout out;
        EXPECT_EQ(isPrivateKeySame(key1_hex(), 64, kKey2Base58), -1);
        EXPECT_EQ(out.text(), "Base58 error\n");
    }
    {
        CaptureStdout out;
        const std::string digits30 = std::string(key1_hex()).substr(0, 30);
        EXPECT_EQ(isPrivateKeySame(digits30.c_str(), 64, ""), -2);
        EXPECT_EQ(out.text(), "New Addr error");
    }
    // The comparison is exact: an empty, shortened, lowercased or missing address differs.
    const std::string addr = kKey1Base58;
    for (const std::string& other :
         {std::string(""), addr.substr(0, addr.size() - 1), lower(addr)}) {
        CaptureStdout out;
        EXPECT_EQ(isPrivateKeySame(key1_hex(), 64, other.c_str()), -1) << other;
        EXPECT_EQ(out.text(), "Base58 error\n");
    }
    {
        CaptureStdout out;
        EXPECT_EQ(isPrivateKeySame(key1_hex(), 64, nullptr), -1);
        EXPECT_EQ(out.text(), "Base58 error\n");
    }
    // Upper-case hex and a "0x" prefix name the same key.
    {
        CaptureStdout out;
        EXPECT_EQ(isPrivateKeySame(("0x" + upper(key1_hex())).c_str(), 66, kKey1Base58), 0);
    }
}

// Nothing is shared between calls: derivations on several threads at once (Keccak pipelines, the
// own hashes, key objects) all give the single-threaded results.
TEST(AddressConcurrency, ParallelDerivationsAgree) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 50; ++round) {
                char b58[64] = {0};
                importBase58ByPrivateKey(t % 2 ? key1_hex() : key2_hex(), 64, b58, sizeof(b58));
                char addr[64] = {0};
                importAddrByPrivateKey(t % 2 ? key1_hex() : key2_hex(), 64, addr, sizeof(addr));
                if (std::string(b58) != (t % 2 ? kKey1Base58 : kKey2Base58) ||
                    std::string(addr) != (t % 2 ? kKey1Addr : kKey2Addr) ||
                    ToChecksumAddress("5aaeb6053f3e94c9b9a09f33669435e7ef1beaed") != kEip55[4]) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (size_t t = 0; t < failures.size(); ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}
