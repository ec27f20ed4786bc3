#pragma once

// Ed25519 keys and their text forms, seeds and phrases, message signatures and account addresses.
// A key handle is an EVP_PKEY* passed as (const) void*; a function that returns one hands ownership
// to the caller, who releases it with free_pkey.

#include <cstddef>
#include <cstdint>
#include <string>

#include <openssl/types.h>

// Length in bytes of a primary seed, and of the Ed25519 private key derived from its hash.
static const int PrimeSeedNum = 16;
static const int DerivedSeedNum = 32;

// ---- Keys (keys.cpp) ----

// Ed25519 key handles and their forms: PEM (unencrypted PKCS#8), 64 hex digits of the raw private
// key, and the public key as DER SubjectPublicKeyInfo (44 bytes for Ed25519:
// 30 2A 30 05 06 03 2B 65 70 03 21 00 followed by the 32-byte public key).
// Every function that takes a key handle answers the null handle with its failure value.

extern "C" {

// createEVP_KEY returns a new random Ed25519 key handle, or nullptr when OpenSSL cannot make one
// (after the plain line "keygen init fail" or "keygen fail" when those steps fail). The caller
// releases the handle with free_pkey.
EVP_PKEY* createEVP_KEY();

// ImportEVP_PKEY reads a private key from the |len| bytes of PEM text at |pem| and returns it, or
// nullptr. Any private key type that the PEM reader accepts is returned. Failures log the error
// line "BIO_new_mem_buf error!" (null text or negative length) or "PEM_read_bio_PrivateKey error!"
// (no key in the text, including encrypted PEM: no pass phrase is ever asked for). The caller
// releases the handle with free_pkey.
EVP_PKEY* ImportEVP_PKEY(const char* pem, int len);

// ExportEVP_PKEY makes a new random key and hands out its PEM text: on success it stores a
// malloc'ed copy of the text (no NUL after it) through |pem| and its length through |len| and
// returns true; the caller frees the text with free. The key itself is released. It returns false,
// leaving both out-parameters untouched, when an out-parameter is null, when no memory BIO can be
// made (error line "BIO_new_mem_buf error!"), when no key was made or the writer fails (error line
// "PEM_write_bio_PrivateKey error!"), or when the copy cannot be allocated.
bool ExportEVP_PKEY(char** pem, int* len);

// ImportFromHexStr returns the Ed25519 key whose raw private key is the 32 bytes that the
// NUL-terminated hex text |hex| decodes to (either case, optional "0x"), or nullptr for a null
// text or any text that does not decode to exactly 32 bytes. Nothing is logged. The caller releases
// the handle with free_pkey.
EVP_PKEY* ImportFromHexStr(const char* hex);

// ExportToHexStr stores the raw private key of |key| as a malloc'ed NUL-terminated text of
// lowercase hex through |hex| and its length without the NUL (64 for Ed25519) through |len|, and
// returns true; the caller frees the text with free. It returns false, leaving both out-parameters
// untouched, for the null handle, a key without a raw private key, a null out-parameter or a failed
// allocation.
bool ExportToHexStr(const void* key, char** hex, int* len);

// getPriStr_c and getPubStr_c store a malloc'ed copy of getPriStr(key) / getPubStr(key) followed by
// a NUL through |out| and the string's length (without the NUL) through |len|; the caller frees the
// buffer with free. A key without that form gives "error" (length 5) / an empty text (length 0).
// They report no failure: if an out-parameter is null nothing is stored, and if the copy cannot be
// allocated a null pointer and 0 are stored.
void getPriStr_c(const void* key, char** out, int* len);
void getPubStr_c(const void* key, char** out, int* len);

// free_pkey releases a key handle; the null handle is ignored.
void free_pkey(const void* key);

}  // extern "C"

// getPriStr returns the raw private key bytes of |key| (32 for Ed25519), or the five characters
// "error" for the null handle or a key without a raw private key (an RSA key, a public key).
std::string getPriStr(const void* key);

// getPubStr returns the DER SubjectPublicKeyInfo of the public key of |key| (44 bytes for Ed25519),
// or an empty string for the null handle or a key that cannot be encoded.
std::string getPubStr(const void* key);

// ---- Base64 key text (keys.cpp) ----

