// The Java runtime's own reading of modified UTF-8, for the Java tests only: NewStringUTF on the
// bytes of a Java byte array. The tests compare what the natives hand out with what the runtime
// itself makes of the same bytes; the library never gives its output texts to NewStringUTF.

#include <cstddef>
#include <vector>

#include <jni.h>

extern "C" JNIEXPORT jstring JNICALL
Java_com_example_jni_RuntimeUtf8_newStringUtf(JNIEnv* env, jclass, jbyteArray bytes) {
    const jsize len = env->GetArrayLength(bytes);
    // NewStringUTF reads a NUL-terminated text.
    std::vector<char> text(static_cast<std::size_t>(len) + 1, '\0');
    env->GetByteArrayRegion(bytes, 0, len, reinterpret_cast<jbyte*>(text.data()));
    if (env->ExceptionCheck()) {
        return nullptr;
    }
    return env->NewStringUTF(text.data());
}
