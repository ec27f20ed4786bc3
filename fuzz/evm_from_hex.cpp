// Feeds arbitrary text to the evm_utils hex parser and address readers.
//
// Every input either decodes or throws hex_error with code 1 or 2 in hex_category(); any other
// exception escapes and aborts the run. A decoded result must match an independent decoder and
// survive hex() and from_hex() again. The address readers must never read past the text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "codec/evmc.h"

namespace {

// reference_decode is a plain reading of the parser's rules: skip a leading "0x", drop C white
// space, and decode pairs of digits. It returns 1 or 2 as the parser's code, or 0 on success.
int reference_decode(std::string_view text, std::string* out) {
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        text.remove_prefix(2);
    }
    std::string digits;
    for (char c : text) {
        if (std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0') {
            continue;
        }
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) {
            return 1;
        }
        digits.push_back(c);
    }
    if (digits.size() % 2 != 0) {
        return 2;
    }
    out->clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        out->push_back(static_cast<char>(evm_utils::byte(digits.data(), i / 2)));
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string want;
    const int want_code = reference_decode(text, &want);
    int code = 0;
    std::basic_string<unsigned char> got;
    try {
        got = evm_utils::from_hex(std::string_view(text));
    } catch (const evm_utils::hex_error& e) {
        if (&e.code().category() != &evm_utils::hex_category()) {
            std::abort();
        }
        code = e.code().value();
        if (code != 1 && code != 2) {
            std::abort();
        }
    }
    if (code != want_code) {
        std::abort();
    }
    if (code == 0) {
        if (std::string(got.begin(), got.end()) != want) {
            std::abort();
        }
        const std::string again = evm_utils::hex(got);
        if (evm_utils::from_hex(std::string_view(again)) != got) {
            std::abort();
        }
    }

    // The address readers take unchecked text; they only must stay inside it. The C-string copy
    // is an exact-size heap block so that AddressSanitizer sees any over-read.
    const size_t c_len = strnlen(text.c_str(), text.size());
    std::unique_ptr<char[]> c_text(new char[c_len + 1]);
    std::memcpy(c_text.get(), text.data(), c_len);
    c_text[c_len] = '\0';
    const evm_utils::address a = evm_utils::from_hex<evm_utils::address>(c_text.get());
    std::string exact(text);
    exact.shrink_to_fit();
    const evm_utils::address b = evm_utils::stringToEvmAddr(exact);
    if (c_len == text.size() && std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) != 0) {
        std::abort();
    }
    if (evm_utils::EvmAddrToString(a).size() != 40) {
        std::abort();
    }
    return 0;
}
