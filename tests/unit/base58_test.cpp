// Base58 (two encoders, one decoder) and Base58Check (encoder, address builders, checker).

#include "codec/base58.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/util2.h"
#include "test_util.h"

using testutil::Bytes;
using testutil::from_hex;

namespace {

// Each pair is a byte string written in hex, which from_hex decodes, and its expected Base58 text;
// the empty pair checks that empty bytes give empty text.
struct Pair {
    const char* hex;
    const char* text;
};

// Bitcoin Core, src/test/data/base58_encode_decode.json.
const Pair kPairs[] = {
    {"", ""},
    {"61", "2g"},
    {"626262", "a3gV"},
    {"636363", "aPEr"},
    {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
    {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
    {"516b6fcd0f", "ABnLTmg"},
    {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
    {"572e4794", "3EFU7m"},
    {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
    {"10c8511e", "Rt5zm"},
    {"00000000000000000000", "1111111111"},
    {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
     "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
};

// Published addresses: the genesis block's coinbase address and the P2SH example of the Bitcoin
// wiki ("Pay-to-script-hash"), both 34 characters.
const char kGenesisAddr[] = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
// Starts with '3'; the checker cases below expect it to pass only for kBase58Ver_MultiSign and
// kBase58Ver_All.
const char kP2shAddr[] = "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy";
// A 33-character version-0 address (payload 0001000102...1011), made with an independent
// big-integer Base58Check encoder (Python).
const char kShortAddr[] = "112CUyQub7idFQUf4aY2B7wdhTe5g4r3R";

// The 58 Base58 characters in value order, without '0', 'O', 'I' and 'l';
// AnySingleCharacterChangeFailsTheChecksum takes each replacement character from here.
const char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Fill byte for the slack after a buffer's capacity; any other value found there means an encoder
// wrote out of bounds.
constexpr char kCanary = '\x5a';

// Base58 needs about 1.37 characters per byte, so 2n+2 holds any text and its NUL (2 bytes for
// empty input). On success b58enc reports a size that counts the NUL, so size - 1 is the text
// length. "<fail>" has '<', which is outside the alphabet, so it never matches an expected text.
std::string b58enc_str(const std::string& bytes) {
    std::vector<char> buf(bytes.size() * 2 + 2);
    size_t size = buf.size();
    if (!b58enc(buf.data(), &size, bytes.data(), bytes.size())) {
        return "<fail>";
    }
    return std::string(buf.data(), size - 1);
}

using Base58Codec = int (*)(const uint8_t*, size_t, uint8_t*, size_t*);

// Runs |codec| (base58_encode or base58_decode, named |name|) over |in| into a buffer of |cap|
// bytes followed by canaries; fails the test if anything past |cap| was touched.
int run_into(Base58Codec codec, const char* name, const std::string& in, size_t cap,
             std::string* out, size_t* count) {
    // 16 canary bytes follow the capacity; count is in/out, the capacity going in and the number
    // of bytes written coming back.
    std::vector<uint8_t> buf(cap + 16, kCanary);
    *count = cap;
    const int rc = codec(reinterpret_cast<const uint8_t*>(in.data()), in.size(), buf.data(), count);
    for (size_t i = cap; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], kCanary) << name << " wrote past capacity " << cap << " at " << i;
    }
    *out = std::string(reinterpret_cast<char*>(buf.data()), rc == 0 ? *count : 0);
    return rc;
}

// Passes the codec's name so a write past capacity reports which direction did it.
int encode_into(const std::string& bytes, size_t cap, std::string* text, size_t* count) {
    return run_into(base58_encode, "base58_encode", bytes, cap, text, count);
}

int decode_into(const std::string& text, size_t cap, std::string* bytes, size_t* count) {
    return run_into(base58_decode, "base58_decode", text, cap, bytes, count);
}

}  // namespace

// Each published pair is checked three ways: b58enc (through b58enc_str), base58_encode, whose
// count is the bare text length with no NUL, and base58_decode back to the original bytes.
TEST(Base58, PublishedPairsBothEncodersAndDecoder) {
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.text);
        const std::string bytes = from_hex(p.hex);
        EXPECT_EQ(b58enc_str(bytes), p.text);

        std::string text;
        size_t count = 0;
        EXPECT_EQ(encode_into(bytes, 256, &text, &count), 0);
        EXPECT_EQ(text, p.text);
        EXPECT_EQ(count, std::strlen(p.text));

        std::string decoded;
        EXPECT_EQ(decode_into(p.text, 256, &decoded, &count), 0);
        EXPECT_EQ(Bytes(decoded), Bytes(bytes));
    }
}

// b58enc's size is in/out: the capacity on entry, the size it needs (text plus NUL) on return.
// Bytes 00 00 01 give "112", 3 characters plus NUL = 4, so capacity 3 fails, reports 4 and leaves
// buf[0] alone.
TEST(Base58, B58encSizeCountsTheNul) {
    const std::string bytes("\x00\x00\x01", 3);
    char buf[8];
    std::memset(buf, kCanary, sizeof(buf));
    size_t size = 3;
    EXPECT_FALSE(b58enc(buf, &size, bytes.data(), bytes.size()));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buf[0], kCanary);  // nothing written

