// Fuzzes ImportFromHexStr: a key comes back exactly for texts of 64 hex digits (optional "0x"),
// and its hex export is those digits in lowercase.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sig/sig.h"

// Both the prefix check and ImportFromHexStr read the text only up to its first NUL, so an
// embedded zero byte cuts the key text short for both sides alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    text[size] = '\0';
    const char* digits = text.get();
    // Short-circuiting keeps digits[1] inside the buffer: a leading '0' means size is at least 1,
    // so index 1 holds at worst the terminator.
    if (digits[0] == '0' && digits[1] == 'x') {
        digits += 2;
    }
    std::string lower(digits);
    // Exactly 64 characters after the optional prefix; for example, 66 characters starting "0x"
    // qualify, but 65 do not.
    bool all_hex = lower.size() == 64;
    for (char& c : lower) {
        all_hex = all_hex && std::isxdigit(static_cast<unsigned char>(c));
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    EVP_PKEY* key = ImportFromHexStr(text.get());
    if ((key != nullptr) != all_hex) {
        std::abort();
    }
    if (key != nullptr) {
        char* hex = nullptr;
        int len = 0;
        // The export must reproduce the input digits lowercased, whatever their case going in.
        if (!ExportToHexStr(key, &hex, &len) || len != 64 || lower != hex) {
            std::abort();
        }
        std::free(hex);
        if (getPubStr(key).size() != 44) {
            std::abort();
        }
        free_pkey(key);
    }
    return 0;
}
