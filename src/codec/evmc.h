#pragma once

// EVM byte and address utilities: a hex codec that reports bad text with its own error category,
// and conversions between public keys, 20-byte addresses and their 40-digit hex text.
//
// The address here is the RIPEMD-160 of the SHA-256 of a public key (bu_Hash160), written as 40
// lowercase hex digits with no "0x" prefix and no checksum casing. It is not the EIP-55 address.
//
// Only the text-view parsers throw: from_hex(std::string_view) and the parser template throw
// hex_error with hex_errc::invalid_hex_digit (1) or hex_errc::incomplete_hex_byte_pair (2). The
// exception's text and the category's message are empty on purpose; tell the failures apart by
// the code's value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace evm_utils {

// evmc_address is a raw 20-byte address.
struct evmc_address {
    uint8_t bytes[20];
};

// address is a 20-byte address value; the default value is all zeros.
struct address : evmc_address {
    constexpr address() noexcept : evmc_address{} {}
    // Copies the 20 bytes of |init|.
    constexpr address(evmc_address init) noexcept : evmc_address{init} {}
};

// The two ways hex text can be malformed.
enum class hex_errc {
    invalid_hex_digit = 1,         // a character that is neither white space nor a hex digit
    incomplete_hex_byte_pair = 2,  // an odd number of hex digits
};

// NotUse is the error category of hex_errc: its name is "not" and its message is empty for every
// code.
class NotUse : public std::error_category {
  public:
    ~NotUse() override;
    const char* name() const noexcept override;
    std::string message(int ev) const override;
};

// hex_error is thrown by the hex parsers; code() holds a hex_errc value in hex_category().
class hex_error : public std::system_error {
  public:
    using std::system_error::system_error;
    ~hex_error() override;
};

// hex_category returns the one NotUse object, created on first use.
const std::error_category& hex_category() noexcept;

// make_error_code wraps |e| in hex_category(). It is local to each file that includes this header.
static inline std::error_code make_error_code(hex_errc e) noexcept {
    return {static_cast<int>(e), hex_category()};
}

// from_hex_digit returns the value 0-15 of a hex digit of either case; any other character throws
// hex_error with hex_errc::invalid_hex_digit. It is local to each file that includes this header.
static inline int from_hex_digit(char h) {
    if (h >= '0' && h <= '9') {
        return h - '0';
    }
    if (h >= 'a' && h <= 'f') {
        return h - 'a' + 10;
    }
    if (h >= 'A' && h <= 'F') {
        return h - 'A' + 10;
    }
    throw hex_error{make_error_code(hex_errc::invalid_hex_digit)};
}

// hex returns the two lowercase hex digits of |b|, high nibble first.
std::string hex(uint8_t b);

// hex returns |bs| as lowercase hex text, two digits per byte, no separator.
std::string hex(std::basic_string_view<unsigned char> bs);

// from_hex decodes |text| into bytes written through |result|, one at a time. A leading "0x"
// (lowercase x only) is skipped, and white space (space, \t, \n, \v, \f, \r) is skipped anywhere,
// even between the two digits of a byte. It throws hex_error with hex_errc::invalid_hex_digit at
// the first other non-digit and with hex_errc::incomplete_hex_byte_pair when a digit is left over
// at the end. Bytes written before a throw stay written.
template <typename OutputIt>
void from_hex(std::string_view text, OutputIt result) {
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        text.remove_prefix(2);
    }
    // The C locale's white-space set, spelled out so that a host that changes the locale cannot
    // change what parses.
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    int pending = -1;  // high nibble times 16 of the byte being read, or -1 for none
    for (char h : text) {
        if (is_space(h)) {
            continue;
        }
        const int v = from_hex_digit(h);
        if (pending < 0) {
            pending = v * 16;
        } else {
            *result++ = static_cast<unsigned char>(pending + v);
            pending = -1;
        }
    }
    if (pending >= 0) {
        throw hex_error{make_error_code(hex_errc::incomplete_hex_byte_pair)};
    }
}

// from_hex decodes |text| as the parser template above does and returns the bytes.
std::basic_string<unsigned char> from_hex(std::string_view text);

// from_hex returns the value of one hex digit without checking it: 'a'-'f' and 'A'-'F' give
// 10-15, and any other character gives its code minus that of '0' (so digits give 0-9 and other
// characters give values outside 0-15).
int from_hex(char c);

// byte returns from_hex(s[2i]) * 16 | from_hex(s[2i + 1]), unchecked. |s| must hold at least
// 2i + 2 characters.
int byte(const char* s, size_t i);

// from_hex<T>(const char*) reads a fixed-size value from hex text; only address is provided.
template <typename T>
T from_hex(const char* s);

// from_hex<address> returns the 20 bytes spelt by the first 40 characters of the NUL-terminated
// text |s|, byte k being the low 8 bits of byte(s, k). Nothing is checked and no "0x" is skipped.
// A text shorter than 40 characters is read only up to its NUL, as if padded on the right with
// '0' to 40 characters: the missing bytes are zero.
template <>
address from_hex<address>(const char* s);

// GetMd160 returns the 40 lowercase hex digits of bu_Hash160 (RIPEMD-160 of SHA-256) of |input|.
std::string GetMd160(std::string input);

// generateEvmAddr returns GetMd160 of the public key bytes |pub|: 40 lowercase hex digits.
std::string generateEvmAddr(const std::string& pub);

// stringToEvmAddr returns the 20 bytes spelt by the first 40 characters of |addr|, as
// from_hex<address> reads them (unchecked, no prefix skipped). A shorter string is read only as
// far as it goes, and the missing bytes are zero.
address stringToEvmAddr(const std::string& addr);

// pubStrToEvmAddr returns the 20 bytes of generateEvmAddr(pub), that is bu_Hash160 of |pub|.
address pubStrToEvmAddr(const std::string& pub);

// EvmAddrToString returns the 20 bytes of |addr| as 40 lowercase hex digits, no prefix.
std::string EvmAddrToString(const evmc_address& addr);

}  // namespace evm_utils
