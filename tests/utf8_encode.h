#pragma once

// Plain UTF-8 and modified UTF-8 encoders, shared by the unit tests, the JNI stand-in and the
// fuzzers as references that know nothing of the decoder under test (src/codec/utf16.h).

#include <cstddef>
#include <string>

namespace utf8ref {

// append_utf8 appends the UTF-8 form of the code point |cp| (at most U+10FFFF) to |out|.
inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// encode_utf8 returns the UTF-8 form of the code point |cp|.
inline std::string encode_utf8(char32_t cp) {
    std::string out;
    append_utf8(out, cp);
    return out;
}

// java_utf8 writes the UTF-16 units |s| as UTF-8 the way String.getBytes("UTF-8") does: a
// surrogate pair becomes one 4-byte character and an unpaired surrogate becomes '?'.
inline std::string java_utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            out.push_back('?');
            continue;
        }
        append_utf8(out, cp);
    }
    return out;
}

// modified_utf8 writes the UTF-16 units |s| the way the runtime's GetStringUTFChars does: U+0000
// as C0 80 and every other unit alone in one to three bytes, each half of a pair included.
inline std::string modified_utf8(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        if (u != 0 && u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

}  // namespace utf8ref
