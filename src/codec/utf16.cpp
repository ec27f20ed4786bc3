#include "codec/utf16.h"

namespace utf16 {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Appends |cp| as UTF-16; values below U+10000 (surrogates of 3-byte forms included) are one unit.
void append_code_point(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

std::u16string from_utf8(const char* data, std::size_t len) {
    std::u16string out;
    out.reserve(len);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < len) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The number of continuation bytes and the range allowed for the first of them (Table 3-7
        // of the Unicode standard, "Well-Formed UTF-8 Byte Sequences"); the narrowed ranges after
        // E0, F0 and F4 exclude overlong forms and values above U+10FFFF.
        int need = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            cp = lead & 0x1F;
        } else if (lead == 0xC0) {
            // C0 80 is modified UTF-8's U+0000; every other sequence after C0 stays overlong.
            need = 1;
            high = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            cp = lead & 0x0F;
            // After ED the full continuation range is read: ED A0..BF xx is a surrogate code
            // unit, written alone as modified UTF-8 writes each half of a pair.
            if (lead == 0xE0) {
                low = 0xA0;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            // A continuation byte without a lead, or a byte that never occurs in UTF-8.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int k = 0; k < need; ++k) {
            if (i >= len || bytes[i] < low || bytes[i] > high) {
                // The bytes read so far form one maximal subpart; the byte that broke the sequence
                // is read again as the start of what follows.
                complete = false;
                break;
            }
            cp = (cp << 6) | (bytes[i] & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++i;
        }
        if (complete) {
            append_code_point(out, cp);
        } else {
            out.push_back(kReplacement);
        }
    }
    return out;
}

}  // namespace utf16
