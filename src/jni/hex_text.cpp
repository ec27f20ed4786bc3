#include "jni/hex_text.h"

#include <iomanip>
#include <sstream>

extern "C" char* hexStringToChar(const std::string& hex) {
    const std::size_t count = hex.size() / 2;
    char* out = new char[count + 1];
    for (std::size_t i = 0; i < count; ++i) {
        // A pair that the stream cannot read gives 0; one leading digit gives that digit alone.
        std::istringstream in(hex.substr(2 * i, 2));
        int value = 0;
        in >> std::hex >> value;
        if (in.fail()) {
            value = 0;
        }
        out[i] = static_cast<char>(value & 0xFF);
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
