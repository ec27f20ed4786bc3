#include "codec/evmc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "codec/util2.h"

namespace evm_utils {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kAddressSize = sizeof(evmc_address::bytes);
constexpr size_t kAddressHexSize = 2 * kAddressSize;

// address_from_text reads an address from the first |len| characters at |s| (|len| at most 40).
// Characters past |len| are taken as '0', so a short text leaves its missing bytes zero and
// nothing beyond the text is read.
address address_from_text(const char* s, size_t len) {
    address out;
    for (size_t k = 0; k < kAddressSize; ++k) {
        const size_t hi = 2 * k;
        if (hi + 1 < len) {
            out.bytes[k] = static_cast<uint8_t>(byte(s, k));
        } else if (hi < len) {
            out.bytes[k] = static_cast<uint8_t>(from_hex(s[hi]) * 16);
        }
    }
    return out;
}

}  // namespace

NotUse::~NotUse() = default;

const char* NotUse::name() const noexcept { return "not"; }

std::string NotUse::message(int /*ev*/) const { return std::string(); }

hex_error::~hex_error() = default;

const std::error_category& hex_category() noexcept {
    static const NotUse category;
    return category;
}

std::string hex(uint8_t b) {
    std::string out(2, '0');
    out[0] = kHexDigits[b >> 4];
    out[1] = kHexDigits[b & 0x0f];
    return out;
}

std::string hex(std::basic_string_view<unsigned char> bs) {
    std::string out;
    out.reserve(2 * bs.size());
    for (unsigned char b : bs) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0x0f]);
    }
    return out;
}

std::basic_string<unsigned char> from_hex(std::string_view text) {
    std::basic_string<unsigned char> out;
    out.reserve(text.size() / 2);
    from_hex(text, std::back_inserter(out));
    return out;
}

int from_hex(char c) {
    if (c >= 'a' && c <= 'f') {
        return c - ('a' - 10);
    }
    if (c >= 'A' && c <= 'F') {
        return c - ('A' - 10);
    }
    return c - '0';
}

int byte(const char* s, size_t i) { return (from_hex(s[2 * i]) * 16) | from_hex(s[2 * i + 1]); }

template <>
address from_hex<address>(const char* s) {
    return address_from_text(s, strnlen(s, kAddressHexSize));
}

std::string GetMd160(std::string input) {
    unsigned char md[kAddressSize];
    bu_Hash160(md, input.data(), input.size());
    return hex(std::basic_string_view<unsigned char>(md, sizeof(md)));
}

std::string generateEvmAddr(const std::string& pub) { return GetMd160(pub); }

address stringToEvmAddr(const std::string& addr) {
    // The string's own length bounds the read, so a NUL inside it is read like any other
    // character rather than ending the text early.
    return address_from_text(addr.data(), std::min(addr.size(), kAddressHexSize));
}

address pubStrToEvmAddr(const std::string& pub) {
    const std::string text = generateEvmAddr(pub);
    return from_hex<address>(text.c_str());
}

std::string EvmAddrToString(const evmc_address& addr) {
    return hex(std::basic_string_view<unsigned char>(addr.bytes, sizeof(addr.bytes)));
}

}  // namespace evm_utils
