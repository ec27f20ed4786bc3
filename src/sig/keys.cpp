// Ed25519 key handles and their forms: PEM, hex and raw private keys, the DER public key.
#include <climits>
#include <cstddef>
#include <iostream>
#include <new>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "codec/Sutil.h"
#include "codec/base64.h"
#include "codec/evp_helpers.h"
#include "codec/hexcode.h"
#include "codec/ownership.h"
#include "sig/sig.h"

namespace {

constexpr size_t kRawKeyCapacity = 80;  // room for any raw private key OpenSSL hands out

const EVP_PKEY* as_pkey(const void* key) { return static_cast<const EVP_PKEY*>(key); }

// Fills the |cap| bytes at |raw| with the key's raw private key and returns its length; 0 for the
// null handle (which OpenSSL 3.0 would dereference) and for keys that have no raw form.
size_t raw_private_key(const void* key, unsigned char* raw, size_t cap) {
    if (key == nullptr) {
        return 0;
    }
    size_t len = cap;
    if (EVP_PKEY_get_raw_private_key(as_pkey(key), raw, &len) != 1) {
        return 0;
    }
    return len;
}

// Encrypted PEM must fail rather than make OpenSSL prompt for a pass phrase on the terminal.
int no_pass_phrase(char* /*buf*/, int /*size*/, int /*rwflag*/, void* /*u*/) { return 0; }

}  // namespace

extern "C" EVP_PKEY* createEVP_KEY() {
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    if (!ctx) {
        return nullptr;
    }
    if (EVP_PKEY_keygen_init(ctx.get()) <= 0) {
        std::cout << "keygen init fail" << std::endl;
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &key) <= 0) {
        std::cout << "keygen fail\n" << std::endl;
        return nullptr;
    }
    return key;
}

extern "C" EVP_PKEY* ImportEVP_PKEY(const char* pem, int len) {
    // A negative length would make OpenSSL measure the text with strlen, reading past the bytes
    // given.
    ossl::Ptr<BIO> bio(pem != nullptr && len >= 0 ? BIO_new_mem_buf(pem, len) : nullptr);
    if (!bio) {
        ERRORLOG("BIO_new_mem_buf error!");
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr);
    if (key == nullptr) {
        ERRORLOG("PEM_read_bio_PrivateKey error!");
        return nullptr;
    }
    return key;
}

extern "C" bool ExportEVP_PKEY(char** pem, int* len) {
    if (pem == nullptr || len == nullptr) {
        return false;
    }
    ossl::Ptr<EVP_PKEY> key(createEVP_KEY());
    ossl::Ptr<BIO> bio(BIO_new(BIO_s_secmem()));  // wipes the PEM text when released
    if (!bio) {
        ERRORLOG("BIO_new_mem_buf error!");
        return false;
    }
    if (!key || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        ERRORLOG("PEM_write_bio_PrivateKey error!");
        return false;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || data == nullptr || size > INT_MAX) {
        ERRORLOG("PEM_write_bio_PrivateKey error!");
        return false;
    }
    char* copy = sdk::copy_to_malloc(data, static_cast<size_t>(size));
    if (copy == nullptr) {
        return false;
    }
    *pem = copy;
    *len = static_cast<int>(size);
    return true;
}

std::string getPriStr(const void* key) {
    unsigned char raw[kRawKeyCapacity];
    sdk::WipeOnExit wipe(raw);
    const size_t len = raw_private_key(key, raw, sizeof(raw));
    if (len == 0) {
        return "error";
    }
    return std::string(reinterpret_cast<const char*>(raw), len);
}

std::string getPubStr(const void* key) { return ossl::der_public_key(as_pkey(key)); }

extern "C" EVP_PKEY* ImportFromHexStr(const char* hex) {
    if (hex == nullptr) {
        return nullptr;
    }
    // Decoding into exactly 32 bytes refuses longer text before writing, and shorter text shows in
    // the count; the raw key never lands in memory that is not wiped.
    unsigned char raw[ossl::kEd25519KeyLen];
    sdk::WipeOnExit wipe(raw);
    size_t count = 0;
    if (decode_hex(reinterpret_cast<char*>(raw), sizeof(raw), hex, &count) != 1 ||
        count != ossl::kEd25519KeyLen) {
        return nullptr;
    }
    return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw, sizeof(raw));
}

extern "C" bool ExportToHexStr(const void* key, char** hex, int* len) {
    if (hex == nullptr || len == nullptr) {
        return false;
    }
    unsigned char raw[kRawKeyCapacity];
    sdk::WipeOnExit wipe_raw(raw);
    const size_t raw_len = raw_private_key(key, raw, sizeof(raw));
    if (raw_len == 0) {
        return false;
    }
    char text[2 * kRawKeyCapacity + 1];
    sdk::WipeOnExit wipe_text(text);
    encode_hex(text, raw, raw_len);
    char* copy = sdk::copy_to_malloc(text, 2 * raw_len, 1);
    if (copy == nullptr) {
        return false;
    }
    *hex = copy;
    *len = static_cast<int>(2 * raw_len);
    return true;
}

extern "C" void getPriStr_c(const void* key, char** out, int* len) {
    unsigned char raw[kRawKeyCapacity];
    sdk::WipeOnExit wipe(raw);
    const size_t raw_len = raw_private_key(key, raw, sizeof(raw));
    if (raw_len != 0) {
        sdk::hand_out_text(raw, raw_len, out, len);
    } else {
        sdk::hand_out_text("error", 5, out, len);
    }
}

extern "C" void getPubStr_c(const void* key, char** out, int* len) {
    try {
        const std::string der = getPubStr(key);
        sdk::hand_out_text(der.data(), der.size(), out, len);
    } catch (const std::bad_alloc&) {
        // No failure is reported by this form; the out-parameters say "nothing", as when the copy
        // cannot be allocated.
        if (out != nullptr && len != nullptr) {
            *out = nullptr;
            *len = 0;
        }
    }
}

extern "C" void free_pkey(const void* key) { EVP_PKEY_free(const_cast<EVP_PKEY*>(as_pkey(key))); }

char* getPubStr_base64(const void* /*key*/, char* bytes, int length) {
    try {
        Base64 b64;
        const std::string text = b64.Encode(reinterpret_cast<const unsigned char*>(bytes), length);
        char* out = new (std::nothrow) char[text.size() + 1];
        if (out == nullptr) {
            return nullptr;
        }
        std::memcpy(out, text.c_str(), text.size() + 1);
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
