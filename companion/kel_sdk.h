#pragma once

// The four functions that the JNI library takes from the platform's companion library
// libkel_sdk_v0.1.0.so. Each receives a key handle: the EVP_PKEY* (Ed25519) that the signing
// library made, passed as void*.
//
// This directory holds our own stand-in for that library, written against OpenSSL alone (it must
// not carry a second copy of the signing library's core, whose generated protobuf code would then
// register its schemas twice in one process).

// The library is built with hidden visibility; only these four names are exported.
#define KEL_SDK_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

// get_addr returns the Base58Check address (version byte 0 over RIPEMD-160 of SHA-256 of the DER
// public key) of |key| as a NUL-terminated text, or NULL when |key| is NULL or has no public key.
// The text belongs to the library and stays valid until the same thread calls get_addr again;
// the caller does not free it. Threads do not share the text.
KEL_SDK_EXPORT char* get_addr(void* key);

// get_pubstr_base64 returns the Base64 text (standard alphabet, '=' padding) of the 44-byte DER
// SubjectPublicKeyInfo of |key|, NUL-terminated, in a buffer from malloc that the caller releases
// with free; NULL when |key| is NULL or has no public key.
KEL_SDK_EXPORT char* get_pubstr_base64(void* key);

// Sign signs the |len| bytes at |msg| with |key| (pure Ed25519, no pre-hash). On success it stores
// a malloc'ed signature (64 bytes for Ed25519) through |sig| and its length through |siglen| and
// returns true; the caller releases the signature with free. It returns false, storing and
// allocating nothing, for a NULL key, NULL out-parameters, a negative length, a NULL message with a
// positive length, or a key that cannot sign.
KEL_SDK_EXPORT bool Sign(void* key, const char* msg, int len, unsigned char** sig, int* siglen);

// free_prikey_handler releases |key| (EVP_PKEY_free); a NULL key is ignored. The handle must not be
// used afterwards.
KEL_SDK_EXPORT void free_prikey_handler(void* key);

#ifdef __cplusplus
}
#endif
