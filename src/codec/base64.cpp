#include "codec/base64.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "codec/ownership.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kWhitespace = 0xFF;
constexpr unsigned char kNotInAlphabet = 0xFE;

// Value of one character; kWhitespace / kNotInAlphabet for the characters both decoders skip.
constexpr unsigned char symbol_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c - 'A');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 26);
    }
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned char>(c - '0' + 52);
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
        return kWhitespace;
    }
    return kNotInAlphabet;
}

// Symbol values of the first N byte values.
template <int N>
struct ByteTable {
    unsigned char v[N];
    constexpr ByteTable() : v() {
        for (int c = 0; c < N; ++c) {
            v[c] = symbol_value(static_cast<unsigned char>(c));
        }
    }
};

// The accumulator steps shared by both decoders: |n| counts the symbols taken so far.
struct GroupDecoder {
    int n = 0;
    unsigned char acc = 0;

    template <typename Out>
    void take(unsigned char value, Out& out) {
        switch (n % 4) {
            case 0:
                acc = static_cast<unsigned char>(value << 2);
                break;
            case 1:
                out.push_back(static_cast<typename Out::value_type>(acc | (value >> 4)));
                acc = static_cast<unsigned char>((value << 4) & 0xFF);
                break;
            case 2:
                out.push_back(static_cast<typename Out::value_type>(acc | (value >> 2)));
                acc = static_cast<unsigned char>((value << 6) & 0xFF);
                break;
            default:
                out.push_back(static_cast<typename Out::value_type>(acc | value));
                break;
        }
        ++n;
    }
};

// At most this many bytes come out of |chars| characters: three for every four symbols, and at
// most two for the symbols of an incomplete last group. The decoders reserve it before they start,
// so that their output never grows: each reallocation would hand the shorter copy of the
// plaintext (a key, PEM text) back to the heap without wiping it.
constexpr std::size_t max_decoded_size(std::size_t chars) { return chars / 4 * 3 + 2; }

template <typename Out>
void encode_into(const char* alphabet, const unsigned char* data, int length, Out& out) {
    if (data == nullptr || length <= 0) {
        return;
    }
    const std::size_t len = static_cast<std::size_t>(length);
    out.reserve((len + 2) / 3 * 4);
    std::size_t i = 0;
    for (; len - i > 2; i += 3) {
        const unsigned b0 = data[i];
        const unsigned b1 = data[i + 1];
        const unsigned b2 = data[i + 2];
        out.push_back(alphabet[b0 >> 2]);
        out.push_back(alphabet[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        out.push_back(alphabet[((b1 << 2) & 0x3F) | (b2 >> 6)]);
        out.push_back(alphabet[b2 & 0x3F]);
    }
    if (len - i == 1) {
        const unsigned b0 = data[i];
        out.push_back(alphabet[b0 >> 2]);
        out.push_back(alphabet[(b0 << 4) & 0x30]);
        out.push_back('=');
        out.push_back('=');
    } else if (len - i == 2) {
        const unsigned b0 = data[i];
        const unsigned b1 = data[i + 1];
        out.push_back(alphabet[b0 >> 2]);
        out.push_back(alphabet[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        out.push_back(alphabet[(b1 << 2) & 0x3C]);
        out.push_back('=');
    }
}

}  // namespace

Base64::Base64() : m_alphabet(kAlphabet), m_alphabet_vec(m_alphabet.begin(), m_alphabet.end()) {}

Base64::~Base64() = default;

std::string Base64::Encode(const unsigned char* data, int length) {
    std::string out;
    encode_into(m_alphabet.c_str(), data, length, out);
    return out;
}

std::vector<unsigned char> Base64::EncodeVec(const unsigned char* data, int length) {
    std::vector<unsigned char> out;
    encode_into(reinterpret_cast<const char*>(m_alphabet_vec.data()), data, length, out);
    return out;
}

std::string Base64::Decode(const char* text, int length) {
    static constexpr ByteTable<256> table;
    std::string out;
    if (text == nullptr || length <= 0) {
        return out;
    }
    // The loop below reads the same characters: up to |length|, or to a NUL before that.
    out.reserve(max_decoded_size(strnlen(text, static_cast<std::size_t>(length))));
    GroupDecoder group;
    int budget = length;
    std::size_t pos = 0;
    // The budget is tested before each read, and also before looking past an '=': once it is used
    // up the text has ended, even if the caller's buffer has no terminator.
    while (budget > 0 && text[pos] != '\0') {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        ++pos;
        --budget;
        if (c == '=') {
            if (budget > 0 && text[pos] == '=') {
                continue;
            }
            if (group.n % 4 == 1) {
                // A lone '=' after a single symbol of a group: malformed; hand back nothing of it,
                // and wipe the partial output, which may be key material.
                sdk::wipe(&out[0], out.size());
                return std::string();
            }
            continue;
        }
        const unsigned char value = table.v[c];
        if (value == kWhitespace || value == kNotInAlphabet) {
            continue;
        }
        group.take(value, out);
    }
    return out;
}

std::vector<unsigned char> Base64::DecodeVec(const unsigned char* text, int length) {
    // Only the ASCII half is tabulated; bytes 0x80-0xFF are outside the alphabet.
    static constexpr ByteTable<128> DecodeTable;

    std::vector<unsigned char> out;
    if (text == nullptr || length <= 0) {
        return out;
    }
    out.reserve(max_decoded_size(static_cast<std::size_t>(length)));
    GroupDecoder group;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c == '=') {
            if (i > 0 && text[i - 1] == '=') {
                break;
            }
            continue;
        }
        const unsigned char value = c < 128 ? DecodeTable.v[c] : kNotInAlphabet;
        if (value == kWhitespace || value == kNotInAlphabet) {
            continue;
        }
        group.take(value, out);
    }
    return out;
}

char* toBase64(const char* data, int length) {
    Base64 b64;
    const std::string text = b64.Encode(reinterpret_cast<const unsigned char*>(data), length);
    return sdk::copy_to_malloc(text, 1);
}

char* toBase64(const std::string& data) {
    // Lengths travel as int; a string too long for one cannot be encoded here.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return toBase64(data.data(), static_cast<int>(data.size()));
}

std::string FromBase64(const char* text, int length) {
    Base64 b64;
    return b64.Decode(text, length);
}

std::string FromBase64(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::string();
    }
    return FromBase64(text.c_str(), static_cast<int>(text.size()));
}
