#pragma once

// The hex text converters of the Java natives hexStringToByteArray and byteArrayToHexString.
// They are exported by the JNI library under their plain names, and need nothing of the JDK, so
// the benchmarks and fuzzers compile them too.

#include <cstddef>
#include <string>

extern "C" {

// hexStringToChar decodes |hex| two characters at a time into a new[] array of hex.size() / 2 + 1
// bytes: one byte per pair and a NUL; the caller releases it with delete[]. An odd last character
// is ignored. Each pair gives the low byte of the int that a string stream extracts from it in
// hexadecimal (classic locale): leading white space is skipped, a sign is taken ('-' negates),
// reading stops at the first character that is not a hex digit, and a pair without a digit gives 0.
char* hexStringToChar(const std::string& hex);

// charToHexString returns the |count| bytes at |bytes| as lowercase hex, two digits per byte.
// Its exported name is plain although it returns a C++ string: callers are C++ code that knows
// the name by its declaration here, so clang's warning about the C linkage is silenced for it.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
std::string charToHexString(const unsigned char* bytes, std::size_t count);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // extern "C"
