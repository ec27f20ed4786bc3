/*
 * JNI natives for the Java class com_example_jni_sig, plus one private-key check, each a thin
 * bridge between Java values and the key, signature, seed, mnemonic, hex and Base64 functions of
 * the library and its companion. Java strings and arrays come in through jni_tools (plain, secret
 * or modified-UTF-8 readers), and results go back through new_string and new_byte_array. Keys
 * cross the boundary only as jlong handles, made by handle_from_key and turned back by
 * key_from_handle. Buffers that the library allocates are held by sdk::Malloced, and buffers that
 * carry secret material are also cleared by sdk::WipeOnExit before the function returns.
 */
#include "jni/com_example_jni_sig.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "codec/Sutil.h"
#include "codec/base64.h"
#include "codec/ownership.h"
#include "jni/hex_text.h"
#include "jni/jni_tools.h"
#include "kel_sdk.h"
#include "sig/sig.h"
#include "sig/sigTx.h"

// Every native converts its arguments, makes one call into the library (or the companion
// library) and converts the result back. Two rules hold throughout:
//  - when a JNI call leaves a Java exception pending, the native returns at once (null, 0 or false;
//    the runtime ignores the value and raises the exception in the caller);
//  - no C++ exception leaves a native: each body runs inside guarded(), which turns one into the
//    native's failure value.

using jni_tools::handle_from_key;
using jni_tools::key_from_handle;
using jni_tools::new_byte_array;
using jni_tools::new_string;

