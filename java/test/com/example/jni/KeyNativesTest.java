package com.example.jni;

import static com.example.jni.NativeLib.HEX;
import static com.example.jni.NativeLib.captured;
import static com.example.jni.NativeLib.hasErrorLine;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Base64;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.NullSource;
import org.junit.jupiter.params.provider.ValueSource;

/** importPkey, newPkey, GetPubStr, ExportPriHexStr, ImportPriHexStr. */
class KeyNativesTest {
    // RFC 8032, section 7.1, TEST 1: secret key and public key.
    static final String RFC_SK1 = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    static final String RFC_PK1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
    // The 12-byte DER prefix of an Ed25519 SubjectPublicKeyInfo (RFC 8410).
    static final String DER_PREFIX = "302a300506032b6570032100";

    @BeforeAll
    static void load() {
        NativeLib.load();
    }

    @Test
    void newPkeyGivesBase64PemThatImportsBack() {
        String pemBase64 = sig.newPkey();
        String pem = new String(Base64.getDecoder().decode(pemBase64), StandardCharsets.US_ASCII);
        assertTrue(pem.startsWith("-----BEGIN PRIVATE KEY-----\n"), pem);
        assertTrue(pem.endsWith("-----END PRIVATE KEY-----\n"), pem);

        long a = sig.importPkey(pemBase64);
        long b = sig.importPkey(pemBase64);
        try {
            assertNotEquals(0, a);
            assertNotEquals(0, b);
            assertNotEquals(a, b, "each import makes its own key object");
            String hex = sig.ExportPriHexStr(a);
            assertEquals(64, hex.length());
            assertTrue(hex.matches("[0-9a-f]{64}"), hex);
            assertEquals(hex, sig.ExportPriHexStr(b));
        } finally {
            sig.freePrikey(a);
            sig.freePrikey(b);
        }
        assertNotEquals(pemBase64, sig.newPkey(), "every call makes a new key");
    }

    @Test
    void hexExportImportKeepsThePublicKey() {
        long a = sig.importPkey(sig.newPkey());
        long b = sig.ImportPriHexStr(sig.ExportPriHexStr(a));
        try {
            assertNotEquals(0, b);
            assertEquals(sig.GetPubStr(a), sig.GetPubStr(b));
            assertEquals(sig.ExportPriHexStr(a), sig.ExportPriHexStr(b));
        } finally {
            sig.freePrikey(a);
            sig.freePrikey(b);
        }
    }

    @Test
    void publicKeyIsTheDerOfRfc8032Key() {
        long k = sig.ImportPriHexStr(RFC_SK1);
        try {
            String pub = sig.GetPubStr(k);
            assertEquals(60, pub.length());
            assertEquals(DER_PREFIX + RFC_PK1, HEX.formatHex(Base64.getDecoder().decode(pub)));
            assertEquals(RFC_SK1, sig.ExportPriHexStr(k));
        } finally {
            sig.freePrikey(k);
        }
    }

    @Test
    void hexImportAcceptsUpperCaseAndPrefix() {
        for (String text : new String[] {RFC_SK1.toUpperCase(), "0x" + RFC_SK1}) {
            long k = sig.ImportPriHexStr(text);
            try {
                assertNotEquals(0, k, text);
                assertEquals(RFC_SK1, sig.ExportPriHexStr(k));
            } finally {
                sig.freePrikey(k);
            }
        }
    }

    @ParameterizedTest
    @NullSource
    @ValueSource(strings = {"", "zz", "0X" + RFC_SK1, RFC_SK1 + "00",
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f", // 31 bytes
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f6", // odd
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7fg0",
            "9d61b19deffd5a60ba844af492ec2cc4\u00004449c5697b326919703bac031cae7f60"})
    void hexImportRefusesWhatIsNot32Bytes(String text) {
        NativeLib.Output<Long> out = captured(() -> sig.ImportPriHexStr(text));
        assertEquals(0L, out.value);
        assertEquals("", out.text, "ImportPriHexStr logs nothing");
    }

    @ParameterizedTest
    @NullSource
    @ValueSource(strings = {"", "not base64 at all!", "Zm9vYmFy", "Z=",
            "LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0tLS0tCg=="}) // only the BEGIN line
    void pemImportRefusesWhatIsNotAKey(String text) {
        NativeLib.Output<Long> out = captured(() -> sig.importPkey(text));
        assertEquals(0L, out.value);
        assertTrue(hasErrorLine(out.text, "PEM_read_bio_PrivateKey error!"), out.text);
    }

    @Test
    void pemImportOfAPublicKeyPemFails() {
        String pubPem = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                + "-----END PUBLIC KEY-----\n";
        String text = Base64.getEncoder().encodeToString(pubPem.getBytes(StandardCharsets.US_ASCII));
        assertEquals(0L, sig.importPkey(text));
    }

    @Test
    void pemImportToleratesSpacesInTheBase64() {
        String text = sig.newPkey();
        String spaced = text.substring(0, 10) + " \n\t" + text.substring(10);
        long a = sig.importPkey(text);
        long b = sig.importPkey(spaced);
        try {
            assertNotEquals(0, b);
            assertEquals(sig.ExportPriHexStr(a), sig.ExportPriHexStr(b));
        } finally {
            sig.freePrikey(a);
            sig.freePrikey(b);
        }
    }

    @Test
    void nullHandle() {
        assertEquals("", sig.GetPubStr(0));
        NativeLib.Output<String> out = captured(() -> sig.ExportPriHexStr(0));
        assertEquals("", out.value);
        assertTrue(hasErrorLine(out.text, "ExportToHexStr fail"), out.text);
    }

    @Test
    void manyKeysAreDistinct() {
        String[] pubs = new String[32];
        for (int i = 0; i < pubs.length; i++) {
            long k = sig.importPkey(sig.newPkey());
            pubs[i] = sig.GetPubStr(k);
            sig.freePrikey(k);
        }
        assertEquals(pubs.length, Arrays.stream(pubs).distinct().count());
    }

    @Test
    void jdkAgreesOnThePublicKeyOfARawKey() throws Exception {
        long k = sig.importPkey(sig.newPkey());
        try {
            byte[] raw = HEX.parseHex(sig.ExportPriHexStr(k));
            byte[] der = Base64.getDecoder().decode(sig.GetPubStr(k));
            // Sign with the JDK's key made from the raw bytes; verify with the JDK's key from DER.
            byte[] msg = "raw and DER forms belong together".getBytes(StandardCharsets.UTF_8);
            byte[] s = TxCodec.jdkSign(TxCodec.privateKeyFromRaw(raw), msg);
            assertTrue(TxCodec.jdkVerify(TxCodec.publicKeyFromDer(der), msg, s));
            assertArrayEquals(s, Base64.getDecoder().decode(
                    sig.sigmessage(k, "raw and DER forms belong together")));
        } finally {
            sig.freePrikey(k);
        }
    }
}
