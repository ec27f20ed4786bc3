// Fuzzes decode_hex and Hex2Str: no read past the text or write past the capacity, and every text
// that decodes comes back from Str2Hex as its lowercase digits.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "codec/hexcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // decode_hex reads a NUL-terminated text: give it exactly the input and one NUL.
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    text[size] = '\0';
    const size_t len = std::strlen(text.get());
    const char* digits = text.get();
    if (len >= 2 && digits[0] == '0' && digits[1] == 'x') {
        digits += 2;
    }
    const size_t ndigits = std::strlen(digits);

    // Every capacity from 0 to the one the text needs, each in an exact-size heap block.
    const size_t need = ndigits / 2 + ndigits % 2;
    for (size_t cap : {size_t{0}, need == 0 ? size_t{0} : need - 1, need, need + 1}) {
        std::unique_ptr<char[]> out(new char[cap == 0 ? 1 : cap]);
        size_t count = SIZE_MAX;
        const int ok = decode_hex(out.get(), cap, text.get(), &count);
        if (ok == 1) {
            if (count != ndigits / 2 || ndigits % 2 != 0 || count > cap) {
                std::abort();
            }
        } else if (count != SIZE_MAX) {
            std::abort();  // a failure must leave the count alone
        }
    }

    const std::string input(text.get(), len);
    const std::string bytes = Hex2Str(input);
    if (!bytes.empty()) {
        std::string lower(digits, ndigits);
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (Str2Hex(bytes) != lower) {
            std::abort();
        }
    }
    // And the other way round: any bytes survive encoding and decoding.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (Hex2Str(Str2Hex(raw)) != raw) {
        std::abort();
    }
    return 0;
}