// getPubStr_base64 returns the Base64 text of the |length| bytes at |bytes|, NUL-terminated, in a
// new[] array that the caller releases with delete[]; nullptr if the array cannot be allocated. The
// key argument takes no part in the result (any handle, the null handle included, gives the same).
char* getPubStr_base64(const void* key, char* bytes, int length);

// ---- Message signatures (message_signature.cpp) ----

// Signatures are made with OpenSSL's one-shot digest signing and no digest named, so an Ed25519 key
// gives the pure Ed25519 signature of RFC 8032 over all bytes of the message (64 bytes); another
// key type signs with OpenSSL's default for it.

// sig signs |msg| with |key|. On success it replaces |out| with the signature and returns true. On
// failure it leaves |out| as it was and returns false: error line "EVP_MD_CTX_new error!" when no
// digest context can be made, "pkey is nullptr!" for the null handle, no line when OpenSSL refuses
// to sign with the key.
bool sig(const void* key, const std::string& msg, std::string& out);

// verf returns true when |sig| is a valid signature of |msg| under |key|, and false otherwise,
// always with one error line: "key is nullptr!" (null handle), "EVP_MD_CTX_new error" (no context),
// "EVP_DigestVerifyInit error" (the key cannot verify) or "EVP_DigestVerify error" (the signature
// does not match). It does not change |sig|.
bool verf(const void* key, const std::string& msg, std::string& sig);

extern "C" {

// sig_ signs the |len| bytes at |msg|. On success it stores a malloc'ed buffer holding the
// signature (no terminator) through |sig_out| and its length through |siglen| and returns true; the
// caller frees the buffer with free. On failure (those of sig, a failed allocation, a negative
// |len|, a null |msg| with a non-zero |len|, a null out-parameter) it returns false, allocates
// nothing and leaves both out-parameters untouched.
bool sig_(const void* key, const char* msg, int len, unsigned char** sig_out, int* siglen);

// verf_ returns verf of the |msglen| bytes at |msg| and the |siglen| bytes at |sig|. A negative
// length, or a null pointer with a non-zero length, gives false (after the null-handle line when
// |key| is null).
bool verf_(const void* key, const char* msg, int msglen, const char* sig, int siglen);

}  // extern "C"

// ---- Seeds and phrases (seeds.cpp; the hex converters in hex_helpers.cpp) ----

