package com.example.jni;

import static com.example.jni.NativeLib.HEX;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.Random;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** hexStringToByteArray and byteArrayToHexString. */
class HexNativesTest {
    @BeforeAll
    static void load() {
        NativeLib.load();
    }

    @ParameterizedTest
    @CsvSource(value = {
        "00ff10,00ff10",
        "00ff1,00ff", // 5 digits: 2 bytes, the odd last digit is ignored
        "0aFF,0aff",
        "zz01,0001", // a pair that is not hex gives 0
        "abc,ab",
        "'',''",
        "a,''",
        "0g,00", // one leading digit gives that digit's value
        "FFFFFFFF,ffffffff"})
    void hexToBytes(String text, String bytes) {
        assertArrayEquals(HEX.parseHex(bytes), sig.hexStringToByteArray(text), text);
    }

    @Test
    void bytesToHex() {
        assertEquals("00ff10", sig.byteArrayToHexString(new byte[] {0, (byte) 0xff, 0x10}));
        assertEquals("000fa080", sig.byteArrayToHexString(new byte[] {0, 0x0f, (byte) 0xa0, (byte) 0x80}));
        assertEquals("", sig.byteArrayToHexString(new byte[0]));
    }

    @Test
    void nullGivesNull() {
        assertNull(sig.hexStringToByteArray(null));
        assertNull(sig.byteArrayToHexString(null));
    }

    @Test
    void randomBytesRoundTrip() {
        Random random = new Random(7);
        for (int round = 0; round < 200; round++) {
            byte[] bytes = new byte[random.nextInt(100)];
            random.nextBytes(bytes);
            String hex = sig.byteArrayToHexString(bytes);
            assertEquals(HEX.formatHex(bytes), hex);
            assertArrayEquals(bytes, sig.hexStringToByteArray(hex));
            assertArrayEquals(bytes, sig.hexStringToByteArray(hex.toUpperCase()));
        }
    }
}
