#pragma once

// Conversions between Java values and the bytes, texts and key handles of the library.
//
// This file is the only place that touches the runtime's string, array and local-reference
// functions. Two rules hold for every helper here:
//  - after a JNI call that can raise a Java exception, the helper checks for one; if one is pending
//    it returns its failure value at once (std::nullopt, nullptr), and the native that called it
//    must return its own failure value straight away without further JNI calls. The pending
//    exception (an OutOfMemoryError, in practice) then reaches the Java caller;
//  - nothing here throws a C++ exception into the runtime except std::bad_alloc from the C++ heap,
//    which the natives catch at their edge.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <jni.h>

#include "codec/ownership.h"

// jstring2string returns the UTF-8 bytes of |s| (String.getBytes("UTF-8"): U+0000 becomes a zero
// byte, an unpaired surrogate becomes '?'), all of them, zero bytes included. A null |s| gives an
// empty string. When the runtime raises an exception on the way, the result is empty and the
// exception stays pending; callers that must tell the two apart use jni_tools::utf8_bytes.
std::string jstring2string(JNIEnv* env, jstring s);

// jbytearray2vector returns a copy of all bytes of |a|; a null |a| gives an empty vector.
std::vector<unsigned char> jbytearray2vector(JNIEnv* env, jbyteArray a);

namespace jni_tools {

// utf8_bytes returns the UTF-8 bytes of |s| as jstring2string does (an empty text for a null
// |s|), or std::nullopt when a Java exception is pending.
std::optional<std::string> utf8_bytes(JNIEnv* env, jstring s);

// secret_utf8_bytes is utf8_bytes for texts that carry key material (PEM text, hex keys): the
// copy lives in cleansed memory, and the temporary Java byte array that held the bytes is zeroed.
std::optional<sdk::SecureString> secret_utf8_bytes(JNIEnv* env, jstring s);

// modified_utf8 returns the runtime's modified UTF-8 form of |s| (GetStringUTFChars: U+0000 is
// C0 80, characters outside the Basic Multilingual Plane are two 3-byte surrogates). It returns
// std::nullopt for a null |s| and when the runtime gives no characters (an exception is then
// pending; check with env->ExceptionCheck() if it matters).
std::optional<sdk::SecureString> modified_utf8(JNIEnv* env, jstring s);

// byte_array returns a copy of the bytes of |a| (GetByteArrayRegion), or std::nullopt for a null
// |a| and when an exception is pending.
std::optional<std::vector<unsigned char>> byte_array(JNIEnv* env, jbyteArray a);

// secret_byte_array is byte_array for seeds: the copy lives in memory cleansed on release.
std::optional<sdk::SecureString> secret_byte_array(JNIEnv* env, jbyteArray a);

// new_string makes a Java string from UTF-8 bytes, up to the first zero byte of the |len| bytes at
// |data| (or all of them when there is none). Bytes that are valid modified UTF-8 (C0 80 and
// 3-byte surrogates included) give what NewStringUTF gives; 4-byte characters outside the Basic
// Multilingual Plane become surrogate pairs, and ill-formed bytes U+FFFD (codec/utf16.h). Returns
// nullptr when the runtime raises an exception.
jstring new_string(JNIEnv* env, const char* data, std::size_t len);
jstring new_string(JNIEnv* env, const std::string& text);
// The same for a NUL-terminated text; a null |text| gives the empty Java string.
jstring new_string(JNIEnv* env, const char* text);

// new_byte_array makes a Java byte array holding the |len| bytes at |data|; nullptr when the
// runtime raises an exception.
jbyteArray new_byte_array(JNIEnv* env, const unsigned char* data, std::size_t len);

// A key handle crosses the boundary as the bits of the EVP_PKEY pointer in a jlong; 0 is the null
// handle. These two casts are the only places where the conversion happens.
void* key_from_handle(jlong handle);
jlong handle_from_key(void* key);

}  // namespace jni_tools
