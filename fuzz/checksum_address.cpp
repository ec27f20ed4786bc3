// Arbitrary text through the EIP-55 checksum. The result is "0x" and the text (without one leading
// "0x") lowercased except for letters the hash selects, only within the hash's 64 digits; applying
// the checksum to its own result changes nothing.

#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "sig/sigTx.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string body =
        (size >= 2 && input[0] == '0' && input[1] == 'x') ? input.substr(2) : input;
    const std::string out = ToChecksumAddress(input);
    FUZZ_CHECK(out.size() == body.size() + 2 && out.compare(0, 2, "0x") == 0);
    for (size_t i = 0; i < body.size(); ++i) {
        const char want = lower(body[i]);
        const char got = out[2 + i];
        if (got != want) {
            // Only letters a-f inside the hash's 64 digits may be raised.
            FUZZ_CHECK(i < 64 && want >= 'a' && want <= 'f' && got == want - 'a' + 'A');
        }
    }
    FUZZ_CHECK(ToChecksumAddress(out) == out);
    return 0;
}
