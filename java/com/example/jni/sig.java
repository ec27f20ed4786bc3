package com.example.jni;

/**
 * Native methods of the signing library libkel_sdk_jni_v0.1.0.so.
 *
 * <p>A private key is held as a {@code long} handle (0 is the null handle). A method that returns a
 * handle hands ownership to the caller, who releases it with {@link #freePrikey} exactly once.
 * Signatures, public keys and PEM keys travel as Base64 text. Failures come back as values: the
 * text "NULL", an empty text, {@code null}, 0 or {@code false}, as each method states.
 *
 * <p>The class does not load the library: callers load {@code kel_sdk_jni_v0.1.0} first, for
 * instance with {@link System#loadLibrary}; it finds the companion library {@code kel_sdk_v0.1.0}
 * in its own folder.
 */
public final class sig {
    private sig() {}

    /** Reads a PEM private key given as Base64 of the PEM text; 0 when it is not one. */
    public static native long importPkey(String pemBase64);

    /** Makes a new random Ed25519 key and returns Base64 of its PEM text; "NULL" on failure. */
    public static native String newPkey();

    /** Signs the UTF-8 bytes of {@code msg}: Base64 of the 64-byte signature, or "NULL". */
    public static native String sigmessage(long key, String msg);

    /** Verifies a Base64 signature of the UTF-8 bytes of {@code msg}. */
    public static native boolean vefmessage(long key, String msg, String sigBase64);

    /**
     * Signs a transaction given as its JSON text and returns the signed transaction's JSON; {@code
     * null} when memory runs out.
     */
    public static native String sigTx(long key, String txJson);

    /** The key's address as the companion library gives it; an empty text when it gives none. */
    public static native String GetAddr(long key);

    /** Base64 of the key's 44-byte DER public key; an empty text for the null handle. */
    public static native String GetPubStr(long key);

    /** The 64 lowercase hex digits of the raw private key; an empty text on failure. */
    public static native String ExportPriHexStr(long key);

    /** Makes a key from the hex text of its 32 raw bytes; 0 when the text is not that. */
    public static native long ImportPriHexStr(String hex);

    /** The 12-word BIP-39 phrase of the first 16 bytes of {@code seed}; an empty text on failure. */
    public static native String ExportMnemoic(byte[] seed);

    /** The 16-byte seed of a BIP-39 phrase; {@code null} when the phrase is refused. */
    public static native byte[] ImportMnemoic(String words);

    /** Base64 of the UTF-8 bytes of {@code text}. */
    public static native String Base64Encode(String text);

    /** Decodes Base64 text; the result is the decoded bytes up to the first zero byte. */
    public static native String Base64Decode(String text);

    /** The key's public key text as the companion library gives it; empty when it gives none. */
    public static native String GetContractPubStr(long key);

    /** Releases a key handle through the companion library. */
    public static native void freePrikey(long key);

    /** Signs the UTF-8 bytes of {@code msg} through the companion library: Base64, or "NULL". */
    public static native String sigMessage(long key, String msg);

    /** Makes the key of a seed (only its first 16 bytes count); 0 on failure. */
    public static native long importSeed(byte[] seed);

    /** A new random 16-byte seed; {@code null} on failure. */
    public static native byte[] newSeed();

    /** Decodes hex text, two digits a byte (an odd last digit is ignored); null for null text. */
    public static native byte[] hexStringToByteArray(String hex);

    /** Lowercase hex text of the bytes; {@code null} for a null array. */
    public static native String byteArrayToHexString(byte[] bytes);
}
