#pragma once

// Hex codec: lowercase output, two digits per byte, no separator or prefix. The decoder accepts
// either case and skips one leading "0x" (lowercase x only).

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

// encode_hex writes the |len| bytes at |in| as lowercase hex (high nibble first) into |out|,
// followed by a NUL. |out| must hold at least 2 * |len| + 1 characters.
void encode_hex(char* out, const uint8_t* in, size_t len);

// decode_hex decodes the NUL-terminated hex text |hex| (either case, optional "0x") into |out|,
// which holds |cap| bytes. It returns 1 on success and stores the number of bytes written through
// |count| when |count| is not NULL. It returns 0, leaving |count| untouched, when |out| or |hex| is
// NULL, when the text has more than 2 * |cap| digits (nothing is written then), when a character is
// not a hex digit, or when the number of digits is odd; bytes decoded before such a failure stay in
// |out|.
int decode_hex(char* out, size_t cap, const char* hex, size_t* count);

}  // extern "C"

// Str2Hex returns the lowercase hex text of all bytes of |bytes| (empty for empty input).
std::string Str2Hex(const std::string& bytes);

// Hex2Str returns the bytes that decode_hex decodes from |hex| (up to its first NUL). Empty input
// and text that does not decode (a non-hex character, an odd number of digits) both give an empty
// string.
std::string Hex2Str(const std::string& hex);
