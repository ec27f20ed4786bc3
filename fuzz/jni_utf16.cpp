// Fuzzes the conversion to UTF-16 that builds every Java string the natives hand out.
// Asserts: no read past the input, at most one unit per input byte, and round trips: the output
// written back in the runtime's modified UTF-8 decodes to itself, and whenever no U+FFFD was
// produced (no ill-formed bytes) that writing equals the input with its standard forms (a zero
// byte, a 4-byte character) rewritten the modified way (C0 80, two 3-byte surrogates).

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/utf16.h"
#include "fuzz_util.h"
#include "utf8_encode.h"

namespace {

// Rewrites the forms in which standard UTF-8 and modified UTF-8 differ; the input must be free of
// ill-formed bytes, so every byte F0..F4 leads a complete 4-byte character.
std::string as_modified(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            out += "\xC0\x80";
        } else if (data[i] >= 0xF0 && i + 3 < size) {
            const char32_t cp = (char32_t(data[i] & 0x07) << 18) |
                                (char32_t(data[i + 1] & 0x3F) << 12) |
                                (char32_t(data[i + 2] & 0x3F) << 6) | char32_t(data[i + 3] & 0x3F);
            const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                     static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
            out += utf8ref::modified_utf8(std::u16string(pair, 2));
            i += 3;
        } else {
            out.push_back(static_cast<char>(data[i]));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::u16string units = utf16::from_utf8(size == 0 ? "" : text, size);
    FUZZ_CHECK(units.size() <= size);
    bool replaced = false;
    for (char16_t u : units) {
        replaced = replaced || u == 0xFFFD;
    }
    // Any sequence of units, lone surrogates included, has a modified UTF-8 form that reads back.
    const std::string again = utf8ref::modified_utf8(units);
    FUZZ_CHECK(utf16::from_utf8(again.data(), again.size()) == units);
    if (!replaced) {
        FUZZ_CHECK(again == as_modified(data, size));
    }
    return 0;
}
