#pragma once

// Owning wrappers for OpenSSL objects and for secret bytes.
//
// ossl::Ptr<T> frees its object with the matching OpenSSL free function; .release() is used only
// where an object leaves the library (a key handle handed to the caller).
// ossl::SecureString is a std::string whose memory is cleansed before it is released, for raw keys,
// seeds and PEM text.
// sdk::copy_to_malloc is the one place that makes the malloc'ed copies that plain-name functions hand
// out (released by the caller with free).

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace ossl {

template <typename T>
struct Deleter;

#define SDK_OSSL_DELETER(type, fn)                   \
    template <>                                      \
    struct Deleter<type> {                           \
        void operator()(type* p) const { fn(p); }    \
    }

SDK_OSSL_DELETER(EVP_PKEY, EVP_PKEY_free);
SDK_OSSL_DELETER(EVP_PKEY_CTX, EVP_PKEY_CTX_free);
SDK_OSSL_DELETER(EVP_MD_CTX, EVP_MD_CTX_free);
SDK_OSSL_DELETER(EVP_CIPHER_CTX, EVP_CIPHER_CTX_free);
SDK_OSSL_DELETER(BIO, BIO_free_all);
SDK_OSSL_DELETER(BIGNUM, BN_free);
SDK_OSSL_DELETER(BUF_MEM, BUF_MEM_free);

#undef SDK_OSSL_DELETER

template <typename T>
using Ptr = std::unique_ptr<T, Deleter<T>>;

// Memory from OpenSSL's own allocator (OPENSSL_malloc, i2d_* output).
struct OpenSslFree {
    void operator()(void* p) const { OPENSSL_free(p); }
};
template <typename T>
using OpenSslBuffer = std::unique_ptr<T, OpenSslFree>;

// Allocator that wipes memory before giving it back, so secrets do not linger on the heap.
template <typename T>
struct CleansingAllocator {
    using value_type = T;
    CleansingAllocator() noexcept = default;
    template <typename U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const CleansingAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const CleansingAllocator<U>&) const noexcept { return false; }
};

// Note: short strings live inside the object (SSO); the destructor below wipes those as well.
class SecureString : public std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>> {
  public:
    using Base = std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>>;
    using Base::Base;
    SecureString() = default;
    SecureString(const SecureString&) = default;
    SecureString(SecureString&&) = default;
    SecureString& operator=(const SecureString&) = default;
    SecureString& operator=(SecureString&&) = default;
    explicit SecureString(const std::string& s) : Base(s.data(), s.size()) {}
    ~SecureString() {
        if (!empty()) {
            OPENSSL_cleanse(&(*this)[0], size());
        }
    }
    std::string str() const { return std::string(data(), size()); }
};

}  // namespace ossl

namespace sdk {

// copy_to_malloc copies |len| bytes from |data| into a new malloc'ed buffer of |len| + |extra| bytes,
// zero-filling the extra bytes (use extra = 1 for a NUL-terminated text). It returns nullptr when the
// allocation fails. The caller releases the buffer with free.
inline char* copy_to_malloc(const void* data, std::size_t len, std::size_t extra = 0) {
    char* out = static_cast<char*>(std::malloc(len + extra == 0 ? 1 : len + extra));
    if (out == nullptr) {
        return nullptr;
    }
    if (len != 0) {
        std::memcpy(out, data, len);
    }
    if (extra != 0) {
        std::memset(out + len, 0, extra);
    }
    return out;
}

inline char* copy_to_malloc(const std::string& s, std::size_t extra = 0) {
    return copy_to_malloc(s.data(), s.size(), extra);
}

}  // namespace sdk
