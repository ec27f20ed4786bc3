// Secrets left behind in freed memory by the Base64 decoders. Decoding a PEM key or a raw key must
// not hand a partial copy of the plaintext back to the heap unwiped while the output grows: the
// only copy is the result, which the caller wipes. freed_scan.h records every block freed through
// operator delete while a test watches.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "codec/base64.h"
#include "freed_scan.h"

namespace {

// Keeps the compiler from dropping an allocation whose contents nothing else reads.
void escape(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// A secret of |size| bytes: a marker, then bytes from a fixed generator (xorshift), so that no
// run of it occurs by chance elsewhere in the process.
std::string make_secret(std::size_t size) {
    std::string s = "freed-scan secret marker:";
    std::uint32_t x = 0x9e3779b9u;
    while (s.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s.push_back(static_cast<char>(x & 0xFF));
    }
    return s;
}

// Base64 of |data| by OpenSSL's encoder, in lines of 64 characters as PEM has them.
std::string openssl_base64_lines(const std::string& data) {
    std::string text;
    unsigned char line[65];
    for (std::size_t at = 0; at < data.size(); at += 48) {
        const std::size_t n = data.size() - at < 48 ? data.size() - at : 48;
        const int len = EVP_EncodeBlock(
            line, reinterpret_cast<const unsigned char*>(data.data()) + at, static_cast<int>(n));
        text.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(len));
        text.push_back('\n');
    }
    return text;
}

// Whether |out| holds |secret|; |out| is wiped either way, so the block it frees holds nothing.
template <typename Buffer>
bool matches_then_wipe(Buffer& out, const std::string& secret) {
    const bool same =
        out.size() == secret.size() && std::memcmp(out.data(), secret.data(), out.size()) == 0;
    if (!out.empty()) {
        OPENSSL_cleanse(&out[0], out.size());
    }
    return same;
}

TEST(FreedScan, SeesAnUnwipedBlockButNotAWipedOne) {
    const std::string secret = make_secret(200);
    const std::u16string wide(secret.begin(), secret.end());
    {
        freedscan::Watch watch;
        {
            std::string copy(secret);  // freed through the sized delete
            escape(copy.data());
        }
        EXPECT_TRUE(watch.held(secret));
        EXPECT_TRUE(watch.held_part_of(secret, 16));
    }
    {
        freedscan::Watch watch;
        {
            std::u16string copy(wide);
            escape(copy.data());
        }
        EXPECT_TRUE(watch.held_part_of(wide, 16));
    }
    {
        freedscan::Watch watch;
        char* copy = new char[secret.size()];  // freed through delete[]
        std::memcpy(copy, secret.data(), secret.size());
        escape(copy);
        delete[] copy;
        EXPECT_TRUE(watch.held_part_of(secret, 16));
    }
    {
        freedscan::Watch watch;
        {
            std::string copy(secret);
            escape(copy.data());
            OPENSSL_cleanse(&copy[0], copy.size());
        }
        EXPECT_GE(watch.blocks(), 1u);
        EXPECT_FALSE(watch.held_part_of(secret, 16));
        EXPECT_FALSE(watch.overflow());
    }
}

TEST(FreedBase64, DecodersFreeNoPartialPlaintext) {
    // Long enough that a growing output would be reallocated many times.
    const std::string secret = make_secret(3000);
    const std::string text = openssl_base64_lines(secret);
    const int len = static_cast<int>(text.size());
    const struct {
        const char* name;
        bool (*decode)(const std::string& text, int len, const std::string& secret);
    } decoders[] = {
        {"Decode",
         [](const std::string& t, int n, const std::string& s) {
             Base64 b64;
             std::string out = b64.Decode(t.data(), n);
             return matches_then_wipe(out, s);
         }},
        {"Decode, length beyond the terminator",
         [](const std::string& t, int n, const std::string& s) {
             Base64 b64;
             std::string out = b64.Decode(t.c_str(), n + 1000);
             return matches_then_wipe(out, s);
         }},
        {"DecodeVec",
         [](const std::string& t, int n, const std::string& s) {
             Base64 b64;
             std::vector<unsigned char> out =
                 b64.DecodeVec(reinterpret_cast<const unsigned char*>(t.data()), n);
             return matches_then_wipe(out, s);
         }},
        {"FromBase64(text, length)",
         [](const std::string& t, int n, const std::string& s) {
             std::string out = FromBase64(t.data(), n);
             return matches_then_wipe(out, s);
         }},
        {"FromBase64(string)",
         [](const std::string& t, int, const std::string& s) {
             std::string out = FromBase64(t);
             return matches_then_wipe(out, s);
         }},
    };
    for (const auto& d : decoders) {
        SCOPED_TRACE(d.name);
        freedscan::Watch watch;
        EXPECT_TRUE(d.decode(text, len, secret));
        EXPECT_GE(watch.blocks(), 1u);  // the wiped result at least
        EXPECT_FALSE(watch.held_part_of(secret, 16));
        EXPECT_FALSE(watch.overflow());
    }
}

// A malformed end (a lone '=' after one symbol of a group) makes Decode give nothing; what it had
// decoded until then is key material too.
TEST(FreedBase64, FailedDecodeFreesNoPartialPlaintext) {
    const std::string secret = make_secret(3000);
    const std::string text = openssl_base64_lines(secret) + "A=";
    freedscan::Watch watch;
    {
        Base64 b64;
        EXPECT_EQ(b64.Decode(text.data(), static_cast<int>(text.size())), "");
    }
    EXPECT_FALSE(watch.held_part_of(secret, 16));
    EXPECT_FALSE(watch.overflow());
}

}  // namespace
