#pragma once

// BIP-39 English mnemonic phrases: entropy to phrase and phrase back to entropy. There is no seed
// derivation (no PBKDF2 step); callers use the entropy itself.

#include <cstddef>
#include <cstdint>

extern "C" {

// mnemonic_from_data writes the English phrase of the |len| bytes of entropy at |data| into |out|,
// a buffer of |out_len| bytes: the words separated by single spaces and ended by a NUL. |len| must
// be a multiple of 4 from 16 to 32. It returns the number of words written (12, 15, 18, 21 or 24),
// or 0 when the length is refused (|out| untouched) or the phrase does not fit (|out| zero-filled
// except for the words that did fit).
int mnemonic_from_data(const uint8_t* data, int len, char* out, size_t out_len);

// mnemonic_check checks a NUL-terminated phrase of 12, 18 or 24 lowercase English words separated
// by single spaces. It writes the phrase's entropy (16, 24 or 32 bytes) to |entropy|, which must
// hold at least 32 bytes, and its length to |entropy_len|, and then tests the checksum. It returns
// 1 when the phrase is valid and 0 otherwise. On a checksum failure the entropy and its length have
// already been written; on every other failure nothing is.
int mnemonic_check(const char* mnemonic, uint8_t* entropy, int* entropy_len);

}  // extern "C"
