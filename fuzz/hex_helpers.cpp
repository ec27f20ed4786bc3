// Arbitrary text through the small hex readers beside the key and transaction code. Each gives a
// result, and hexCharToDecimal throws std::invalid_argument and nothing else (any other exception
// escapes and fails the run). Where the strict reader accepts the text, the lenient ones agree
// with it, and the encoder's output reads back.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz_util.h"
#include "sig/sig.h"
#include "sig/sigTx.h"

namespace {

using Malloced = std::unique_ptr<unsigned char, decltype(&std::free)>;

Malloced owned(void* p) { return Malloced(static_cast<unsigned char*>(p), &std::free); }

// hexToBinary reports bad text on standard output; keep the fuzzer's output readable.
const bool kQuiet = (fuzzutil::silence_stdout(), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* chars = reinterpret_cast<const char*>(data);
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    const size_t text_len = std::strlen(text.get());

    bool all_digits = true;
    for (size_t i = 0; i < size; ++i) {
        const int v = hex_to_int(chars[i]);
        FUZZ_CHECK(v >= -1 && v <= 15);
        all_digits = all_digits && v >= 0;
        try {
            FUZZ_CHECK(hexCharToDecimal(chars[i]) == v && v >= 0);
        } catch (const std::invalid_argument& e) {
            FUZZ_CHECK(v == -1 && std::strcmp(e.what(), "Invalid hex character") == 0);
        }
    }

    const std::string lenient = hexToBinary(std::string(chars, size));

    size_t count = 0;
    Malloced parsed = owned(parseHexString(text.get(), &count));
    FUZZ_CHECK(parsed != nullptr && count == (text_len + 1) / 2);

    const size_t cap = size / 2;
    std::unique_ptr<unsigned char[]> pairs(new unsigned char[cap + 1]);
    string_to_hex_array(chars, size, pairs.get(), cap);

    Malloced strict = owned(convertCharToUint8(chars, size));
    const bool expect_strict = size != 0 && size % 2 == 0 && all_digits;
    FUZZ_CHECK((strict != nullptr) == expect_strict);
    if (strict) {
        // Every reader agrees on plain hex digits.
        FUZZ_CHECK(lenient.size() == cap && std::memcmp(lenient.data(), strict.get(), cap) == 0);
        FUZZ_CHECK(count == cap && std::memcmp(parsed.get(), strict.get(), cap) == 0);
        FUZZ_CHECK(std::memcmp(pairs.get(), strict.get(), cap) == 0);
    }

    // Encoders: the bytes come back through the strict reader.
    Malloced hex = owned(uint8_to_hex_str_with_delim(data, size));
    FUZZ_CHECK(hex != nullptr);
    const char* hex_text = reinterpret_cast<const char*>(hex.get());
    FUZZ_CHECK(std::strlen(hex_text) == 2 * size);
    if (size != 0) {
        Malloced back = owned(convertCharToUint8(hex_text, 2 * size));
        FUZZ_CHECK(back != nullptr && std::memcmp(back.get(), data, size) == 0);
    }
    Malloced copy = owned(convertUint8ToChar(data, size));
    FUZZ_CHECK(copy != nullptr && copy.get()[size] == 0 &&
               (size == 0 || std::memcmp(copy.get(), data, size) == 0));
    return 0;
}
