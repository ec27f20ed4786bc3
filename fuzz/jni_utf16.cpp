// Fuzzes the UTF-8 to UTF-16 conversion that builds every Java string the natives hand out.
// Asserts: no read past the input, well-formed UTF-16 out (every surrogate paired), at most one
// unit per input byte, and a round trip: the output written back as UTF-8 decodes to itself, and
// equals the input whenever no U+FFFD was produced (the input was well-formed UTF-8).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "jni/utf16.h"
#include "utf8_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::u16string units = jni_text::utf8_to_utf16(size == 0 ? "" : text, size);
    FUZZ_CHECK(units.size() <= size);
    bool replaced = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        replaced = replaced || units[i] == 0xFFFD;
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
            FUZZ_CHECK(i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF);
            ++i;
        } else {
            FUZZ_CHECK(!(units[i] >= 0xDC00 && units[i] <= 0xDFFF));
        }
    }
    // Well-formed UTF-16 (checked above), so the reference encoder writes back every unit.
    const std::string again = utf8ref::java_utf8(units);
    FUZZ_CHECK(jni_text::utf8_to_utf16(again.data(), again.size()) == units);
    if (!replaced) {
        FUZZ_CHECK(again == std::string(text == nullptr ? "" : text, size));
    }
    return 0;
}
