#pragma once

// The stream-based reading that hexStringToChar (src/jni/hex_text.h) used before it parsed the
// digits itself: each pair of characters goes through its own string stream extracting an int in
// hexadecimal. Kept as the reference that the faster parse must match, input for input.

#include <cstddef>
#include <sstream>
#include <string>

namespace hexref {

// stream_hex_to_char returns what the stream-based hexStringToChar returned for |hex|: one byte
// per pair and the NUL after them (hex.size() / 2 + 1 bytes).
inline std::string stream_hex_to_char(const std::string& hex) {
    const std::size_t count = hex.size() / 2;
    std::string out(count + 1, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        std::istringstream in(hex.substr(2 * i, 2));
        int value = 0;
        in >> std::hex >> value;
        if (in.fail()) {
            value = 0;
        }
        out[i] = static_cast<char>(value & 0xFF);
    }
    return out;
}

}  // namespace hexref
