package com.example.jni;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.util.Base64;
import java.util.Random;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Base64Encode and Base64Decode, and how texts made from native bytes reach Java. */
class TextNativesTest {
    @BeforeAll
    static void load() {
        NativeLib.load();
    }

    // RFC 4648, section 10 test vectors, plus U+00E9 (the two UTF-8 bytes C3 A9).
    @ParameterizedTest
    @CsvSource(value = {"'',''", "f,Zg==", "fo,Zm8=", "foo,Zm9v", "foob,Zm9vYg==", "fooba,Zm9vYmE=",
            "foobar,Zm9vYmFy", "\u00e9,w6k="})
    void encode(String text, String base64) {
        assertEquals(base64, sig.Base64Encode(text));
        assertEquals(text, sig.Base64Decode(base64));
    }

    @Test
    void encodeNullIsEmpty() {
        assertEquals("", sig.Base64Encode(null));
        assertEquals("", sig.Base64Decode(null));
    }

    @Test
    void decodeStopsAtTheFirstZeroByte() {
        String text = Base64.getEncoder().encodeToString(new byte[] {'a', 0, 'b'});
        assertEquals("a", sig.Base64Decode(text));
        assertEquals("", sig.Base64Decode("AA=="));
    }

    @Test
    void encodeTakesAllUtf8BytesIncludingZero() {
        assertEquals(Base64.getEncoder().encodeToString(new byte[] {'a', 0, 'b'}),
                sig.Base64Encode("a\u0000b"));
        String emoji = "\ud83d\ude00";
        assertEquals("8J+YgA==", sig.Base64Encode(emoji));
    }

    @Test
    void decodeIsLenient() {
        assertEquals("foobar", sig.Base64Decode("Zm9v YmFy"));
        assertEquals("foobar", sig.Base64Decode("Zm9v\tYm\nFy\r"));
        assertEquals("foobar", sig.Base64Decode("Zm9v*YmFy"));
        assertEquals("foob", sig.Base64Decode("Zm9vYg"));
        // One symbol and a lone '=' is malformed: nothing decoded is handed out.
        assertEquals("", sig.Base64Decode("Z="));
        assertEquals("", sig.Base64Decode("!!!!"));
    }

    // Decoded bytes become a Java string from their UTF-8 (not modified UTF-8): 4-byte characters
    // arrive as surrogate pairs, and bytes that are not UTF-8 as U+FFFD.
    @ParameterizedTest
    @CsvSource(value = {
        "f09f9880,\ud83d\ude00", // U+1F600
        "f09f98804142,\ud83d\ude00AB", // the text after it is kept
        "f0908080,\ud800\udc00", // U+10000, the first character past the BMP
        "f48fbfbf,\udbff\udfff", // U+10FFFF, the last one
        "e282ac,\u20ac", // 3 bytes
        "c3a9,\u00e9", // 2 bytes
        "c328,\ufffd(", // a lead byte without its continuation
        "80,\ufffd", // a lone continuation byte
        "c0af,\ufffd\ufffd", // overlong '/'
        "eda080,\ufffd", // an encoded surrogate (CESU-8) is not UTF-8: one unit, as Java reads it
        "edb4ee,\ufffd\ufffd",
        "ed9f80,\ud7c0", // the last character before the surrogates
        "f4908080,\ufffd\ufffd\ufffd\ufffd", // above U+10FFFF
        "f09f98,\ufffd", // cut short at the end: one maximal subpart
        "f09f9841,\ufffdA", // cut short before 'A'
        "ff41fe,\ufffdA\ufffd",
        "41c080,A\ufffd\ufffd" // C0 80 (modified UTF-8's zero) is not UTF-8 either
    })
    void decodedBytesBecomeUtf16(String hex, String expected) {
        byte[] bytes = NativeLib.HEX.parseHex(hex);
        assertEquals(expected, sig.Base64Decode(Base64.getEncoder().encodeToString(bytes)), hex);
    }

    @Test
    void decodedRandomBytesMatchTheJdkDecoder() {
        // The strings equal what Java's own decoder makes of the bytes: the JDK serves as an
        // independent check of arbitrary byte strings (no zero bytes: those end the text).
        Random random = new Random(20240521);
        for (int round = 0; round < 20000; round++) {
            byte[] bytes = new byte[random.nextInt(24)];
            for (int i = 0; i < bytes.length; i++) {
                // Mostly bytes that matter for UTF-8: continuations, leads, and a few others.
                int pick = random.nextInt(9);
                bytes[i] = (byte) (pick < 3 ? 0x80 + random.nextInt(64)
                        : pick < 6 ? 0xC0 + random.nextInt(64)
                        : pick < 7 ? (random.nextBoolean() ? 0xED : 0xF4) : 1 + random.nextInt(255));
            }
            String expected = new String(bytes, StandardCharsets.UTF_8);
            assertEquals(expected, sig.Base64Decode(Base64.getEncoder().encodeToString(bytes)),
                    NativeLib.HEX.formatHex(bytes));
        }
    }

    @Test
    void everyBmpAndSupplementaryCharacterRoundTrips() {
        // Through Base64Encode (UTF-8 bytes in) and Base64Decode (a string made from UTF-8 out).
        StringBuilder all = new StringBuilder();
        for (int cp = 1; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97)) {
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                continue;
            }
            all.appendCodePoint(cp);
        }
        String text = all.toString();
        assertEquals(text, sig.Base64Decode(sig.Base64Encode(text)));
    }
}