// Seeds are PrimeSeedNum (16) bytes; the Ed25519 private key of a seed is the SHA-256 of those 16
// bytes. Functions that derive from a seed read exactly its first 16 bytes.
extern "C" {

// generate_random_seed fills the 16 bytes at |buf| from OpenSSL's random generator. It returns
// |buf|, or nullptr when |buf| is null or the generator fails.
unsigned char* generate_random_seed(unsigned char* buf);

// ExportSeed makes a new random seed. On success it stores a malloc'ed buffer of 16 bytes through
// |seed| and 16 through |len| and returns true; the caller frees the buffer with free. It returns
// false when an out-parameter is null, the allocation fails or the generator fails, and then leaves
// both out-parameters untouched.
bool ExportSeed(unsigned char** seed, int* len);

// ImportSeed returns a malloc'ed copy of the |n| bytes at |src| (freed by the caller with free), or
// nullptr when |src| is null, |n| is not positive or the allocation fails.
unsigned char* ImportSeed(const unsigned char* src, int n);

// sha256_hash writes the 32-byte SHA-256 of the |len| bytes at |data| to |out|. A null |out|, or a
// null |data| with a non-zero |len|, writes nothing.
void sha256_hash(const void* data, size_t len, unsigned char* out);

// GetPkeyBySeed returns the Ed25519 key handle of the seed: its raw private key is the SHA-256 of
// the first 16 bytes at |seed|; |n| is the number of bytes the caller holds. It returns nullptr
// when |seed| is null, |n| is below 16, or OpenSSL refuses the key. The caller releases the handle
// with free_pkey.
void* GetPkeyBySeed(const unsigned char* seed, int n);

// generate_EVP_PKEY_by_seed returns the unencrypted PKCS#8 PEM text of the key of the 16-byte seed
// at |seed|, in a new[] array that the caller releases with delete[]. The array holds the text
// followed by one NUL, so the caller finds the text's length with strlen. It returns nullptr when
// |seed| is null or the key or its text cannot be made.
char* generate_EVP_PKEY_by_seed(const unsigned char* seed);

// ExportMnemonic writes the 12-word English phrase of the first 16 bytes at |seed|, NUL-terminated,
// into a malloc'ed buffer of 1024 bytes stored through |words|, and stores 1024 (the buffer's size,
// not the phrase's length) through |len|. The caller frees the buffer with free. It returns false,
// leaving both out-parameters untouched, when an argument is null or the allocation fails.
bool ExportMnemonic(const unsigned char* seed, char** words, int* len);

// ImportFromMnemonic returns the 16-byte seed of a NUL-terminated phrase in a malloc'ed buffer that
// the caller frees with free. A phrase of 18 or 24 words gives the first 16 bytes of its entropy.
// It returns nullptr for a null phrase, any phrase that mnemonic_check refuses, or a failed
// allocation.
unsigned char* ImportFromMnemonic(const char* words);

// Hex helpers used for seed bytes and by the Java bridge (hex_helpers.cpp).

// string_to_hex_array reads min(|len| / 2, |cap|) two-character pairs of the hex text |hex| into
// |out|, each as strtol in base 16 does (leading blanks and a sign are accepted, a pair without a
// digit gives 0) and keeping the value's low byte. It never fails.
void string_to_hex_array(const char* hex, size_t len, unsigned char* out, size_t cap);

// convertCharToUint8 decodes the |len| hex digits at |hex| (either case) into a malloc'ed buffer of
// |len| / 2 bytes, freed by the caller with free. It returns nullptr for a null text, a length of
// 0, an odd length, a character that is not a hex digit, or a failed allocation.
unsigned char* convertCharToUint8(const char* hex, size_t len);

// convertUint8ToChar returns a malloc'ed copy of the |count| bytes at |bytes| followed by a NUL
// (count + 1 bytes), freed by the caller with free; it does not convert to hex. It returns nullptr
// when the allocation fails or |bytes| is null with a non-zero |count|.
char* convertUint8ToChar(const unsigned char* bytes, size_t count);

}  // extern "C"

// hex_to_int returns the value of the hex digit |c| (either case), or -1.
int hex_to_int(char c);

// ---- Account addresses (addresses.cpp) ----

// Both address forms hash the 44-byte DER public key (getPubStr): the "0x" address is GenerateAddr
// of it (sig/sigTx.h), the Base58Check address is version 0 over its RIPEMD-160 of SHA-256.
//
// The writers below share one caller-buffer rule: when |out| is not null and |cap| >= |len| >= 1,
// at most |len| - 1 characters of the address and a NUL are written, so nothing at |out|[|len|] or
// beyond is touched; otherwise nothing is written at all.

extern "C" {

// getAddr_c stores a malloc'ed NUL-terminated copy of getAddr(key) through |out| and its length
// (42) through |len|; the caller frees the buffer with free. It reports no failure: if an
// out-parameter is null nothing is stored, and if the copy cannot be allocated a null pointer and
// 0 are stored.
void getAddr_c(const void* key, char** out, int* len);

// importAddrByPrivateKey writes the "0x" address of the Ed25519 key whose raw private key the
// NUL-terminated hex text |priHex| gives (ImportFromHexStr) into |out| by the rule above. A null
// or invalid text (not exactly 32 bytes) writes nothing.
void importAddrByPrivateKey(const char* priHex, size_t len, char* out, size_t cap);

// importBase58ByPrivateKey writes the Base58Check address of that key into |out| by the same rule;
// a null or invalid text writes nothing.
void importBase58ByPrivateKey(const char* priHex, size_t len, char* out, size_t cap);

// isPrivateKeySame checks the key of the hex text |priHex| (|len| as above) against |base58Addr|:
//   0  its Base58Check address equals |base58Addr| and its "0x" address can be made;
//  -1  the Base58Check addresses differ (exact, case-sensitive; a null |base58Addr| never
//      matches): prints the plain line "Base58 error";
//  -2  no "0x" address is made: prints "New Addr error" with no line end.
int isPrivateKeySame(const char* priHex, size_t len, const char* base58Addr);

}  // extern "C"

// getAddr returns GenerateAddr of the DER public key of |key|: 42 characters. The null handle,
// which has no DER form, gives GenerateAddr of the empty byte string.
std::string getAddr(const void* key);
