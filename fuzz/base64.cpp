// Fuzzes both Base64 decoders on text with no terminator (each must stop at the length it is
// given), and checks that encoded bytes decode back with either decoder.

#include "codec/base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    const int len = static_cast<int>(size);
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(text.get(), data, size);
    }
    Base64 b64;
    const std::string decoded = b64.Decode(text.get(), len);
    const std::vector<unsigned char> decoded_vec =
        b64.DecodeVec(reinterpret_cast<const unsigned char*>(text.get()), len);
    // At most three bytes come out of every four characters read.
    if (decoded.size() > size / 4 * 3 + 2 || decoded_vec.size() > size / 4 * 3 + 2) {
        std::abort();
    }
    if (FromBase64(text.get(), len) != decoded) {
        std::abort();
    }

    const std::string encoded = b64.Encode(data, len);
    const std::vector<unsigned char> encoded_vec = b64.EncodeVec(data, len);
    if (std::string(encoded_vec.begin(), encoded_vec.end()) != encoded ||
        encoded.size() != (size + 2) / 3 * 4) {
        std::abort();
    }
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto* enc = reinterpret_cast<const unsigned char*>(encoded.data());
    const std::vector<unsigned char> back_vec =
        b64.DecodeVec(enc, static_cast<int>(encoded.size()));
    if (b64.Decode(encoded.data(), static_cast<int>(encoded.size())) != raw ||
        std::string(back_vec.begin(), back_vec.end()) != raw) {
        std::abort();
    }
    char* c_text = toBase64(raw);
    if (c_text == nullptr || encoded != c_text) {
        std::abort();
    }
    std::free(c_text);
    return 0;
}
