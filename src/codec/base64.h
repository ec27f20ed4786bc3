#pragma once

// Base64 with the standard alphabet and '=' padding (RFC 4648 section 4).
//
// Encoding is strict. The two decoders are lenient in different, fixed ways:
//  - Decode reads at most |length| characters and stops early at a NUL. Whitespace (tab, LF, CR,
//    space), characters outside the alphabet and bytes 0x80-0xFF are skipped; '=' does not end the
//    text, so symbols after padding go on being decoded. It fails only on a lone '=' (not followed
//    by another '=') after exactly one symbol of a group; it then returns an empty string.
//  - DecodeVec reads exactly |length| bytes (a NUL is just a byte outside the alphabet), skips what
//    Decode skips, treats a lone '=' as a character to skip, stops at the second of two consecutive
//    '=' and never fails.
// Bits of an incomplete last group are dropped. A NULL pointer or a length of 0 or less gives an
// empty result.

#include <string>
#include <vector>

class Base64 {
  public:
    Base64();
    ~Base64();

    // Encode returns the Base64 text of the |length| bytes at |data|, with padding, no line breaks.
    std::string Encode(const unsigned char* data, int length);
    // Decode returns the bytes decoded from at most |length| characters of |text| (rules above).
    std::string Decode(const char* text, int length);
    // EncodeVec returns the same text as Encode, as a byte vector.
    std::vector<unsigned char> EncodeVec(const unsigned char* data, int length);
    // DecodeVec returns the bytes decoded from exactly |length| bytes of |text| (rules above).
    std::vector<unsigned char> DecodeVec(const unsigned char* text, int length);

  private:
    std::string m_alphabet;
    std::vector<unsigned char> m_alphabet_vec;
};

// toBase64 returns the Encode text of the |length| bytes at |data| (or of all bytes of |data|) as a
// NUL-terminated malloc'ed buffer, released by the caller with free; NULL if the allocation fails
// (or, for the string form, if the string is longer than an int can count).
char* toBase64(const char* data, int length);
char* toBase64(const std::string& data);

// FromBase64 returns Decode of the |length| characters at |text| (or of all characters of |text|).
std::string FromBase64(const char* text, int length);
std::string FromBase64(const std::string& text);
