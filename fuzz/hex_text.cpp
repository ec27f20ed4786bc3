// Fuzzes hexStringToChar, the reader behind the native hexStringToByteArray, against the
// stream-based reading it replaced (tests/hex_text_reference.h): for any text, the same bytes and
// the NUL after them, and no read past the text.

#include "jni/hex_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_util.h"
#include "hex_text_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<char[]> out(hexStringToChar(text));
    const std::string expected = hexref::stream_hex_to_char(text);
    FUZZ_CHECK(std::memcmp(out.get(), expected.data(), expected.size()) == 0);
    FUZZ_CHECK(out[size / 2] == '\0');
    return 0;
}
