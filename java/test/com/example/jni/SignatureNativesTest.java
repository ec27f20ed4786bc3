package com.example.jni;

import static com.example.jni.NativeLib.HEX;
import static com.example.jni.NativeLib.captured;
import static com.example.jni.NativeLib.hasErrorLine;
import static com.example.jni.NativeLib.utf8;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.security.PrivateKey;
import java.security.PublicKey;
import java.util.Base64;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** sigmessage and vefmessage, checked against RFC 8032 and the JDK's Ed25519. */
class SignatureNativesTest {
    static long key;
    static PublicKey jdkPublic;
    static PrivateKey jdkPrivate;

    @BeforeAll
    static void makeKey() throws Exception {
        NativeLib.load();
        key = sig.importPkey(sig.newPkey());
        jdkPublic = TxCodec.publicKeyFromDer(Base64.getDecoder().decode(sig.GetPubStr(key)));
        jdkPrivate = TxCodec.privateKeyFromRaw(HEX.parseHex(sig.ExportPriHexStr(key)));
    }

    @AfterAll
    static void freeKey() {
        sig.freePrikey(key);
    }

    // RFC 8032, section 7.1, TEST 1 (empty message) and TEST 2 (the one byte 0x72, "r").
    @ParameterizedTest
    @ValueSource(strings = {
        "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60||"
            + "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
            + "1cf9b46bd25bf5f0595bbe24655141438e7a100b",
        "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb|r|"
            + "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f36"
            + "13d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"})
    void rfc8032Vectors(String vector) {
        String[] v = vector.split("\\|", -1);
        long k = sig.ImportPriHexStr(v[0]);
        try {
            String s = sig.sigmessage(k, v[1]);
            assertEquals(88, s.length());
            assertEquals(v[2], HEX.formatHex(Base64.getDecoder().decode(s)));
            assertTrue(sig.vefmessage(k, v[1], s));
        } finally {
            sig.freePrikey(k);
        }
    }

    @Test
    void signaturesAreDeterministicAndVerify() {
        String a = sig.sigmessage(key, "hello");
        assertEquals(a, sig.sigmessage(key, "hello"));
        NativeLib.Output<Boolean> ok = captured(() -> sig.vefmessage(key, "hello", a));
        assertTrue(ok.value);
        assertEquals("", ok.text, "a good signature prints nothing");
    }

    @Test
    void changedMessageOrSignatureFails() {
        String s = sig.sigmessage(key, "hello");
        NativeLib.Output<Boolean> out = captured(() -> sig.vefmessage(key, "hellp", s));
        assertFalse(out.value);
        assertTrue(hasErrorLine(out.text, "EVP_DigestVerify error"), out.text);

        byte[] raw = Base64.getDecoder().decode(s);
        raw[63] ^= 1;
        assertFalse(sig.vefmessage(key, "hello", Base64.getEncoder().encodeToString(raw)));
        byte[] cut = java.util.Arrays.copyOf(Base64.getDecoder().decode(s), 63);
        assertFalse(sig.vefmessage(key, "hello", Base64.getEncoder().encodeToString(cut)));
    }

    @Test
    void anotherKeysSignatureFails() {
        long other = sig.importPkey(sig.newPkey());
        try {
            assertFalse(sig.vefmessage(other, "hello", sig.sigmessage(key, "hello")));
        } finally {
            sig.freePrikey(other);
        }
    }

    @Test
    void nullHandle() {
        NativeLib.Output<String> s = captured(() -> sig.sigmessage(0, "hello"));
        assertEquals("NULL", s.value);
        int nullKey = s.text.indexOf(NativeLib.errorLine("pkey is nullptr!"));
        int sigLine = s.text.indexOf(NativeLib.errorLine("sig_"));
        assertTrue(nullKey >= 0 && sigLine > nullKey, s.text);

        String good = sig.sigmessage(key, "hello");
        NativeLib.Output<Boolean> v = captured(() -> sig.vefmessage(0, "hello", good));
        assertFalse(v.value);
        assertTrue(hasErrorLine(v.text, "key is nullptr!"), v.text);
        assertFalse(v.text.contains("EVP_Digest"), "no further line: " + v.text);
    }

    @Test
    void nullAndEmptyStrings() throws Exception {
        // A null message is the empty message.
        String empty = sig.sigmessage(key, "");
        assertEquals(empty, sig.sigmessage(key, null));
        assertTrue(TxCodec.jdkVerify(jdkPublic, new byte[0], Base64.getDecoder().decode(empty)));
        assertTrue(sig.vefmessage(key, null, empty));
        // A null, empty or garbage signature text never verifies.
        for (String bad : new String[] {null, "", "!!!!", "Z=", "A", "AAAA"}) {
            assertFalse(sig.vefmessage(key, "", bad), String.valueOf(bad));
        }
    }

    @Test
    void messageWithU0000IsSignedOverAllItsBytes() throws Exception {
        String msg = "a\u0000b";
        byte[] bytes = {'a', 0, 'b'};
        assertArrayEquals(bytes, utf8(msg));
        byte[] s = Base64.getDecoder().decode(sig.sigmessage(key, msg));
        assertTrue(TxCodec.jdkVerify(jdkPublic, bytes, s));
        assertFalse(TxCodec.jdkVerify(jdkPublic, new byte[] {'a'}, s));
        assertTrue(sig.vefmessage(key, msg, Base64.getEncoder().encodeToString(s)));
        assertFalse(sig.vefmessage(key, "a", Base64.getEncoder().encodeToString(s)));
    }

    // Signatures made here verify with the JDK, and the JDK's verify here, over the UTF-8 bytes.
    @ParameterizedTest
    @ValueSource(strings = {"", "x", "The quick brown fox", "caf\u00e9", "\u20ac100",
            "emoji \ud83d\ude00 and \ud83d\udc4d", "line\nbreak\ttab"})
    void interoperatesWithJdkEd25519(String msg) throws Exception {
        byte[] ours = Base64.getDecoder().decode(sig.sigmessage(key, msg));
        assertEquals(64, ours.length);
        assertTrue(TxCodec.jdkVerify(jdkPublic, utf8(msg), ours));

        byte[] theirs = TxCodec.jdkSign(jdkPrivate, utf8(msg));
        assertTrue(sig.vefmessage(key, msg, Base64.getEncoder().encodeToString(theirs)));
        // Ed25519 is deterministic: both implementations give the same bytes.
        assertArrayEquals(theirs, ours);
    }

    @Test
    void unpairedSurrogateIsSignedAsQuestionMark() {
        // String.getBytes("UTF-8") turns an unpaired surrogate into '?'.
        assertEquals(sig.sigmessage(key, "a?b"), sig.sigmessage(key, "a\ud800b"));
    }

    @Test
    void longMessage() throws Exception {
        String msg = "0123456789abcdef".repeat(1 << 16); // 1 MiB
        byte[] s = Base64.getDecoder().decode(sig.sigmessage(key, msg));
        assertTrue(TxCodec.jdkVerify(jdkPublic, utf8(msg), s));
    }
}
