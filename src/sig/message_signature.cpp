// Message signatures: pure Ed25519 (or the key's default digest) over the message bytes.
#include <cstddef>
#include <string>

#include <openssl/evp.h>

#include "codec/Sutil.h"
#include "codec/evp_helpers.h"
#include "codec/ownership.h"
#include "sig/sig.h"

namespace {

// OpenSSL is never handed a null data pointer, even for empty input.
const unsigned char kNoBytes[1] = {0};

const unsigned char* bytes_or_empty(const void* p) {
    return p != nullptr ? static_cast<const unsigned char*>(p) : kNoBytes;
}

// OpenSSL's signing calls take a non-const key but do not change it.
EVP_PKEY* as_signing_key(const void* key) {
    return const_cast<EVP_PKEY*>(static_cast<const EVP_PKEY*>(key));
}

// The work of sig over a pointer and a length, so that sig_ needs no copy of the message.
bool sign_bytes(const void* key, const unsigned char* msg, size_t len, std::string& out) {
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        ERRORLOG("EVP_MD_CTX_new error!");
        return false;
    }
    if (key == nullptr) {
        ERRORLOG("pkey is nullptr!");
        return false;
    }
    return ossl::digest_sign(ctx.get(), as_signing_key(key), msg, len, out);
}

// The work of verf over pointers and lengths, so that verf_ needs no copies.
bool verify_bytes(const void* key, const unsigned char* msg, size_t msglen,
                  const unsigned char* signature, size_t siglen) {
    if (key == nullptr) {
        ERRORLOG("key is nullptr!");
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx) {
        ERRORLOG("EVP_MD_CTX_new error");
        return false;
    }
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, as_signing_key(key)) != 1) {
        ERRORLOG("EVP_DigestVerifyInit error");
        return false;
    }
    if (EVP_DigestVerify(ctx.get(), signature, siglen, msg, msglen) != 1) {
        ERRORLOG("EVP_DigestVerify error");
        return false;
    }
    return true;
}

}  // namespace

bool sig(const void* key, const std::string& msg, std::string& out) {
    return sign_bytes(key, bytes_or_empty(msg.data()), msg.size(), out);
}

bool verf(const void* key, const std::string& msg, std::string& sig) {
    return verify_bytes(key, bytes_or_empty(msg.data()), msg.size(), bytes_or_empty(sig.data()),
                        sig.size());
}

extern "C" bool sig_(const void* key, const char* msg, int len, unsigned char** sig_out,
                     int* siglen) {
    if (len < 0 || (msg == nullptr && len != 0) || sig_out == nullptr || siglen == nullptr) {
        return false;
    }
    std::string signature;
    if (!sign_bytes(key, bytes_or_empty(msg), static_cast<size_t>(len), signature)) {
        return false;
    }
    char* copy = sdk::copy_to_malloc(signature);
    if (copy == nullptr) {
        return false;
    }
    *sig_out = reinterpret_cast<unsigned char*>(copy);
    *siglen = static_cast<int>(signature.size());
    return true;
}

extern "C" bool verf_(const void* key, const char* msg, int msglen, const char* sig, int siglen) {
    const bool bad_bytes = msglen < 0 || siglen < 0 || (msg == nullptr && msglen != 0) ||
                           (sig == nullptr && siglen != 0);
    if (bad_bytes) {
        // The null handle still gets its line; otherwise there is nothing that could be verified.
        return key == nullptr ? verify_bytes(nullptr, kNoBytes, 0, kNoBytes, 0) : false;
    }
    return verify_bytes(key, bytes_or_empty(msg), static_cast<size_t>(msglen), bytes_or_empty(sig),
                        static_cast<size_t>(siglen));
}
