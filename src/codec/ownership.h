#pragma once

// Ownership and wiping, the one way every module holds OpenSSL objects, secrets and the buffers it
// hands out. Header-only, so the companion stand-in shares it without linking the core library.
//
//   ossl::Ptr<T>         an OpenSSL object, freed with its matching free function. .release() is
//                        used only where an object leaves the library (a key handle for the
//                        caller).
//   ossl::Memory<T>      bytes from OpenSSL's allocator (i2d_* output), released with OPENSSL_free.
//                        Not wiped: use it for public data only.
//   sdk::wipe            zeroes bytes that held a secret; every wipe in the library goes through
//                        it, the types below included.
//   sdk::SecureString    variable-length text or bytes that hold a secret (raw keys, seeds, PEM and
//                        hex key text); every buffer it ever used is wiped before it is released.
//   sdk::WipeOnExit      wipes a fixed buffer, or the content a std::string holds at the end of the
//                        scope, on every return path.
//   sdk::copy_to_malloc  the malloc'ed copies that plain-name functions hand out (the caller
//                        frees).
//   sdk::Malloced<T>     owns such a buffer where the library itself takes one back (free).
//
// Secrets on the stack: a stack buffer that held a secret (a raw key, a seed, entropy, a digest of
// one, or a hash context, schedule or working state fed with one) is wiped with sdk::wipe, or
// guarded by a WipeOnExit declared right after it, before it goes out of scope on any path. A
// plain memset or a loop of stores to a buffer that is about to die is a dead store the optimiser
// may drop, so it does not count as a wipe.

#include <climits>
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

#define SDK_OSSL_DELETER(type, fn)                \
    template <>                                   \
    struct Deleter<type> {                        \
        void operator()(type* p) const { fn(p); } \
    }

SDK_OSSL_DELETER(EVP_PKEY, EVP_PKEY_free);
SDK_OSSL_DELETER(EVP_PKEY_CTX, EVP_PKEY_CTX_free);
SDK_OSSL_DELETER(EVP_MD_CTX, EVP_MD_CTX_free);
SDK_OSSL_DELETER(EVP_MD, EVP_MD_free);
SDK_OSSL_DELETER(EVP_CIPHER_CTX, EVP_CIPHER_CTX_free);
SDK_OSSL_DELETER(BIO, BIO_free_all);
SDK_OSSL_DELETER(BIGNUM, BN_free);
SDK_OSSL_DELETER(BUF_MEM, BUF_MEM_free);

#undef SDK_OSSL_DELETER

template <typename T>
using Ptr = std::unique_ptr<T, Deleter<T>>;

struct MemoryFree {
    void operator()(void* p) const { OPENSSL_free(p); }
};
template <typename T>
using Memory = std::unique_ptr<T, MemoryFree>;

}  // namespace ossl

namespace sdk {

// wipe overwrites the |len| bytes at |p| with zeros in a way the optimiser keeps even when the
// memory is never read again (OPENSSL_cleanse). A null |p| or a |len| of 0 does nothing.
inline void wipe(void* p, std::size_t len) {
    if (p != nullptr && len != 0) {
        OPENSSL_cleanse(p, len);
    }
}

// Allocator that wipes memory before giving it back, so that no copy a string leaves behind when
// it grows or is destroyed keeps a secret on the heap.
template <typename T>
struct CleansingAllocator {
    using value_type = T;
    CleansingAllocator() noexcept = default;
    template <typename U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const CleansingAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const CleansingAllocator<U>&) const noexcept {
        return false;
    }
};

// Short strings live inside the object (SSO), where the allocator never sees them; the destructor
// wipes those as well.
class SecureString
    : public std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>> {
  public:
    using Base = std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>>;
    using Base::Base;
    SecureString() = default;
    SecureString(const SecureString&) = default;
    SecureString(SecureString&&) = default;
    SecureString& operator=(const SecureString&) = default;
    SecureString& operator=(SecureString&&) = default;
    explicit SecureString(const std::string& s) : Base(s.data(), s.size()) {}
    ~SecureString() { wipe(&(*this)[0], size()); }
    std::string str() const { return std::string(data(), size()); }
};

// WipeOnExit wipes |len| bytes at |p| when the scope ends. Given a std::string, it wipes
// whatever the string holds at that moment, so it also covers a buffer swapped in later. Declare it
// after the object that owns the memory, so that it runs first.
class WipeOnExit {
  public:
    WipeOnExit(void* p, std::size_t len) : m_p(p), m_len(len) {}
    template <typename T, std::size_t N>
    explicit WipeOnExit(T (&array)[N]) : m_p(array), m_len(sizeof(array)) {}
    explicit WipeOnExit(std::string& s) : m_s(&s) {}
    ~WipeOnExit() {
        if (m_s != nullptr) {
            wipe(&(*m_s)[0], m_s->size());
        } else {
            wipe(m_p, m_len);
        }
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    void* m_p = nullptr;
    std::size_t m_len = 0;
    std::string* m_s = nullptr;
};

// copy_to_malloc copies |len| bytes from |data| into a new malloc'ed buffer of |len| + |extra|
// bytes, zero-filling the extra bytes (use extra = 1 for a NUL-terminated text). It returns nullptr
// when the allocation fails. The caller releases the buffer with free.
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

// Malloced owns a buffer from malloc. A buffer holding key material gets a WipeOnExit declared
// after its owner, so that it is wiped before it is freed.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Malloced = std::unique_ptr<T, MallocFree>;

// hand_out_text is the out-parameter form of the text functions that report no failure: it stores
// a malloc'ed NUL-terminated copy of the |size| bytes at |data| through |out| and |size| through
// |len|. When the copy cannot be made (no memory, or a length that does not fit an int) it stores a
// null pointer and 0, so that a caller who did not initialise them never frees garbage. With a null
// out-parameter nothing is stored. It returns whether a copy was handed out.
inline bool hand_out_text(const void* data, std::size_t size, char** out, int* len) {
    if (out == nullptr || len == nullptr) {
        return false;
    }
    char* copy =
        size <= static_cast<std::size_t>(INT_MAX) ? copy_to_malloc(data, size, 1) : nullptr;
    *out = copy;
    *len = copy != nullptr ? static_cast<int>(size) : 0;
    return copy != nullptr;
}

}  // namespace sdk
