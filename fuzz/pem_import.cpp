// Fuzzes ImportEVP_PKEY with arbitrary bytes (no terminator): it either returns a key, whose forms
// are then taken, or null; it never reads past the bytes given and never asks for a pass phrase.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <openssl/evp.h>

#include "fuzz_util.h"
#include "sig/sig.h"

namespace {

// The error lines of failed imports would flood the fuzzer's output.
const bool kQuiet = (fuzzutil::silence_stdout(), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    EVP_PKEY* key = ImportEVP_PKEY(text.get(), static_cast<int>(size));
    if (key != nullptr) {
        const std::string pri = getPriStr(key);
        const std::string pub = getPubStr(key);
        char* hex = nullptr;
        int hex_len = 0;
        if (ExportToHexStr(key, &hex, &hex_len)) {
            if (pri == "error" || static_cast<size_t>(hex_len) != 2 * pri.size()) {
                std::abort();
            }
            std::free(hex);
        }
        // Only for Ed25519, whose public half is always derived from the private key: a damaged
        // RSA text can parse into inconsistent numbers whose signatures rightly fail to verify.
        std::string signature;
        if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519 &&
            (!sig(key, "fuzz", signature) || !verf(key, "fuzz", signature) || pub.size() != 44)) {
            std::abort();
        }
        free_pkey(key);
    }
    return 0;
}
