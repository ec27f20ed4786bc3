#pragma once

// SHA-256 and SHA-512 (FIPS 180-4): incremental contexts, one-shot forms and lowercase hex forms.
//
// The context records are plain structures owned by the caller (usually on the stack). A context is
// valid after its Init call, takes any number of Update calls, and is ended by Final or End, which
// leave it all zeros; it must be initialised again before reuse.
//
// The record names carry a leading underscore and there is no typedef or length macro on purpose:
// OpenSSL's <openssl/sha.h> already owns SHA256_CTX, SHA256_DIGEST_LENGTH and friends, and both
// headers must be usable in one file.

#include <cstddef>
#include <cstdint>

struct _SHA256_CTX {
    uint32_t state[8];    // chaining words
    uint64_t bitcount;    // message bits absorbed so far
    uint32_t buffer[16];  // pending message bytes in order; also the message schedule
};

struct _SHA512_CTX {
    uint64_t state[8];     // chaining words
    uint64_t bitcount[2];  // 128-bit count of message bits, low word first
    uint64_t buffer[16];   // pending message bytes in order; also the message schedule
};

// sha256_Transform compresses one 64-byte block, read as sixteen big-endian words, into |context|.
// The message schedule is kept in |context|->buffer, so |data| may point at that buffer.
void sha256_Transform(_SHA256_CTX* context, const uint32_t* data);

// sha512_Transform compresses one 128-byte block, read as sixteen big-endian words, into |context|.
// The message schedule is kept in |context|->buffer, so |data| may point at that buffer.
void sha512_Transform(_SHA512_CTX* context, const uint64_t* data);

// sha512_Last pads the pending bytes (0x80, zeros up to byte 112, the 128-bit bit count big-endian)
// and runs the last compression. It does not write a digest or clear the context.
void sha512_Last(_SHA512_CTX* context);

extern "C" {

// sha256_Init starts a SHA-256 hash in |context|. A NULL |context| is ignored.
void sha256_Init(_SHA256_CTX* context);

// sha256_Update absorbs |len| bytes of |data|; a |len| of 0 does nothing.
void sha256_Update(_SHA256_CTX* context, const uint8_t* data, size_t len);

// sha256_Final pads and finishes the hash into the 32 bytes at |digest|. A NULL |digest| writes
// nothing. In both cases the context is then set to all zeros.
void sha256_Final(uint8_t digest[32], _SHA256_CTX* context);

// sha256_End finishes the hash and writes it to |buffer| (at least 65 bytes) as 64 lowercase hex
// digits and a NUL. It returns a pointer to that NUL (|buffer| + 64), not to the start. A NULL
// |buffer| only clears the context and returns NULL; a NULL |context| writes nothing to |buffer|
// and returns NULL.
char* sha256_End(_SHA256_CTX* context, char buffer[65]);

// sha256_Raw writes the SHA-256 of the |len| bytes at |data| to the 32 bytes at |digest|.
void sha256_Raw(const uint8_t* data, size_t len, uint8_t digest[32]);

// sha256_Data writes the SHA-256 of |data| as hex text to |digest| (65 bytes) and returns what
// sha256_End returns: |digest| + 64, or NULL for a NULL |digest|.
char* sha256_Data(const uint8_t* data, size_t len, char digest[65]);

// The SHA-512 forms below behave as their sha256_ counterparts, with a 64-byte digest and 128 hex
// digits plus a NUL (129 bytes); sha512_End and sha512_Data return |buffer| + 128.
void sha512_Init(_SHA512_CTX* context);
void sha512_Update(_SHA512_CTX* context, const uint8_t* data, size_t len);
void sha512_Final(uint8_t digest[64], _SHA512_CTX* context);
char* sha512_End(_SHA512_CTX* context, char buffer[129]);
void sha512_Raw(const uint8_t* data, size_t len, uint8_t digest[64]);
char* sha512_Data(const uint8_t* data, size_t len, char digest[129]);

}  // extern "C"
