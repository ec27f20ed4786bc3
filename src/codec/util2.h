#pragma once

// Double hashes over OpenSSL's one-shot SHA256: Base58Check checksums, addresses and transaction
// signing use these. All outputs are caller buffers of the stated size; none of them fails.

#include <cstddef>
#include <cstdint>

extern "C" {

// bu_Hash writes SHA-256(SHA-256(data)) to the 32 bytes at |out|.
void bu_Hash(unsigned char* out, const void* data, size_t len);

// bu_Hash4 stores the first four bytes of bu_Hash(data), in order, as the one 32-bit word at |out|.
void bu_Hash4(uint32_t* out, const void* data, size_t len);

// bu_Hash160 writes RIPEMD-160(SHA-256(data)) to the 20 bytes at |out|.
void bu_Hash160(unsigned char* out, const void* data, size_t len);

}  // extern "C"