namespace {

// R is named at each call, so the lambda's result and |failure| share the native's return type;
// every caller passes the same value the body returns on its own refusals, so a caught throw and a
// refused argument look the same to Java.
template <typename R, typename Body>
R guarded(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The form for natives with no result: a thrown exception is dropped and the native simply
// returns.
template <typename Body>
void guarded_void(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

// Wraps Base64::Encode, which takes unsigned bytes and an int length, so callers can pass any byte
// buffer with a size_t length.
std::string base64_encode(const void* data, std::size_t len) {
    Base64 b64;
    return b64.Encode(static_cast<const unsigned char*>(data), static_cast<int>(len));
}

// The text "NULL" is the failure answer of the signing and key-creation natives, kept apart from a
// Java null, which here means a JNI call left an exception pending.
jstring null_text(JNIEnv* env) { return new_string(env, "NULL"); }

// Signs |msg| with |sign|, which has the calling form of sig_ and of the companion's Sign (a
// malloc'ed signature and its length out), and returns the signature as Base64 text, or
// std::nullopt when signing fails.
template <typename Signer>
std::optional<std::string> base64_signature(Signer sign, void* key, const std::string& msg) {
    unsigned char* signature = nullptr;
    int siglen = 0;
    if (!sign(key, msg.data(), static_cast<int>(msg.size()), &signature, &siglen)) {
        return std::nullopt;
    }
    // |owned| is built before encoding, so the malloc'ed signature is freed even if base64_encode
    // throws; on the failure path above, nothing is taken over.
    const sdk::Malloced<unsigned char> owned(signature);
    return base64_encode(signature, static_cast<std::size_t>(siglen));
}

}  // namespace

// ==== keys, signatures, transactions, Base64 ====

JNIEXPORT jlong JNICALL Java_com_example_jni_sig_importPkey(JNIEnv* env, jclass,
                                                            jstring pemBase64) {
    return guarded<jlong>(0, [&]() -> jlong {
        // The Base64 PEM text is read with the secret reader; a failed read gives the null handle
        // 0.
        auto text = jni_tools::secret_utf8_bytes(env, pemBase64);
        if (!text) {
            return 0;
        }
        Base64 b64;
        std::string pem = b64.Decode(text->data(), static_cast<int>(text->size()));
        // Clears the decoded PEM when the lambda exits, also when ImportEVP_PKEY throws.
        const sdk::WipeOnExit wipe_pem(pem);
        return handle_from_key(ImportEVP_PKEY(pem.data(), static_cast<int>(pem.size())));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_newPkey(JNIEnv* env, jclass) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        char* pem = nullptr;
        int len = 0;
        // ExportEVP_PKEY makes a new key and hands back its PEM, malloc'ed, with its length.
        if (!ExportEVP_PKEY(&pem, &len)) {
            ERRORLOG("ExportEVP_PKEY error");
            return null_text(env);
        }
        const sdk::Malloced<char> owned(pem);
        // Declared after |owned|, so it is destroyed first: the PEM is wiped and then freed.
        // Swapping the two lines would wipe memory that has already been freed.
        const sdk::WipeOnExit wipe_pem(pem, static_cast<std::size_t>(len));
        std::string text = base64_encode(pem, static_cast<std::size_t>(len));
        // The Base64 copy holds the same secret, so it is cleared too once the Java string has
        // been made from it.
        const sdk::WipeOnExit wipe_text(text);
        return new_string(env, text);
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_sigmessage(JNIEnv* env, jclass, jlong key,
                                                              jstring msg) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto bytes = jni_tools::utf8_bytes(env, msg);
        if (!bytes) {
            return nullptr;
        }
        // Signs the message's UTF-8 bytes with sig_; a failure is logged and answered with "NULL".
        const auto text = base64_signature(sig_, key_from_handle(key), *bytes);
        if (!text) {
            ERRORLOG("sig_");
            return null_text(env);
        }
        return new_string(env, *text);
    });
}

JNIEXPORT jboolean JNICALL Java_com_example_jni_sig_vefmessage(JNIEnv* env, jclass, jlong key,
                                                               jstring msg, jstring sigBase64) {
    return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
        // The signature text is read before the message; a failure on either answers false.
        auto sig_text = jni_tools::utf8_bytes(env, sigBase64);
        if (!sig_text) {
            return JNI_FALSE;
        }
        auto bytes = jni_tools::utf8_bytes(env, msg);
        if (!bytes) {
            return JNI_FALSE;
        }
        Base64 b64;
        const std::string signature =
            b64.Decode(sig_text->data(), static_cast<int>(sig_text->size()));
        // Verifies the raw message bytes against the decoded signature bytes; only verf_'s true
        // gives JNI_TRUE.
        const bool ok = verf_(key_from_handle(key), bytes->data(), static_cast<int>(bytes->size()),
                              signature.data(), static_cast<int>(signature.size()));
        return ok ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_sigTx(JNIEnv* env, jclass, jlong key,
                                                         jstring txJson) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto json = jni_tools::utf8_bytes(env, txJson);
        if (!json) {
            return nullptr;
        }
        // txJsonSign's result string goes back unchanged, with no separate failure value.
        return new_string(env, txJsonSign(*json, key_from_handle(key)));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_GetPubStr(JNIEnv* env, jclass, jlong key) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        const std::string der = getPubStr(key_from_handle(key));
        // getPubStr's bytes are sent to Java as Base64 text.
        return new_string(env, base64_encode(der.data(), der.size()));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_ExportPriHexStr(JNIEnv* env, jclass, jlong key) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        char* hex = nullptr;
        int len = 0;
        if (!ExportToHexStr(key_from_handle(key), &hex, &len)) {
            ERRORLOG("ExportToHexStr fail");
            // Unlike newPkey, a failed export here answers an empty string, not "NULL".
            return new_string(env, "");
        }
        const sdk::Malloced<char> owned(hex);
        // Wipes len + 1 bytes, so the byte after the len hex digits is cleared as well.
        const sdk::WipeOnExit wipe(hex, static_cast<std::size_t>(len) + 1);
        return new_string(env, hex);
    });
}

JNIEXPORT jlong JNICALL Java_com_example_jni_sig_ImportPriHexStr(JNIEnv* env, jclass, jstring hex) {
    return guarded<jlong>(0, [&]() -> jlong {
        auto text = jni_tools::secret_utf8_bytes(env, hex);
        if (!text) {
            return 0;
        }
        // The hex text goes to ImportFromHexStr as a C string, and the key it makes is returned as
        // a handle.
        return handle_from_key(ImportFromHexStr(text->c_str()));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_Base64Encode(JNIEnv* env, jclass, jstring text) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto bytes = jni_tools::utf8_bytes(env, text);
        if (!bytes) {
            return nullptr;
        }
        // Encodes the UTF-8 bytes of the Java string, not its UTF-16 units.
        return new_string(env, base64_encode(bytes->data(), bytes->size()));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_Base64Decode(JNIEnv* env, jclass, jstring text) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto bytes = jni_tools::utf8_bytes(env, text);
        if (!bytes) {
            return nullptr;
        }
        Base64 b64;
        // The Java string ends at the first zero byte of the decoded bytes.
        return new_string(env, b64.Decode(bytes->data(), static_cast<int>(bytes->size())));
    });
}

