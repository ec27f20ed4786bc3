#include "kel_sdk.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "codec/evp_helpers.h"
#include "codec/ownership.h"

// Stand-in for the platform's companion library. Everything here is computed with OpenSSL alone;
// nothing of the signing library is linked in (the two shared headers are header-only).

namespace {

bool digest(const EVP_MD* md, const unsigned char* data, size_t len, unsigned char* out) {
    unsigned int out_len = 0;
    return md != nullptr && EVP_Digest(data, len, out, &out_len, md, nullptr) == 1;
}

// Base58 text of |data| (Bitcoin alphabet); each leading zero byte becomes a '1'.
std::string base58(const std::vector<unsigned char>& data) {
    static const char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    size_t zeros = 0;
    while (zeros < data.size() && data[zeros] == 0) {
        ++zeros;
    }
    // Base-58 digits, least significant first; each input byte multiplies the number by 256.
    std::vector<unsigned char> digits;
    for (size_t i = zeros; i < data.size(); ++i) {
        unsigned int carry = data[i];
        for (unsigned char& d : digits) {
            carry += static_cast<unsigned int>(d) << 8;
            d = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        while (carry != 0) {
            digits.push_back(static_cast<unsigned char>(carry % 58));
            carry /= 58;
        }
    }
    std::string out(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        out.push_back(kAlphabet[*it]);
    }
    return out;
}

// Base58Check address with version byte 0 over RIPEMD-160(SHA-256(DER public key)), or "".
std::string base58check_address(const EVP_PKEY* key) {
    const std::string der = ossl::der_public_key(key);
    if (der.empty()) {
        return {};
    }
    unsigned char sha[EVP_MAX_MD_SIZE];
    unsigned char ripemd[EVP_MAX_MD_SIZE];
    ossl::Ptr<EVP_MD> ripemd160(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr));
    const bool hashed =
        digest(EVP_sha256(), reinterpret_cast<const unsigned char*>(der.data()), der.size(), sha) &&
        digest(ripemd160.get(), sha, 32, ripemd);
    if (!hashed) {
        return {};
    }
    std::vector<unsigned char> payload;
    payload.push_back(0);
    payload.insert(payload.end(), ripemd, ripemd + 20);
    unsigned char check1[EVP_MAX_MD_SIZE];
    unsigned char check2[EVP_MAX_MD_SIZE];
    if (!digest(EVP_sha256(), payload.data(), payload.size(), check1) ||
        !digest(EVP_sha256(), check1, 32, check2)) {
        return {};
    }
    payload.insert(payload.end(), check2, check2 + 4);
    return base58(payload);
}

}  // namespace

extern "C" char* get_addr(void* key) {
    // One buffer per thread: the text outlives the call, and concurrent callers never see each
    // other's address.
    thread_local std::string address;
    address = base58check_address(static_cast<const EVP_PKEY*>(key));
    if (address.empty()) {
        return nullptr;
    }
    return &address[0];
}

extern "C" char* get_pubstr_base64(void* key) {
    const std::string der = ossl::der_public_key(static_cast<const EVP_PKEY*>(key));
    if (der.empty()) {
        return nullptr;
    }
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes and a NUL.
    const size_t cap = 4 * ((der.size() + 2) / 3) + 1;
    char* text = static_cast<char*>(std::malloc(cap));
    if (text == nullptr) {
        return nullptr;
    }
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text),
                    reinterpret_cast<const unsigned char*>(der.data()),
                    static_cast<int>(der.size()));
    return text;
}

extern "C" bool Sign(void* key, const char* msg, int len, unsigned char** sig, int* siglen) {
    if (key == nullptr || sig == nullptr || siglen == nullptr || len < 0 ||
        (msg == nullptr && len > 0)) {
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        return false;
    }
    static const unsigned char kEmpty[1] = {0};
    const unsigned char* data = len == 0 ? kEmpty : reinterpret_cast<const unsigned char*>(msg);
    std::string signature;
    if (!ossl::digest_sign(ctx.get(), static_cast<EVP_PKEY*>(key), data, static_cast<size_t>(len),
                           signature)) {
        return false;
    }
    char* out = sdk::copy_to_malloc(signature);
    if (out == nullptr) {
        return false;
    }
    *sig = reinterpret_cast<unsigned char*>(out);
    *siglen = static_cast<int>(signature.size());
    return true;
}

extern "C" void free_prikey_handler(void* key) { EVP_PKEY_free(static_cast<EVP_PKEY*>(key)); }
