package com.example.jni;

import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.HexFormat;
import java.util.function.Supplier;

/** Loads the native libraries once and gives the tests access to what they print. */
final class NativeLib {
    private NativeLib() {}

    static {
        // The companion library first: the JNI library needs it at load time (DT_NEEDED), and
        // loading it by name shows that the stand-in is the one found on java.library.path.
        System.loadLibrary("kel_sdk_v0.1.0");
        System.loadLibrary("kel_sdk_jni_v0.1.0");
    }

    /** Touching this makes sure the libraries are loaded. */
    static void load() {}

    static final HexFormat HEX = HexFormat.of();

    private static final MethodHandle CHECK = findCheck();

    // com.example.jni.private.key cannot be named in Java source ("private" is a keyword), but the
    // JVM loads it like any class; it is looked up by its binary name and its static native
    // method called through a method handle.
    private static MethodHandle findCheck() {
        try {
            Class<?> key = Class.forName("com.example.jni.private.key");
            return MethodHandles.publicLookup().findStatic(
                    key, "check", MethodType.methodType(int.class, String.class, String.class));
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException("com.example.jni.private.key.check not found", e);
        }
    }

    /** com.example.jni.private.key.check(priHex, base58Addr). */
    static int check(String priHex, String base58Addr) {
        try {
            return (int) CHECK.invokeExact(priHex, base58Addr);
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable e) {
            throw new IllegalStateException(e);
        }
    }

    // ---- the library's standard output ----

    private static final String STDOUT = System.getProperty("kel.stdout");

    /** What a call printed to standard output, and what it returned. */
    static final class Output<T> {
        final T value;
        final String text;

        Output(T value, String text) {
            this.value = value;
            this.text = text;
        }
    }

    /**
     * Runs {@code call} and returns what it printed to file descriptor 1. The test runner sends the
     * JVM's standard output to the file named by -Dkel.stdout; without it the test is skipped.
     * Native code flushes its lines (std::endl), so they are in the file when the call returns.
     */
    static <T> Output<T> captured(Supplier<T> call) {
        assumeTrue(STDOUT != null, "run with -Dkel.stdout=<file receiving the JVM's stdout>");
        Path path = Paths.get(STDOUT);
        try {
            long start = Files.size(path);
            T value = call.get();
            byte[] all = Files.readAllBytes(path);
            String text = new String(all, (int) Math.min(start, all.length),
                    (int) Math.max(0, all.length - start), StandardCharsets.UTF_8);
            return new Output<>(value, text);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The message part of an error line: colour, "Error:[", path, ":", line, "]:", text, reset. */
    static String errorLine(String message) {
        return "]:" + message + "\u001b[0m\n";
    }

    static boolean hasErrorLine(String output, String message) {
        return output.contains("\u001b[31mError:[") && output.contains(errorLine(message));
    }

    static byte[] utf8(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }
}
