#pragma once

// Conversion of the bytes of a C text to the UTF-16 code units of a Java string.
//
// The runtime's NewStringUTF reads modified UTF-8: U+0000 is C0 80 and every UTF-16 code unit,
// each half of a surrogate pair included, is written alone in at most three bytes. It cannot read
// the 4-byte sequences that standard UTF-8 writes for characters outside the Basic Multilingual
// Plane, nor ill-formed bytes: it turns them into unrelated characters or loses the text after
// them. The JNI glue therefore builds Java strings from the UTF-16 units computed here, which read
// every sequence valid in modified UTF-8 as the runtime does and everything else as standard UTF-8.

#include <cstddef>
#include <string>

namespace utf16 {

// from_utf8 decodes the |len| bytes at |data| into UTF-16 code units, sequence by sequence:
//  - a sequence that modified UTF-8 allows gives what NewStringUTF makes of it: C0 80 is U+0000,
//    and a 3-byte encoded surrogate (ED A0..BF 80..BF) is that code unit, so a pair written as two
//    such sequences is the pair and a single one is a lone surrogate;
//  - a 4-byte UTF-8 character (U+10000..U+10FFFF) gives its surrogate pair, as
//    new String(bytes, StandardCharsets.UTF_8) does;
//  - bytes that are neither become U+FFFD, one for each maximal ill-formed subpart (the practice
//    of the Unicode standard, chapter 3, "U+FFFD Substitution of Maximal Subparts"): a stray
//    continuation byte, a sequence cut short (ED A0 alone is one), an overlong form other than
//    C0 80, a value above U+10FFFF and the bytes C1, F5..FF.
// For standard UTF-8 without those two modified forms the result is therefore Java's own
// decoding. A zero byte is decoded like any other character; callers that want C-text semantics
// cut the input first. The result never holds more units than the input has bytes.
std::u16string from_utf8(const char* data, std::size_t len);

}  // namespace utf16
