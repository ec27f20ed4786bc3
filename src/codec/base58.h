#pragma once

// Base58 text (the Bitcoin alphabet) and Base58Check addresses: a version byte, a payload and the
// first four bytes of the payload's double SHA-256, written in Base58.
//
// Two encoders with different size conventions live here:
//   b58enc        writes a NUL-terminated text; its size argument counts the NUL, both as the
//                 capacity on the way in and as the size written or needed on the way out;
//   base58_encode writes bare characters; its count excludes any NUL.
// For the same input both write the same characters.

#include <cstddef>
#include <cstdint>
#include <string>

// Address versions: the version byte of GetBase58Addr and the first-character rule of
// CheckBase58Addr. kBase58Ver_All is only meaningful to CheckBase58Addr.
enum Base58Ver : int {
    kBase58Ver_Normal = 0,     // addresses beginning with '1'
    kBase58Ver_MultiSign = 5,  // addresses beginning with '3'
    kBase58Ver_All = 99,       // CheckBase58Addr: accept either first character
};

extern "C" {

// Exported for callers that link against it; nothing in the library reads or writes it.
extern void* b58_sha256_impl;

// b58check_enc writes the Base58Check text of |ver|, the |datasz| bytes at |data| and their
// checksum to |b58c|, with b58enc's conventions for the output and |b58c_sz|. It returns true on
// success; false (nothing written, |*b58c_sz| = size needed including the NUL) when the buffer is
// too small.
bool b58check_enc(char* b58c, size_t* b58c_sz, uint8_t ver, const void* data, size_t datasz);

// GetBase58Addr writes the Base58Check text of |ver| and bu_Hash160 of the |len| bytes at |pub| to
// |out|, as b58check_enc does, and returns b58check_enc's result.
bool GetBase58Addr(char* out, size_t* out_sz, uint8_t ver, const void* pub, size_t len);

// base58_encode writes the Base58 characters of the |in_len| bytes at |in| to |out| (no NUL).
// |*out_len| is the capacity on the way in and the character count on the way out. It returns 0 on
// success and -1, with |*out_len| = 0, when the capacity runs out (characters already written
// stay). An empty input succeeds with a count of 0.
int base58_encode(const uint8_t* in, size_t in_len, uint8_t* out, size_t* out_len);

// base58_decode writes the bytes of the |in_len| characters at |in| to |out|. |*out_len| is the
// capacity on the way in and the byte count on the way out. It returns 0 on success and -1, with
// |*out_len| = 0, for a character outside the alphabet (a NUL included) or when the capacity runs
// out. An empty text succeeds with a count of 0.
int base58_decode(const uint8_t* in, size_t in_len, uint8_t* out, size_t* out_len);

}  // extern "C"

// b58enc writes the Base58 text of the |binsz| bytes at |data|, NUL-terminated, to |b58|. On the
// way in |*b58sz| is the capacity including the NUL; on the way out it is the text length plus 1,
// written or needed. It returns true on success and false, writing nothing, when the capacity is
// too small.
bool b58enc(char* b58, size_t* b58sz, const void* data, size_t binsz);

// GetBase58Addr returns the Base58Check address of the public-key bytes |pub| with the version
// byte |ver|, or an empty string if nothing could be written.
std::string GetBase58Addr(std::string pub, Base58Ver ver);

// CheckBase58Addr returns whether |addr| has the form of an address of version |ver|: 33 or 34
// characters, first character '1' or '3' (kBase58Ver_Normal requires '1', kBase58Ver_MultiSign '3',
// other versions either), valid Base58 and a matching four-byte checksum. It never logs.
bool CheckBase58Addr(const std::string& addr, Base58Ver ver);

// getsha256hash returns the SHA-256 of all bytes of |text| as 64 lowercase hex digits.
std::string getsha256hash(const std::string& text);
