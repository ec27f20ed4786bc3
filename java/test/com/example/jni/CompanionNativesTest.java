package com.example.jni;

import static com.example.jni.NativeLib.captured;
import static com.example.jni.NativeLib.check;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The natives served by the companion library (our stand-in, libkel_sdk_v0.1.0.so), and the
 * private-key check of com.example.jni.private.key.
 */
class CompanionNativesTest {
    static long key;
    static long other;

    @BeforeAll
    static void makeKeys() {
        NativeLib.load();
        key = sig.importPkey(sig.newPkey());
        other = sig.importPkey(sig.newPkey());
    }

    @AfterAll
    static void freeKeys() {
        sig.freePrikey(key);
        sig.freePrikey(other);
    }

    @Test
    void addressIsTheBase58CheckAddressThatCheckAccepts() {
        String addr = sig.GetAddr(key);
        assertTrue(addr.matches("1[1-9A-HJ-NP-Za-km-z]{25,33}"), addr);
        assertEquals(addr, sig.GetAddr(key));
        // The stand-in computes the address on its own; the library's check agrees with it.
        NativeLib.Output<Integer> out = captured(() -> check(sig.ExportPriHexStr(key), addr));
        assertEquals(0, out.value);
        assertEquals("", out.text, "a matching address prints nothing");
    }

    @Test
    void checkWithAnotherKeysAddress() {
        NativeLib.Output<Integer> out =
                captured(() -> check(sig.ExportPriHexStr(key), sig.GetAddr(other)));
        assertEquals(-1, out.value);
        assertTrue(out.text.contains("Base58 error\n"), out.text);
        assertEquals(-1, check(sig.ExportPriHexStr(key), sig.GetAddr(key) + "x"));
        assertEquals(-1, check(sig.ExportPriHexStr(key), ""));
        assertEquals(-1, check(sig.ExportPriHexStr(key), null));
    }

    @Test
    void checkWithoutAKey() {
        // "New Addr error" has no newline; the error line that follows flushes it out.
        NativeLib.Output<Integer> out = captured(() -> {
            int r = check("not hex", "");
            sig.sigmessage(0, "");
            return r;
        });
        assertEquals(-2, out.value);
        assertTrue(out.text.startsWith("New Addr error\u001b[31mError:["), out.text);
        assertEquals(-2, check(null, null));
        assertEquals(-2, check("", ""));
    }

    @Test
    void checkReadsTheKeyTextUpToAZeroCharacter() {
        String hex = sig.ExportPriHexStr(key);
        assertEquals(0, check(hex + "\u0000trailing", sig.GetAddr(key)));
    }

    @Test
    void contractPublicKeyIsTheDerPublicKey() {
        assertEquals(sig.GetPubStr(key), sig.GetContractPubStr(key));
        assertEquals(60, sig.GetContractPubStr(key).length());
    }

    @Test
    void companionSignatureEqualsOurs() {
        for (String msg : new String[] {"", "hello", "a\u0000b", "\ud83d\ude00"}) {
            String s = sig.sigMessage(key, msg);
            assertEquals(sig.sigmessage(key, msg), s, msg);
            assertTrue(sig.vefmessage(key, msg, s));
        }
        assertEquals(sig.sigMessage(key, ""), sig.sigMessage(key, null));
    }

    @Test
    void nullHandle() {
        // The stand-in gives no text for the null handle: the natives return empty strings.
        assertEquals("", sig.GetAddr(0));
        assertEquals("", sig.GetContractPubStr(0));
        NativeLib.Output<String> out = captured(() -> sig.sigMessage(0, "hello"));
        assertEquals("NULL", out.value);
        assertEquals("", out.text, "a refused Sign writes no line");
        sig.freePrikey(0);
    }

    @Test
    void freePrikeyReleasesEveryKindOfHandle() {
        for (int i = 0; i < 100; i++) {
            sig.freePrikey(sig.importPkey(sig.newPkey()));
            sig.freePrikey(sig.importSeed(sig.newSeed()));
            sig.freePrikey(sig.ImportPriHexStr(KeyNativesTest.RFC_SK1));
        }
    }
}
