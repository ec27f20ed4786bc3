// The small hex converters of the seed and transaction code. Each has rules of its own (what it
// skips, what a bad digit gives), so they share nothing with the hex codec of codec/hexcode.h.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "codec/ownership.h"
#include "sig/sig.h"
#include "sig/sigTx.h"

// Decodes min(len / 2, cap) two-character pairs of |hex| into |out| with strtol in base 16, so an
// odd last character and pairs beyond |cap| are dropped. A pair with no leading digit gives 0, and
// a sign is taken, so "-1" gives -1 and then 0xFF after the mask.
extern "C" void string_to_hex_array(const char* hex, size_t len, unsigned char* out, size_t cap) {
    if (hex == nullptr || out == nullptr) {
        return;
    }
    const size_t pairs = std::min(len / 2, cap);
    for (size_t i = 0; i < pairs; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        out[i] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
}

// Gives 0..15 for a hex digit of either case and -1 for anything else.
int hex_to_int(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower takes an unsigned char value; a plain char above 0x7F would be negative.
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// Returns a malloc'd array of len / 2 bytes that the caller frees, or nullptr for a null, empty or
// odd-length text and for any character that is not a hex digit.
extern "C" unsigned char* convertCharToUint8(const char* hex, size_t len) {
    if (hex == nullptr || len == 0 || len % 2 != 0) {
        return nullptr;
    }
    auto* out = static_cast<unsigned char*>(std::malloc(len / 2));
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < len; i += 2) {
        // Both characters are checked first, so hex_to_int never yields -1 below; on failure the
        // partly filled buffer is freed.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
            std::free(out);
            return nullptr;
        }
        out[i / 2] = static_cast<unsigned char>(hex_to_int(hex[i]) * 16 + hex_to_int(hex[i + 1]));
    }
    return out;
}

// A null |bytes| is accepted only together with a zero count.
extern "C" char* convertUint8ToChar(const unsigned char* bytes, size_t count) {
    if (bytes == nullptr && count != 0) {
        return nullptr;
    }
    return sdk::copy_to_malloc(bytes, count, 1);
}

// An odd last character is decoded alone, so "abc" gives 0xAB, 0x0C. A pair without a leading
// digit makes stoi throw, and the whole result is then empty.
std::string hexToBinary(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        try {
            const int value = std::stoi(hex.substr(i, 2), nullptr, 16);
            out.push_back(static_cast<char>(value & 0xFF));
        } catch (const std::invalid_argument&) {
            std::cout << "hextoBinary error";
            return std::string();
        }
    }
    return out;
}

int hexCharToDecimal(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any character outside 0-9, a-f and A-F throws, so callers must be ready to catch.
    throw std::invalid_argument("Invalid hex character");
}

unsigned char* parseHexString(const char* hex, size_t* count) {
    if (hex == nullptr) {
        return nullptr;
    }
    const std::size_t len = std::strlen(hex);
    // Rounds up so an odd last character gets a byte: "abc" gives n = 2 and bytes 0xAB, 0x0C. An
    // empty text still allocates one byte, so the result is not null and *count is 0.
    const std::size_t n = (len + 1) / 2;
    auto* out = static_cast<unsigned char*>(std::malloc(n == 0 ? 1 : n));
    if (out == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < len; i += 2) {
        // For an odd last character its partner is the terminating NUL.
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        out[i / 2] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
    if (count != nullptr) {
        *count = n;
    }
    return out;
}

// Writes two lowercase digits per byte, with no separator, and a closing NUL into a malloc'd
// buffer of 2 * count + 1 bytes, so 0x3A becomes "3a".
char* uint8_to_hex_str_with_delim(const unsigned char* bytes, size_t count) {
    if (bytes == nullptr && count != 0) {
        return nullptr;
    }
    char* out = static_cast<char*>(std::malloc(2 * count + 1));
    if (out == nullptr) {
        return nullptr;
    }
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
    return out;
}
