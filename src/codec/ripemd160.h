#pragma once

// RIPEMD-160 (Dobbertin, Bosselaers, Preneel; ISO/IEC 10118-3): an incremental context and a
// one-shot form. Unlike the SHA-2 contexts, a RIPEMD-160 context keeps its state after
// ripemd160_Final and no function here accepts NULL pointers.
//
// The record carries a leading underscore and no typedef because <openssl/ripemd.h> owns the name
// RIPEMD160_CTX.

#include <cstdint>

struct _RIPEMD160_CTX {
    uint32_t total[2];   // bytes absorbed: low word, then high word
    uint32_t state[5];   // chaining words
    uint8_t buffer[64];  // pending block bytes
};

// ripemd160_Init clears |ctx| and sets the chaining words to the RIPEMD-160 initial values.
void ripemd160_Init(_RIPEMD160_CTX* ctx);

// ripemd160_process compresses the 64-byte block at |data| (words read little-endian) into |ctx|.
void ripemd160_process(_RIPEMD160_CTX* ctx, const unsigned char data[64]);

// ripemd160_Update absorbs |ilen| bytes of |input|; an |ilen| of 0 does nothing.
void ripemd160_Update(_RIPEMD160_CTX* ctx, const void* input, unsigned int ilen);

// ripemd160_Final pads the message, absorbs its bit length and writes the 20-byte digest to
// |output|. The context is not cleared.
void ripemd160_Final(unsigned char output[20], _RIPEMD160_CTX* ctx);

// ripemd160 writes the RIPEMD-160 of the |ilen| bytes at |input| to the 20 bytes at |output|.
void ripemd160(const void* input, unsigned int ilen, unsigned char output[20]);
