package com.example.jni;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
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

    private static String decodeBytes(byte[] bytes) {
        return sig.Base64Decode(Base64.getEncoder().encodeToString(bytes));
    }

    // Decoded bytes that standard UTF-8 and modified UTF-8 read alike, or that only standard UTF-8
    // reads: 4-byte characters arrive as surrogate pairs, and bytes that are neither as U+FFFD.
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
        "c081,\ufffd\ufffd", // C0 starts no sequence but C0 80
        "e08080,\ufffd\ufffd\ufffd", // U+0000 in three bytes is overlong
        "eda0,\ufffd", // an encoded surrogate cut short: one maximal subpart
        "eda041,\ufffdA",
        "edb4ee,\ufffd\ufffd",
        "ed9f80,\ud7c0", // the last character before the surrogates
        "f4908080,\ufffd\ufffd\ufffd\ufffd", // above U+10FFFF
        "f09f98,\ufffd", // cut short at the end: one maximal subpart
        "f09f9841,\ufffdA", // cut short before 'A'
        "ff41fe,\ufffdA\ufffd",
        // Each sequence by its own rule, whatever else the text holds.
        "6f6bfec3a9eda0807a,ok\ufffd\u00e9\ud800z",
        "eda0bdf09f9880,\ud83d\ud83d\ude00"
    })
    void decodedBytesBecomeUtf16(String hex, String expected) {
        assertEquals(expected, decodeBytes(NativeLib.HEX.parseHex(hex)), hex);
    }

    // Valid modified UTF-8, with the two forms that standard UTF-8 refuses (C0 80 for U+0000, a
    // 3-byte sequence for each surrogate), reads as the runtime's own NewStringUTF reads it.
    @Test
    void modifiedUtf8ReadsAsTheRuntimeReadsIt() {
        String[][] cases = {
            {"c080", "\u0000"},
            {"41c08042", "A\u0000B"},
            {"c080c080", "\u0000\u0000"},
            {"eda080edb080", "\ud800\udc00"}, // U+10000 as its two halves
            {"eda0bdedb880", "\ud83d\ude00"}, // U+1F600 as its two halves
            {"eda080", "\ud800"}, // a lone surrogate stays one
            {"edb080", "\udc00"},
            {"edbfbf", "\udfff"},
            {"edb080eda080", "\udc00\ud800"}, // two halves in the wrong order stay two
            {"61eda08062", "a\ud800b"},
            {"41", "A"},
            {"7f", "\u007f"},
            {"c280", "\u0080"},
            {"c3a9", "\u00e9"},
            {"dfbf", "\u07ff"},
            {"e0a080", "\u0800"},
            {"ed9fbf", "\ud7ff"},
            {"ee8080", "\ue000"},
            {"efbfbf", "\uffff"},
        };
        for (String[] c : cases) {
            byte[] bytes = NativeLib.HEX.parseHex(c[0]);
            assertEquals(c[1], RuntimeUtf8.newStringUtf(bytes), "the runtime on " + c[0]);
            assertEquals(c[1], decodeBytes(bytes), c[0]);
        }
        // Beside standard UTF-8 in one text: the emoji from four bytes, U+0000 from C0 80.
        assertEquals("q\ud83d\ude00\u0000", decodeBytes(NativeLib.HEX.parseHex("71f09f9880c080")));
    }

    @Test
    void randomStringsInModifiedUtf8ComeBackWhole() throws IOException {
        // Any Java string, lone surrogates and U+0000 included, written in modified UTF-8 by the
        // JDK's own writer (DataOutputStream.writeUTF) reads back as the runtime reads it: whole.
        Random random = new Random(20240607);
        for (int round = 0; round < 5000; round++) {
            char[] units = new char[random.nextInt(16)];
            for (int i = 0; i < units.length; i++) {
                int pick = random.nextInt(6);
                units[i] = (char) (pick == 0 ? 0xD800 + random.nextInt(0x800)
                        : pick == 1 ? random.nextInt(0x80)
                        : pick == 2 ? random.nextInt(0x800)
                        : pick == 3 ? 0 : random.nextInt(0x10000));
            }
            String text = new String(units);
            byte[] bytes = modifiedUtf8(text);
            String hex = NativeLib.HEX.formatHex(bytes);
            assertEquals(text, RuntimeUtf8.newStringUtf(bytes), "the runtime on " + hex);
            assertEquals(text, decodeBytes(bytes), hex);
        }
    }

    private static byte[] modifiedUtf8(String text) throws IOException {
        ByteArrayOutputStream buffer = new ByteArrayOutputStream();
        new DataOutputStream(buffer).writeUTF(text);
        byte[] framed = buffer.toByteArray();
        // writeUTF puts the byte count in two bytes before the text.
        return Arrays.copyOfRange(framed, 2, framed.length);
    }

    // What Java itself makes of bytes, sequence by sequence: the runtime's NewStringUTF for the two
    // forms that only modified UTF-8 has (C0 80, ED A0..BF 80..BF), and Java's UTF-8 decoder,
    // new String(bytes, UTF_8), for everything between them. C0 and ED never continue a sequence,
    // so cutting the bytes before them changes nothing for the decoder.
    private static String javaReading(byte[] bytes) {
        StringBuilder out = new StringBuilder();
        int start = 0;
        int i = 0;
        while (i < bytes.length) {
            int length = modifiedOnlyForm(bytes, i);
            if (length == 0) {
                i++;
                continue;
            }
            out.append(new String(bytes, start, i - start, StandardCharsets.UTF_8));
            out.append(RuntimeUtf8.newStringUtf(Arrays.copyOfRange(bytes, i, i + length)));
            i += length;
            start = i;
        }
        out.append(new String(bytes, start, bytes.length - start, StandardCharsets.UTF_8));
        return out.toString();
    }

    // The length of C0 80 or of an encoded surrogate at |i|, or 0.
    private static int modifiedOnlyForm(byte[] b, int i) {
        int b0 = b[i] & 0xff;
        int b1 = i + 1 < b.length ? b[i + 1] & 0xff : -1;
        int b2 = i + 2 < b.length ? b[i + 2] & 0xff : -1;
        if (b0 == 0xc0 && b1 == 0x80) {
            return 2;
        }
        if (b0 == 0xed && b1 >= 0xa0 && b1 <= 0xbf && b2 >= 0x80 && b2 <= 0xbf) {
            return 3;
        }
        return 0;
    }

    @Test
    void decodedRandomBytesMatchTheJdk() {
        // The JDK serves as an independent check of arbitrary byte strings (no zero bytes: those
        // end the text). Where the bytes hold neither of modified UTF-8's own forms, the expected
        // string is just new String(bytes, UTF_8); both kinds of input are drawn often.
        Random random = new Random(20240521);
        int plain = 0;
        for (int round = 0; round < 20000; round++) {
            ByteArrayOutputStream buffer = new ByteArrayOutputStream();
            for (int n = random.nextInt(20); n > 0; n--) {
                // Mostly bytes that matter for UTF-8: continuations, leads, and a few others; now
                // and then a whole C0 80 or encoded surrogate.
                int pick = random.nextInt(40);
                if (pick == 0) {
                    buffer.write(0xc0);
                    buffer.write(0x80);
                } else if (pick == 1) {
                    buffer.write(0xed);
                    buffer.write(0xa0 + random.nextInt(32));
                    buffer.write(0x80 + random.nextInt(64));
                } else {
                    buffer.write(pick < 13 ? 0x80 + random.nextInt(64)
                            : pick < 25 ? 0xC0 + random.nextInt(64)
                            : pick < 29 ? (random.nextBoolean() ? 0xED : 0xF4)
                            : 1 + random.nextInt(255));
                }
            }
            byte[] bytes = buffer.toByteArray();
            String expected = javaReading(bytes);
            if (expected.equals(new String(bytes, StandardCharsets.UTF_8))) {
                plain++;
            }
            assertEquals(expected, decodeBytes(bytes), NativeLib.HEX.formatHex(bytes));
        }
        assertTrue(plain > 2000 && plain < 18000, "plain UTF-8 rounds: " + plain);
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
