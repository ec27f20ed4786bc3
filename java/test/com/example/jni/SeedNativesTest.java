package com.example.jni;

import static com.example.jni.NativeLib.HEX;
import static com.example.jni.NativeLib.captured;
import static com.example.jni.NativeLib.hasErrorLine;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.security.MessageDigest;
import java.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.NullSource;
import org.junit.jupiter.params.provider.ValueSource;

/** newSeed, importSeed, ExportMnemoic, ImportMnemoic. */
class SeedNativesTest {
    @BeforeAll
    static void load() {
        NativeLib.load();
    }

    static String words(String word, int count, String last) {
        return (word + " ").repeat(count - 1) + last;
    }

    // BIP-39 English test vectors (the reference implementation's vectors.json), 16-byte entropy.
    @ParameterizedTest
    @CsvSource({
        "00000000000000000000000000000000,abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
        "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f,legal winner thank year wave sausage worth useful legal winner thank yellow",
        "80808080808080808080808080808080,letter advice cage absurd amount doctor acoustic avoid letter advice cage above",
        "ffffffffffffffffffffffffffffffff,zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
        "9e885d952ad362caeb4efe34a8e91bd2,ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic",
        "c0ba5a8e914111210f2bd131f3d5e08d,scheme spot photo card baby mountain device kick cradle pact join borrow",
        "23db8160a31d3e0dca3688ed941adbf3,cat swing flag economy stadium alone churn speed unique patch report train",
        "f30f8c1da665478f49b001d94c5fc452,vessel ladder alter error federal sibling chat ability sun glass valve picture"})
    void phraseOfSeed(String entropy, String phrase) {
        byte[] seed = HEX.parseHex(entropy);
        assertEquals(phrase, sig.ExportMnemoic(seed));
        assertArrayEquals(seed, sig.ImportMnemoic(phrase));
    }

    // 18- and 24-word phrases of the same vectors: only the first 16 bytes of entropy are kept.
    @ParameterizedTest
    @CsvSource({
        "000000000000000000000000000000000000000000000000,abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon agent",
        "ffffffffffffffffffffffffffffffffffffffffffffffff,zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo when",
        "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f,legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth title",
        "8080808080808080808080808080808080808080808080808080808080808080,letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount doctor acoustic bless"})
    void longerPhrasesGiveTheirFirst16Bytes(String entropy, String phrase) {
        assertArrayEquals(Arrays.copyOf(HEX.parseHex(entropy), 16), sig.ImportMnemoic(phrase));
    }

    @ParameterizedTest
    @NullSource
    @ValueSource(strings = {"", "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about about",
            "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
            "abandon  abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about ",
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abouts",
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abou\u0000t"})
    void refusedPhrasesGiveNull(String phrase) {
        NativeLib.Output<byte[]> out = captured(() -> sig.ImportMnemoic(phrase));
        assertNull(out.value);
        assertEquals("", out.text, "ImportMnemoic logs nothing");
    }

    @Test
    void fifteenAndTwentyOneWordsAreRefused() {
        // Valid BIP-39 phrases of 20 and 28 zero bytes of entropy (checksums computed with SHA-256), which
        // the library does not take: it reads 12, 18 or 24 words only.
        assertNull(sig.ImportMnemoic(words("abandon", 15, "address")));
        assertNull(sig.ImportMnemoic(words("abandon", 21, "admit")));
    }

    @Test
    void newSeedRoundTripsThroughItsPhrase() throws Exception {
        byte[] seed = sig.newSeed();
        assertNotNull(seed);
        assertEquals(16, seed.length);
        assertFalse(Arrays.equals(seed, sig.newSeed()), "two seeds differ");

        String phrase = sig.ExportMnemoic(seed);
        assertEquals(12, phrase.split(" ").length);
        assertArrayEquals(seed, sig.ImportMnemoic(phrase));

        // The private key of a seed is the SHA-256 of its 16 bytes; longer arrays give the same key.
        byte[] longer = Arrays.copyOf(seed, 40);
        Arrays.fill(longer, 16, 40, (byte) 0x5a);
        long a = sig.importSeed(seed);
        long b = sig.importSeed(longer);
        try {
            assertNotEquals(0, a);
            assertNotEquals(0, b);
            String expected = HEX.formatHex(MessageDigest.getInstance("SHA-256").digest(seed));
            assertEquals(expected, sig.ExportPriHexStr(a));
            assertEquals(expected, sig.ExportPriHexStr(b));
            assertEquals(phrase, sig.ExportMnemoic(longer));
        } finally {
            sig.freePrikey(a);
            sig.freePrikey(b);
        }
    }

    @Test
    void seedKeysSignAndVerify() {
        long k = sig.importSeed(new byte[16]);
        try {
            assertEquals(
                    HEX.formatHex(sha256(new byte[16])), sig.ExportPriHexStr(k));
            String s = sig.sigmessage(k, "seeded");
            assertEquals(true, sig.vefmessage(k, "seeded", s));
        } finally {
            sig.freePrikey(k);
        }
    }

    static byte[] sha256(byte[] data) {
        try {
            return MessageDigest.getInstance("SHA-256").digest(data);
        } catch (java.security.GeneralSecurityException e) {
            throw new IllegalStateException(e);
        }
    }

    @Test
    void shortOrMissingSeedsAreRefused() {
        // Fewer than 16 bytes are never read past; no key and no phrase come of them.
        for (byte[] seed : new byte[][] {null, new byte[0], new byte[1], new byte[15]}) {
            String what = seed == null ? "null" : seed.length + " bytes";
            assertEquals(0L, sig.importSeed(seed), what);
            NativeLib.Output<String> out = captured(() -> sig.ExportMnemoic(seed));
            assertEquals("", out.value, what);
            assertEquals(true, hasErrorLine(out.text, "ExportMnemonic fail"), out.text);
        }
    }
}
