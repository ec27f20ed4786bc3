#include "jni/hex_text.h"

#include <array>
#include <iomanip>
#include <sstream>

namespace {

// The value of each hex digit of either case, and -1 for every other character.
constexpr std::array<signed char, 256> make_digit_values() {
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = -1;
    }
    for (int i = 0; i < 10; ++i) {
        values['0' + i] = static_cast<signed char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<signed char>(10 + i);
        values['A' + i] = static_cast<signed char>(10 + i);
    }
    return values;
}
constexpr std::array<signed char, 256> kDigitValue = make_digit_values();

// White space as the classic locale classifies it: space, \t, \n, \v, \f and \r.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// pair_value gives the low byte of the int that a string stream in hexadecimal extracts from the
// two characters |c0| |c1|, or 0 when the extraction fails, without building the stream. The
// stream skips leading white space, takes one '+' or '-', then one "0x" or "0X" prefix, and reads
// hex digits up to the first other character; no digit at all fails. In two characters the prefix
// leaves no digit, so "0x" gives 0, as the digit 0 alone would, and only these forms give a value:
// two digits; one digit followed by anything; a sign or a white-space character before one digit.
unsigned char pair_value(unsigned char c0, unsigned char c1) {
    const int d0 = kDigitValue[c0];
    const int d1 = kDigitValue[c1];
    if (d0 >= 0) {
        return static_cast<unsigned char>(d1 >= 0 ? d0 * 16 + d1 : d0);
    }
    if (d1 < 0) {
        return 0;
    }
    if (c0 == '-') {
        // The negated digit, reduced to its low byte.
        return static_cast<unsigned char>(-d1);
    }
    if (c0 == '+' || is_space(c0)) {
        return static_cast<unsigned char>(d1);
    }
    return 0;
}

}  // namespace

extern "C" char* hexStringToChar(const std::string& hex) {
    const std::size_t count = hex.size() / 2;
    char* out = new char[count + 1];
    const auto* text = reinterpret_cast<const unsigned char*>(hex.data());
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<char>(pair_value(text[2 * i], text[2 * i + 1]));
    }
    out[count] = '\0';
    return out;
}

extern "C" std::string charToHexString(const unsigned char* bytes, std::size_t count) {
    std::ostringstream out;
    out << std::hex << std::setfill('0');
    for (std::size_t i = 0; i < count; ++i) {
        out << std::setw(2) << static_cast<unsigned int>(bytes[i]);
    }
    return out.str();
}
