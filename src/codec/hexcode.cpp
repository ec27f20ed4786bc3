#include "codec/hexcode.h"

#include <cstring>

namespace {

const char hexdigit[17] = "0123456789abcdef";

// Fills the digit entries of a zeroed 256-entry table. A 0 entry means "not a digit" for every
// character but '0', which the decoder tests for explicitly.
void init_hexdigit_val(unsigned char* table) {
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<unsigned char>(10 + i);
        table['A' + i] = static_cast<unsigned char>(10 + i);
    }
}

// Writes the digits only; callers that want a C string add the NUL themselves.
void write_hex_digits(char* out, const uint8_t* in, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        out[2 * i] = hexdigit[in[i] >> 4];
        out[2 * i + 1] = hexdigit[in[i] & 0x0f];
    }
}

}  // namespace

extern "C" void encode_hex(char* out, const uint8_t* in, size_t len) {
    write_hex_digits(out, in, len);
    out[2 * len] = '\0';
}

extern "C" int decode_hex(char* out, size_t cap, const char* hex, size_t* count) {
    if (out == nullptr || hex == nullptr) {
        return 0;
    }
    if (hex[0] == '0' && hex[1] == 'x') {
        hex += 2;
    }
    // "more than twice the capacity" written without the multiplication, which could overflow.
    const size_t digits = std::strlen(hex);
    if (digits / 2 + digits % 2 > cap) {
        return 0;
    }
    unsigned char table[256];
    std::memset(table, 0, sizeof(table));
    init_hexdigit_val(table);

    size_t written = 0;
    for (const char* p = hex; *p != '\0'; p += 2) {
        const unsigned char hi_c = static_cast<unsigned char>(p[0]);
        const unsigned char lo_c = static_cast<unsigned char>(p[1]);  // the NUL for odd lengths
        const unsigned char hi = table[hi_c];
        const unsigned char lo = table[lo_c];
        if ((hi == 0 && hi_c != '0') || (lo == 0 && lo_c != '0')) {
            return 0;
        }
        out[written++] = static_cast<char>(hi * 16 + lo);
    }
    if (count != nullptr) {
        *count = written;
    }
    return 1;
}

std::string Str2Hex(const std::string& bytes) {
    if (bytes.empty()) {
        return std::string();
    }
    std::string out(bytes.size() * 2, '\0');
    write_hex_digits(&out[0], reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return out;
}

std::string Hex2Str(const std::string& hex) {
    if (hex.empty()) {
        return std::string();
    }
    // L / 2 + 2 holds every text decode_hex can accept, with or without the "0x" prefix.
    std::string out(hex.size() / 2 + 2, '\0');
    size_t count = 0;
    if (decode_hex(&out[0], out.size(), hex.c_str(), &count) != 1) {
        return std::string();
    }
    out.resize(count);
    return out;
}