    size = 4;
    EXPECT_TRUE(b58enc(buf, &size, bytes.data(), bytes.size()));
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buf, "112");
    EXPECT_EQ(buf[4], kCanary);

    // Empty input: empty text, size 1; a capacity of 0 cannot hold even the NUL.
    size = 8;
    EXPECT_TRUE(b58enc(buf, &size, "", 0));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(buf[0], '\0');
    // Capacity 0 fails for empty input yet still reports the 1 byte the NUL needs.
    size = 0;
    EXPECT_FALSE(b58enc(buf, &size, "", 0));
    EXPECT_EQ(size, 1u);
}

// Capacities 0, one too small, exact and large for each caller-buffer encoder; nothing past the
// capacity is ever written.
TEST(Base58, CapacitySweepNeverWritesPastCapacity) {
    // The genesis address: version 0, a 20-byte payload and its checksum.
    const std::string bytes = from_hex("0062e907b15cbf27d5425399ebf6f0fb50ebb88f18c29b7d93");
    const std::string text = kGenesisAddr;
    // The genesis address has 34 characters, so n = 34 and the NUL-writing encoders need 35.
    const size_t n = text.size();

    // b58enc, and b58check_enc, which follows it: 25 bytes of version, payload and checksum give
    // the same text. The exact capacity is the text plus its NUL.
    const struct {
        const char* name;
        // Takes the output buffer and the in/out size, as b58enc does.
        std::function<bool(char*, size_t*)> encode;
    } nul_encoders[] = {
        {"b58enc",
         [&](char* out, size_t* size) { return b58enc(out, size, bytes.data(), bytes.size()); }},
        {"b58check_enc",
         [&](char* out, size_t* size) { return b58check_enc(out, size, 0, bytes.data() + 1, 20); }},
    };
    for (const auto& e : nul_encoders) {
        SCOPED_TRACE(e.name);
        // Capacities 0, n (one short, since the NUL also needs room), n + 1 (exact) and 200.
        for (size_t cap : {size_t{0}, n, n + 1, size_t{200}}) {
            SCOPED_TRACE(cap);
            std::vector<char> buf(cap + 16, kCanary);
            size_t size = cap;
            const bool ok = e.encode(buf.data(), &size);
            // Success only at 35 or more; the needed size 35 is reported even when the call fails.
            EXPECT_EQ(ok, cap >= n + 1);
            EXPECT_EQ(size, n + 1);
            // On failure the whole buffer, its first byte included, must still be canaries; on
            // success only the bytes from cap on are checked.
            for (size_t i = ok ? cap : 0; i < buf.size(); ++i) {
                ASSERT_EQ(buf[i], kCanary) << i;
            }
            if (ok) {
                EXPECT_EQ(std::string(buf.data()), text);
            }
        }
    }

    // base58_encode: no NUL, so the exact capacity is the text length.
    for (size_t cap : {size_t{0}, n - 1, n, size_t{200}}) {
        SCOPED_TRACE(cap);
        std::string out;
        size_t count = 99;
        const int rc = encode_into(bytes, cap, &out, &count);
        // Below 34 the call returns -1 and count is set to 0.
        EXPECT_EQ(rc, cap >= n ? 0 : -1);
        EXPECT_EQ(count, cap >= n ? n : 0u);
        if (rc == 0) {
            EXPECT_EQ(out, text);
        }
    }

    // base58_decode: the exact capacity is the byte count.
    for (size_t cap : {size_t{0}, bytes.size() - 1, bytes.size(), size_t{200}}) {
        SCOPED_TRACE(cap);
        std::string out;
        size_t count = 99;
        const int rc = decode_into(text, cap, &out, &count);
        // The decoded form is 25 bytes: version, 20-byte payload and 4-byte checksum.
        EXPECT_EQ(rc, cap >= bytes.size() ? 0 : -1);
        EXPECT_EQ(count, cap >= bytes.size() ? bytes.size() : 0u);
        if (rc == 0) {
            EXPECT_EQ(Bytes(out), Bytes(bytes));
        }
    }

    // Leading zeros alone also respect the capacity, in both directions.
    std::string out;
    size_t count = 0;
    // Five zero bytes map to "11111", five characters, so capacity 4 is one short; decoding
    // "11111" likewise needs five bytes.
    EXPECT_EQ(encode_into(std::string(5, '\0'), 4, &out, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(decode_into("11111", 4, &out, &count), -1);
    EXPECT_EQ(count, 0u);
}

// With zero input length the same one-byte buffer serves as input and output; both directions
// return 0 and a count of 0.
TEST(Base58, EmptyInputSucceedsWhateverTheCapacity) {
    uint8_t buf[1] = {0};
    size_t count = 0;
    EXPECT_EQ(base58_encode(buf, 0, buf, &count), 0);
    EXPECT_EQ(count, 0u);
    count = 0;
    EXPECT_EQ(base58_decode(buf, 0, buf, &count), 0);
    EXPECT_EQ(count, 0u);
}

// Each leading '1' becomes one zero byte: "1112" gives three zeros and then 0x01, and "1" alone
// gives a single zero byte.
TEST(Base58, DecodeLeadingOnes) {
    std::string out;
    size_t count = 0;
    EXPECT_EQ(decode_into("1112", 16, &out, &count), 0);
    EXPECT_EQ(Bytes(out), Bytes(std::string("\x00\x00\x00\x01", 4)));
    EXPECT_EQ(decode_into("1", 16, &out, &count), 0);
    EXPECT_EQ(Bytes(out), Bytes(std::string(1, '\0')));
}

TEST(Base58, DecodeRefusesCharactersOutsideTheAlphabet) {
    // Characters that resemble alphabet members ('0', 'O', 'I', 'l'), whitespace, bytes at or
    // above 0x7f, an embedded NUL (a 3-byte string) and the Base64-only '+' and '/'.
    const std::string bad[] = {"0",   "O",    "I",    "l",       " ",
                               "2g ", "\x80", "\xff", "a3\x7fV", std::string("2\0g", 3),
                               "+",   "/"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(testutil::to_hex(text));
        std::string out;
        size_t count = 99;
        EXPECT_EQ(decode_into(text, 64, &out, &count), -1);
        EXPECT_EQ(count, 0u);
    }
}

TEST(Base58, EncodersAgreeAndRoundTrip) {
    // The fixed seed makes the 300 inputs repeatable. Lengths run from 0 to 69 and up to 3 leading
    // bytes stay zero, so the leading '1' path is exercised; 69 bytes encode to fewer than 100
    // characters, well under 256.
    std::mt19937 rng(58);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(rng() % 70, '\0');
        const size_t zeros = rng() % 4;
        for (size_t i = zeros; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(rng() & 0xFF);
        }
        std::string text;
        size_t count = 0;
        ASSERT_EQ(encode_into(bytes, 256, &text, &count), 0);
        ASSERT_EQ(b58enc_str(bytes), text);
        std::string back;
        ASSERT_EQ(decode_into(text, 256, &back, &count), 0);
        ASSERT_EQ(Bytes(back), Bytes(bytes));
    }
}

// Version 0 and 20 zero bytes give 21 leading zero bytes, hence 21 '1's, then checksum digits: 27
// characters, and size 28 with the NUL. The checker must reject this text for every version.
TEST(Base58Check, ZeroPayloadGivesTheShortTextThatNoAddressCheckAccepts) {
    const uint8_t zeros[20] = {0};
    char buf[64];
    size_t size = sizeof(buf);
    ASSERT_TRUE(b58check_enc(buf, &size, 0, zeros, sizeof(zeros)));
    EXPECT_STREQ(buf, "1111111111111111111114oLvT2");
    EXPECT_EQ(size, 28u);
    for (Base58Ver ver : {kBase58Ver_Normal, kBase58Ver_MultiSign, kBase58Ver_All}) {
        EXPECT_FALSE(CheckBase58Addr(buf, ver));
    }
}

// Bitcoin wiki, "Technical background of version 1 Bitcoin addresses": the public key, its
// RIPEMD-160 of SHA-256 and the address.
TEST(Base58Check, PublishedAddressFromPublicKey) {
    // A 33-byte compressed public key; the address is derived three ways below and all three must
    // agree.
    const std::string pub =
        from_hex("0250863ad64a87ae8a2fe83c1af1a8403cb53f53e486d8511dad8a04887e5b2352");
    const std::string expected = "1PMycacnJaSqwwJqjawXBErnLsZ7RkXUAs";

    char buf[64];
    size_t size = sizeof(buf);
    ASSERT_TRUE(GetBase58Addr(buf, &size, 0, pub.data(), pub.size()));
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(size, expected.size() + 1);

    EXPECT_EQ(GetBase58Addr(pub, kBase58Ver_Normal), expected);

    // Computing Hash160 here shows that the version-0 address is b58check_enc over the 20-byte
    // hash of the key.
    unsigned char h160[20];
    bu_Hash160(h160, pub.data(), pub.size());
    size = sizeof(buf);
    ASSERT_TRUE(b58check_enc(buf, &size, 0, h160, sizeof(h160)));
    EXPECT_EQ(std::string(buf), expected);

    // Version 5 gives a '3' address that the checker takes as such.
    const std::string p2sh = GetBase58Addr(pub, kBase58Ver_MultiSign);
    ASSERT_FALSE(p2sh.empty());
    EXPECT_EQ(p2sh[0], '3');
    EXPECT_TRUE(CheckBase58Addr(p2sh, kBase58Ver_MultiSign));
}

TEST(Base58Check, CheckerHonoursVersionAndFirstCharacter) {
    struct Case {
        const char* addr;
        Base58Ver ver;
        bool ok;
    };
    // kBase58Ver_All accepts both the '1' and the '3' address; Normal accepts only '1' and
    // MultiSign only '3'.
    const Case cases[] = {
        {kGenesisAddr, kBase58Ver_Normal, true},
        {kGenesisAddr, kBase58Ver_All, true},
        {kGenesisAddr, kBase58Ver_MultiSign, false},
        {kP2shAddr, kBase58Ver_MultiSign, true},
        {kP2shAddr, kBase58Ver_All, true},
        {kP2shAddr, kBase58Ver_Normal, false},
        {kShortAddr, kBase58Ver_Normal, true},
        // A version value without a rule of its own adds no requirement.
        {kGenesisAddr, static_cast<Base58Ver>(7), true},
        {kP2shAddr, static_cast<Base58Ver>(7), true},
        // Length and first character come first.
        {"", kBase58Ver_All, false},
        {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfN", kBase58Ver_All, false},    // 33, checksum broken
        {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNaa", kBase58Ver_All, false},  // 35
        {"2A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", kBase58Ver_All, false},   // first character
        {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfN0", kBase58Ver_All, false},   // not Base58
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBase58Addr(c.addr, c.ver), c.ok)
            << c.addr << " version " << static_cast<int>(c.ver);
    }
}

// 34 positions times 57 replacement characters; the ASSERT stops at the first changed address the
// checker accepts.
TEST(Base58Check, AnySingleCharacterChangeFailsTheChecksum) {
    const std::string addr = kGenesisAddr;
    for (size_t i = 0; i < addr.size(); ++i) {
        for (const char* c = kAlphabet; *c != '\0'; ++c) {
            if (*c == addr[i]) {
                continue;
            }
            std::string changed = addr;
            changed[i] = *c;
            ASSERT_FALSE(CheckBase58Addr(changed, kBase58Ver_All)) << changed;
        }
    }
}

// Random 44-byte strings serve as public keys; the string form of GetBase58Addr must equal
// b58check_enc over their Hash160, and the checker must accept it.
TEST(Base58Check, GetBase58AddrOverStringMatchesPlainForm) {
    std::mt19937 rng(9);
    for (int round = 0; round < 20; ++round) {
        std::string pub(44, '\0');
        for (auto& c : pub) {
            c = static_cast<char>(rng() & 0xFF);
        }
        unsigned char h160[20];
        bu_Hash160(h160, pub.data(), pub.size());
        char buf[64];
        size_t size = sizeof(buf);
        ASSERT_TRUE(b58check_enc(buf, &size, 0, h160, sizeof(h160)));
        const std::string addr = GetBase58Addr(pub, kBase58Ver_Normal);
        EXPECT_EQ(addr, std::string(buf));
        EXPECT_TRUE(CheckBase58Addr(addr, kBase58Ver_Normal)) << addr;
    }
}
