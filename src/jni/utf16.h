#pragma once

// Conversion of UTF-8 bytes to the UTF-16 code units of a Java string.
//
// The runtime's NewStringUTF reads modified UTF-8: a 4-byte UTF-8 character (anything outside the
// Basic Multilingual Plane) is not read as one character, and the text after it can be lost. The
// JNI glue therefore builds Java strings from the UTF-16 units computed here.

#include <cstddef>
#include <string>

namespace jni_text {

// utf8_to_utf16 decodes the |len| bytes at |data| as UTF-8 into UTF-16 code units. Characters
// above U+FFFF become surrogate pairs. Bytes that are not UTF-8 become U+FFFD, one for each maximal
// ill-formed subpart (the practice of the Unicode standard, chapter 3, "U+FFFD Substitution of
// Maximal Subparts"): a stray continuation byte, a sequence cut short, an overlong form, a value
// above U+10FFFF and the bytes C0, C1, F5..FF. An encoded surrogate (ED A0..BF xx) counts as one
// unit, or as one cut-short unit when incomplete. The result is therefore the same as Java's own
// decoding, new String(bytes, StandardCharsets.UTF_8), so a Java caller sees what Java itself
// would make of the bytes. A zero byte is decoded like any other character; callers that want
// C-text semantics cut the input first. For well-formed UTF-8 of characters in the Basic
// Multilingual Plane the result is also what the runtime's modified-UTF-8 reading gives.
std::u16string utf8_to_utf16(const char* data, std::size_t len);

}  // namespace jni_text
