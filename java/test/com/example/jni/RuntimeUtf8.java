package com.example.jni;

/**
 * The runtime's own reading of modified UTF-8: JNI's NewStringUTF called from a small native
 * library built for the tests (java/test/native/runtime_utf8.cpp).
 */
final class RuntimeUtf8 {
    private RuntimeUtf8() {}

    static {
        System.loadLibrary("kel_test_runtime_utf8");
    }

    /**
     * The string that NewStringUTF makes of {@code bytes} (a NUL is appended). Give it valid
     * modified UTF-8 only: the runtime does not define what it makes of other bytes.
     */
    static native String newStringUtf(byte[] bytes);
}
