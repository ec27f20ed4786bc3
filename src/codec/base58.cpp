#include "codec/base58.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "codec/ownership.h"
#include "codec/util2.h"

void* b58_sha256_impl = nullptr;

namespace {

// b58enc and base58_encode each keep their own copy of the alphabet (no 0, O, I or l).
constexpr char b58digits_ordered[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

struct AlphaMap {
    uint8_t value[128];
};

// Digit value of every character below 0x80; 0xFF for characters outside the alphabet.
constexpr AlphaMap make_alphamap() {
    AlphaMap map{};
    for (int c = 0; c < 128; ++c) {
        map.value[c] = 0xFF;
    }
    for (int v = 0; v < 58; ++v) {
        map.value[static_cast<unsigned char>(alphabet[v])] = static_cast<uint8_t>(v);
    }
    return map;
}

constexpr AlphaMap alphamap = make_alphamap();

bool my_dblsha256(void* hash, const void* data, size_t datasz) {
    bu_Hash(static_cast<unsigned char*>(hash), data, datasz);
    return true;
}

}  // namespace

bool b58enc(char* b58, size_t* b58sz, const void* data, size_t binsz) {
    if (b58sz == nullptr) {
        return false;
    }
    const uint8_t* bin = static_cast<const uint8_t*>(data);
    size_t zcount = 0;
    while (zcount < binsz && bin[zcount] == 0) {
        ++zcount;
    }
    // log(256) / log(58) < 1.38: enough base-58 digits for the non-zero part.
    if (binsz - zcount > (SIZE_MAX - 1) / 138) {
        return false;
    }
    const size_t size = (binsz - zcount) * 138 / 100 + 1;
    std::vector<uint8_t> buf(size, 0);

    size_t j = 0;
    size_t high = size - 1;
    for (size_t i = zcount; i < binsz; ++i, high = j) {
        unsigned carry = bin[i];
        for (j = size - 1; j > high || carry != 0; --j) {
            carry += 256U * buf[j];
            buf[j] = static_cast<uint8_t>(carry % 58);
            carry /= 58;
            if (j == 0) {
                break;
            }
        }
    }

    for (j = 0; j < size && buf[j] == 0; ++j) {
    }
    const size_t chars = zcount + size - j;
    if (*b58sz <= chars) {
        *b58sz = chars + 1;
        return false;
    }
    if (zcount != 0) {
        std::memset(b58, '1', zcount);
    }
    size_t i = zcount;
    for (; j < size; ++i, ++j) {
        b58[i] = b58digits_ordered[buf[j]];
    }
    b58[i] = '\0';
    *b58sz = i + 1;
    return true;
}

bool b58check_enc(char* b58c, size_t* b58c_sz, uint8_t ver, const void* data, size_t datasz) {
    // Version, payload, then the 32-byte double SHA-256 of both; the text covers its first 4 bytes.
    std::vector<uint8_t> buf(1 + datasz + 0x20);
    buf[0] = ver;
    if (datasz != 0) {
        std::memcpy(&buf[1], data, datasz);
    }
    uint8_t* hash = &buf[1 + datasz];
    if (!my_dblsha256(hash, buf.data(), datasz + 1)) {
        *b58c_sz = 0;
        return false;
    }
    return b58enc(b58c, b58c_sz, buf.data(), datasz + 5);
}

bool GetBase58Addr(char* out, size_t* out_sz, uint8_t ver, const void* pub, size_t len) {
    unsigned char hash160[20];
    bu_Hash160(hash160, pub, len);
    return b58check_enc(out, out_sz, ver, hash160, sizeof(hash160));
}

namespace {

// rebase is the one conversion behind base58_encode and base58_decode. It reads the |in_len|
// symbols at |in| as the digits, most significant first, of a number in base From (|digit_of|
// gives a symbol's value, or -1 for a symbol outside the base) and writes that number in base To
// into the |*out_len| bytes at |out|, each digit as |symbol_of| gives it. Each leading zero digit
// becomes one zero symbol; the rest is built least significant first right after those, then
// reversed. Before each symbol it appends, rebase fails if the capacity is used up.
// Returns 0 with the symbol count in |*out_len|, or -1 with a count of 0 (symbols already written
// stay in the buffer); a zero input length succeeds at once with a count of 0.
template <unsigned From, unsigned To, typename DigitOf, typename SymbolOf>
int rebase(const uint8_t* in, size_t in_len, uint8_t* out, size_t* out_len, DigitOf digit_of,
           SymbolOf symbol_of) {
    if (out_len == nullptr) {
        return -1;
    }
    if (in_len == 0) {
        *out_len = 0;
        return 0;
    }
    const size_t cap = *out_len;
    size_t count = 0;
    size_t i = 0;
    for (; i < in_len && digit_of(in[i]) == 0; ++i) {
        if (count >= cap) {
            *out_len = 0;
            return -1;
        }
        out[count++] = symbol_of(0);
    }
    const size_t zeros = count;
    for (; i < in_len; ++i) {
        const int digit = digit_of(in[i]);
        if (digit < 0) {
            *out_len = 0;
            return -1;
        }
        unsigned carry = static_cast<unsigned>(digit);
        for (size_t k = zeros; k < count; ++k) {
            carry += From * out[k];
            out[k] = static_cast<uint8_t>(carry % To);
            carry /= To;
        }
        while (carry != 0) {
            if (count >= cap) {
                *out_len = 0;
                return -1;
            }
            out[count++] = static_cast<uint8_t>(carry % To);
            carry /= To;
        }
    }
    std::reverse(out + zeros, out + count);
    for (size_t k = zeros; k < count; ++k) {
        out[k] = symbol_of(out[k]);
    }
    *out_len = count;
    return 0;
}

}  // namespace

int base58_encode(const uint8_t* in, size_t in_len, uint8_t* out, size_t* out_len) {
    // Bytes in, alphabet characters out: each leading zero byte becomes a '1'.
    return rebase<256, 58>(
        in, in_len, out, out_len, [](uint8_t byte) { return static_cast<int>(byte); },
        [](uint8_t digit) { return static_cast<uint8_t>(alphabet[digit]); });
}

int base58_decode(const uint8_t* in, size_t in_len, uint8_t* out, size_t* out_len) {
    // Alphabet characters in (every byte from 0x80 up is outside it), bytes out: each leading '1'
    // becomes a zero byte.
    return rebase<58, 256>(
        in, in_len, out, out_len,
        [](uint8_t c) { return c < 0x80 && alphamap.value[c] != 0xFF ? alphamap.value[c] : -1; },
        [](uint8_t byte) { return byte; });
}

std::string GetBase58Addr(std::string pub, Base58Ver ver) {
    char buf[2048] = {0};
    size_t size = sizeof(buf);
    GetBase58Addr(buf, &size, static_cast<uint8_t>(ver), pub.data(), pub.size());
    return std::string(buf);
}

bool CheckBase58Addr(const std::string& addr, Base58Ver ver) {
    if (addr.size() != 33 && addr.size() != 34) {
        return false;
    }
    if (addr[0] != '1' && addr[0] != '3') {
        return false;
    }
    if (ver == kBase58Ver_Normal && addr[0] != '1') {
        return false;
    }
    if (ver == kBase58Ver_MultiSign && addr[0] != '3') {
        return false;
    }
    uint8_t decoded[1024] = {0};
    size_t len = sizeof(decoded);
    if (base58_decode(reinterpret_cast<const uint8_t*>(addr.data()), addr.size(), decoded, &len) !=
        0) {
        return false;
    }
    if (len < 4) {
        return false;
    }
    uint8_t hash[32];
    my_dblsha256(hash, decoded, len - 4);
    return std::memcmp(hash, decoded + len - 4, 4) == 0;
}

std::string getsha256hash(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    // OpenSSL's one-shot SHA256() looks the digest up in the provider tables on every call, which
    // costs more than hashing a transaction; fetching it once keeps the same implementation and
    // bytes. The static is initialised once even when threads race to the first call, and is freed
    // at exit before OpenSSL's own clean-up (registered earlier, by the fetch itself).
    static const ossl::Ptr<EVP_MD> kSha256(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    unsigned char md[SHA256_DIGEST_LENGTH];
    if (kSha256 == nullptr ||
        EVP_Digest(text.data(), text.size(), md, nullptr, kSha256.get(), nullptr) != 1) {
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
    }
    char hex[2 * sizeof(md)];
    for (size_t i = 0; i < sizeof(md); ++i) {
        hex[2 * i] = kDigits[md[i] >> 4];
        hex[2 * i + 1] = kDigits[md[i] & 0x0f];
    }
    return std::string(hex, sizeof(hex));
}