// ==== seeds and phrases ====

JNIEXPORT jbyteArray JNICALL Java_com_example_jni_sig_newSeed(JNIEnv* env, jclass) {
    return guarded<jbyteArray>(nullptr, [&]() -> jbyteArray {
        unsigned char* seed = nullptr;
        int len = 0;
        // A failed seed export answers a Java null, not a text, since the result is a byte array.
        if (!ExportSeed(&seed, &len)) {
            ERRORLOG("ExportSeed fail");
            return nullptr;
        }
        const sdk::Malloced<unsigned char> owned(seed);
        // Wipe then free, in the same destruction order as in newPkey.
        const sdk::WipeOnExit wipe(seed, static_cast<std::size_t>(len));
        return new_byte_array(env, seed, static_cast<std::size_t>(len));
    });
}

JNIEXPORT jlong JNICALL Java_com_example_jni_sig_importSeed(JNIEnv* env, jclass, jbyteArray seed) {
    return guarded<jlong>(0, [&]() -> jlong {
        auto bytes = jni_tools::secret_byte_array(env, seed);
        // A seed has PrimeSeedNum bytes; a shorter array (or none) makes no key.
        if (!bytes || bytes->size() < static_cast<std::size_t>(PrimeSeedNum)) {
            return 0;
        }
        // The whole array length is passed, even when it is longer than PrimeSeedNum.
        return handle_from_key(GetPkeyBySeed(reinterpret_cast<const unsigned char*>(bytes->data()),
                                             static_cast<int>(bytes->size())));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_ExportMnemoic(JNIEnv* env, jclass,
                                                                 jbyteArray seed) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto bytes = jni_tools::secret_byte_array(env, seed);
        // Only a failed read with a pending exception returns null at once. A null array with no
        // exception falls through to the logged failure and the empty string below.
        if (!bytes && env->ExceptionCheck()) {
            return nullptr;
        }
        char* words = nullptr;
        int len = 0;
        // ExportMnemonic reads PrimeSeedNum bytes; a shorter array (or none) is refused here.
        if (!bytes || bytes->size() < static_cast<std::size_t>(PrimeSeedNum) ||
            !ExportMnemonic(reinterpret_cast<const unsigned char*>(bytes->data()), &words, &len)) {
            ERRORLOG("ExportMnemonic fail");
            return new_string(env, "");
        }
        const sdk::Malloced<char> owned(words);
        // Clears the whole buffer of len bytes, not just the phrase.
        const sdk::WipeOnExit wipe(words, static_cast<std::size_t>(len));
        // len is the buffer's size (1024), not the phrase's length: the phrase ends at its NUL.
        return new_string(env, words);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_example_jni_sig_ImportMnemoic(JNIEnv* env, jclass,
                                                                    jstring words) {
    return guarded<jbyteArray>(nullptr, [&]() -> jbyteArray {
        // The phrase is read as JNI modified UTF-8 and passed on as a C string.
        auto phrase = jni_tools::modified_utf8(env, words);
        if (!phrase) {
            return nullptr;
        }
        // A refused phrase gives a null seed, which Java sees as a null array; a good one is
        // PrimeSeedNum malloc'ed bytes.
        unsigned char* seed = ImportFromMnemonic(phrase->c_str());
        if (seed == nullptr) {
            return nullptr;
        }
        const sdk::Malloced<unsigned char> owned(seed);
        const sdk::WipeOnExit wipe(seed, static_cast<std::size_t>(PrimeSeedNum));
        return new_byte_array(env, seed, static_cast<std::size_t>(PrimeSeedNum));
    });
}

// ==== hex conversion of byte arrays ====

JNIEXPORT jbyteArray JNICALL Java_com_example_jni_sig_hexStringToByteArray(JNIEnv* env, jclass,
                                                                           jstring hex) {
    return guarded<jbyteArray>(nullptr, [&]() -> jbyteArray {
        auto text = jni_tools::modified_utf8(env, hex);
        if (!text) {
            return nullptr;
        }
        // Copies the text only up to its first NUL, so the digit count below matches what
        // hexStringToChar reads.
        const std::string digits(text->c_str());
        // The decoded bytes are released with delete[]. The output length is the digit count
        // halved, so "abc" (3 digits) gives 1 byte.
        const std::unique_ptr<char[]> decoded(hexStringToChar(digits));
        return new_byte_array(env, reinterpret_cast<const unsigned char*>(decoded.get()),
                              digits.size() / 2);
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_byteArrayToHexString(JNIEnv* env, jclass,
                                                                        jbyteArray bytes) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        // A null array is answered before anything asks it for its length.
        auto data = jni_tools::byte_array(env, bytes);
        if (!data) {
            return nullptr;
        }
        // convertUint8ToChar makes a malloc'ed copy of the array's bytes; a null copy answers a
        // Java null.
        const sdk::Malloced<char> copy(convertUint8ToChar(data->data(), data->size()));
        if (copy == nullptr) {
            return nullptr;
        }
        return new_string(
            env, charToHexString(reinterpret_cast<const unsigned char*>(copy.get()), data->size()));
    });
}

// ==== private key check ====

JNIEXPORT jint JNICALL Java_com_example_jni_private_key_check(JNIEnv* env, jclass, jstring priHex,
                                                              jstring base58Addr) {
    // -2 answers every failure here: a failed read of either string or a thrown exception. Any
    // other value is isPrivateKeySame's own result.
    return guarded<jint>(-2, [&]() -> jint {
        auto key = jni_tools::secret_utf8_bytes(env, priHex);
        if (!key) {
            return -2;
        }
        auto addr = jni_tools::utf8_bytes(env, base58Addr);
        if (!addr) {
            return -2;
        }
        // The key's length is counted with strlen, so it ends at the first NUL in the key text.
        const char* key_text = key->c_str();
        return isPrivateKeySame(key_text, std::strlen(key_text), addr->c_str());
    });
}

// ==== natives served by the companion library ====

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_GetAddr(JNIEnv* env, jclass, jlong key) {
    return guarded<jstring>(nullptr, [&]() -> jstring {
        // The text belongs to the companion library; a null text gives an empty string.
        return new_string(env, static_cast<const char*>(get_addr(key_from_handle(key))));
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_GetContractPubStr(JNIEnv* env, jclass,
                                                                     jlong key) {
    // Unlike GetAddr's text, this one is malloc'ed for the caller and freed here once the Java
    // string has been made.
    return guarded<jstring>(nullptr, [&]() -> jstring {
        // A null text gives an empty string.
        const sdk::Malloced<char> text(get_pubstr_base64(key_from_handle(key)));
        return new_string(env, text.get());
    });
}

JNIEXPORT jstring JNICALL Java_com_example_jni_sig_sigMessage(JNIEnv* env, jclass, jlong key,
                                                              jstring msg) {
    // The companion's Sign has the same calling form as sig_, but a failure here gives "NULL"
    // without a log line.
    return guarded<jstring>(nullptr, [&]() -> jstring {
        auto bytes = jni_tools::utf8_bytes(env, msg);
        if (!bytes) {
            return nullptr;
        }
        const auto text = base64_signature(Sign, key_from_handle(key), *bytes);
        if (!text) {
            return null_text(env);
        }
        return new_string(env, *text);
    });
}

JNIEXPORT void JNICALL Java_com_example_jni_sig_freePrikey(JNIEnv*, jclass, jlong key) {
    // A thrown exception while releasing the key is dropped, since the native has no result to
    // report it through.
    guarded_void([&]() { free_prikey_handler(key_from_handle(key)); });
}
