#include "jni/jni_tools.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "codec/utf16.h"

namespace {

// Deletes a local reference when the scope ends, so that helpers called in loops do not fill the
// native frame's local-reference table.
template <typename T>
class LocalRef {
  public:
    LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
    ~LocalRef() {
        if (m_ref != nullptr) {
            m_env->DeleteLocalRef(m_ref);
        }
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    T get() const { return m_ref; }

  private:
    JNIEnv* m_env;
    T m_ref;
};

// Releases the elements of a byte array with the given mode when the scope ends.
class ByteElements {
  public:
    ByteElements(JNIEnv* env, jbyteArray array)
        : m_env(env), m_array(array), m_elements(env->GetByteArrayElements(array, nullptr)) {}
    ~ByteElements() {
        if (m_elements != nullptr) {
            m_env->ReleaseByteArrayElements(m_array, m_elements, m_mode);
        }
    }
    ByteElements(const ByteElements&) = delete;
    ByteElements& operator=(const ByteElements&) = delete;
    jbyte* get() const { return m_elements; }
    // Writes the (changed) elements back into the array on release instead of dropping them.
    void write_back() { m_mode = 0; }

  private:
    JNIEnv* m_env;
    jbyteArray m_array;
    jbyte* m_elements;
    jint m_mode = JNI_ABORT;
};

// Calls s.getBytes("UTF-8") and returns the resulting array, or nullptr with an exception pending.
jbyteArray get_utf8_array(JNIEnv* env, jstring s) {
    LocalRef<jclass> cls(env, env->GetObjectClass(s));
    if (cls.get() == nullptr) {
        return nullptr;
    }
    jmethodID get_bytes = env->GetMethodID(cls.get(), "getBytes", "(Ljava/lang/String;)[B");
    if (get_bytes == nullptr) {
        return nullptr;
    }
    LocalRef<jstring> charset(env, env->NewStringUTF("UTF-8"));
    if (charset.get() == nullptr) {
        return nullptr;
    }
    auto array = static_cast<jbyteArray>(env->CallObjectMethod(s, get_bytes, charset.get()));
    if (env->ExceptionCheck()) {
        if (array != nullptr) {
            env->DeleteLocalRef(array);
        }
        return nullptr;
    }
    return array;
}

// Returns the bytes of |s|'s UTF-8 form; with |wipe| the temporary Java array is zeroed afterwards.
template <typename Str>
std::optional<Str> read_utf8(JNIEnv* env, jstring s, bool wipe) {
    if (s == nullptr) {
        return Str();
    }
    LocalRef<jbyteArray> array(env, get_utf8_array(env, s));
    if (array.get() == nullptr) {
        // getBytes never returns null without raising; treat a null result as an empty text.
        if (env->ExceptionCheck()) {
            return std::nullopt;
        }
        return Str();
    }
    const jsize len = env->GetArrayLength(array.get());
    ByteElements elements(env, array.get());
    if (elements.get() == nullptr) {
        return std::nullopt;
    }
    Str out(reinterpret_cast<const char*>(elements.get()), static_cast<std::size_t>(len));
    if (wipe && len > 0) {
        sdk::wipe(elements.get(), static_cast<std::size_t>(len));
        elements.write_back();
    }
    return out;
}

template <typename Bytes>
std::optional<Bytes> read_bytes(JNIEnv* env, jbyteArray a) {
    if (a == nullptr) {
        return std::nullopt;
    }
    const jsize len = env->GetArrayLength(a);
    Bytes out(static_cast<std::size_t>(len), 0);
    if (len > 0) {
        env->GetByteArrayRegion(a, 0, len, reinterpret_cast<jbyte*>(&out[0]));
        if (env->ExceptionCheck()) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string jstring2string(JNIEnv* env, jstring s) {
    std::optional<std::string> bytes = read_utf8<std::string>(env, s, false);
    return bytes ? std::move(*bytes) : std::string();
}

std::vector<unsigned char> jbytearray2vector(JNIEnv* env, jbyteArray a) {
    std::optional<std::vector<unsigned char>> bytes =
        read_bytes<std::vector<unsigned char>>(env, a);
    return bytes ? std::move(*bytes) : std::vector<unsigned char>();
}

namespace jni_tools {

std::optional<std::string> utf8_bytes(JNIEnv* env, jstring s) {
    return read_utf8<std::string>(env, s, false);
}

std::optional<sdk::SecureString> secret_utf8_bytes(JNIEnv* env, jstring s) {
    return read_utf8<sdk::SecureString>(env, s, true);
}

std::optional<sdk::SecureString> modified_utf8(JNIEnv* env, jstring s) {
    if (s == nullptr) {
        return std::nullopt;
    }
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (chars == nullptr) {
        return std::nullopt;
    }
    sdk::SecureString out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

std::optional<std::vector<unsigned char>> byte_array(JNIEnv* env, jbyteArray a) {
    return read_bytes<std::vector<unsigned char>>(env, a);
}

std::optional<sdk::SecureString> secret_byte_array(JNIEnv* env, jbyteArray a) {
    return read_bytes<sdk::SecureString>(env, a);
}

jstring new_string(JNIEnv* env, const char* data, std::size_t len) {
    const void* nul = len == 0 ? nullptr : std::memchr(data, 0, len);
    if (nul != nullptr) {
        len = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
    }
    // The text may be a secret (a hex key, a phrase, PEM text), and nothing here can tell, so the
    // UTF-16 copy is wiped on every path before its buffer goes back to the heap. The decoder
    // reserves one unit per byte up front, which is all a text can need, so no shorter copy is
    // freed on the way (tests/jni/natives_freed_test.cpp would see one).
    std::u16string units = utf16::from_utf8(data, len);
    sdk::WipeOnExit wipe(units.empty() ? nullptr : &units[0], units.size() * sizeof(char16_t));
    if (units.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        return nullptr;
    }
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 code unit");
    return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                          static_cast<jsize>(units.size()));
}

jstring new_string(JNIEnv* env, const std::string& text) {
    return new_string(env, text.data(), text.size());
}

jstring new_string(JNIEnv* env, const char* text) {
    if (text == nullptr) {
        return new_string(env, "", 0);
    }
    return new_string(env, text, std::strlen(text));
}

jbyteArray new_byte_array(JNIEnv* env, const unsigned char* data, std::size_t len) {
    if (len > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        return nullptr;
    }
    const auto n = static_cast<jsize>(len);
    jbyteArray array = env->NewByteArray(n);
    if (array == nullptr) {
        return nullptr;
    }
    if (n > 0) {
        env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(data));
        if (env->ExceptionCheck()) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
    }
    return array;
}

void* key_from_handle(jlong handle) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(handle));
}

jlong handle_from_key(void* key) {
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(key));
}

}  // namespace jni_tools
