package com.example.jni;

import static com.example.jni.NativeLib.utf8;
import static com.example.jni.TxCodec.b64;
import static com.example.jni.TxCodec.list;
import static com.example.jni.TxCodec.obj;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.security.PublicKey;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.NullSource;
import org.junit.jupiter.params.provider.ValueSource;

/** sigTx: every signature it writes is checked with the JDK over a Java rebuild of its text. */
class TransactionNativesTest {
    static long key;
    static byte[] der;
    static PublicKey jdkPublic;

    @BeforeAll
    static void makeKey() throws Exception {
        NativeLib.load();
        key = sig.importPkey(sig.newPkey());
        der = Base64.getDecoder().decode(sig.GetPubStr(key));
        jdkPublic = TxCodec.publicKeyFromDer(der);
    }

    @AfterAll
    static void freeKey() {
        sig.freePrikey(key);
    }

    static String input(String hash, int n, int sequence) {
        return "{\"prevOut\":[{\"hash\":\"" + hash + "\",\"n\":" + n + "}],\"sequence\":" + sequence + "}";
    }

    static String tx(List<String> owners, List<String> inputs, String extra) {
        StringBuilder b = new StringBuilder("{\"version\":1,\"time\":\"1700000000123456\",");
        b.append("\"identity\":\"1KeLsdkIdentity\",\"utxo\":{\"owner\":[");
        for (int i = 0; i < owners.size(); i++) {
            b.append(i == 0 ? "" : ",").append('"').append(owners.get(i)).append('"');
        }
        b.append("],\"vin\":[").append(String.join(",", inputs)).append("],");
        b.append("\"vout\":[{\"value\":\"900\",\"addr\":\"1Receiver\"},{\"value\":\"-1\",\"addr\":\"1Change\"}]}");
        b.append(",\"type\":\"tx\",\"txType\":1").append(extra).append('}');
        return b.toString();
    }

    static final String ONE = tx(List.of("1Owner"), List.of(input("aa11", 0, 1)), "");

    /**
     * Checks every input signature of the signed transaction against the unsigned one, and every
     * new multi-signature entry against the signed utxo block without its multiSign list.
     */
    static void assertSignedBy(String unsignedJson, String signedJson, int signedInputs,
            int newMultiSigns) throws Exception {
        Map<String, Object> before = obj(TxCodec.parseJson(unsignedJson));
        Map<String, Object> after = obj(TxCodec.parseJson(signedJson));
        List<Object> vinBefore = list(obj(before.get("utxo")).get("vin"));
        Map<String, Object> utxo = obj(after.get("utxo"));
        List<Object> vinAfter = list(utxo.get("vin"));
        assertEquals(vinBefore.size(), vinAfter.size());
        for (int i = 0; i < signedInputs; i++) {
            Map<String, Object> vinSign = obj(obj(vinAfter.get(i)).get("vinSign"));
            assertArrayEquals(der, b64(vinSign.get("pub")), "input " + i + " pub");
            // The input is signed as it came in (with its old vinSign, if it had one).
            String text = TxCodec.signingText(TxCodec.encodeInput(obj(vinBefore.get(i))));
            assertEquals(64, text.length());
            assertTrue(TxCodec.jdkVerify(jdkPublic, utf8(text), b64(vinSign.get("sign"))),
                    "input " + i + " signature");
        }
        List<Object> multi = list(utxo.get("multiSign"));
        int old = list(obj(before.get("utxo")).get("multiSign")).size();
        assertEquals(old + newMultiSigns, multi.size());
        Map<String, Object> bare = new LinkedHashMap<>(utxo);
        bare.remove("multiSign");
        String text = TxCodec.signingText(TxCodec.encodeUtxo(bare));
        for (int i = old; i < multi.size(); i++) {
            Map<String, Object> entry = obj(multi.get(i));
            assertArrayEquals(der, b64(entry.get("pub")));
            assertTrue(TxCodec.jdkVerify(jdkPublic, utf8(text), b64(entry.get("sign"))),
                    "multiSign " + i);
        }
    }

    @Test
    void signsInputAndOwner() throws Exception {
        String signed = sig.sigTx(key, ONE);
        assertSignedBy(ONE, signed, 1, 1);
        // Everything else comes back as it went in.
        Map<String, Object> in = obj(TxCodec.parseJson(ONE));
        Map<String, Object> out = obj(TxCodec.parseJson(signed));
        for (String field : new String[] {"version", "time", "identity", "type", "txType"}) {
            assertEquals(in.get(field), out.get(field), field);
        }
        assertEquals(obj(in.get("utxo")).get("vout"), obj(out.get("utxo")).get("vout"));
        assertEquals(signed, sig.sigTx(key, ONE), "signing is deterministic");
    }

    @Test
    void emojiInStringFieldsSurvives() throws Exception {
        // Characters outside the Basic Multilingual Plane (4 UTF-8 bytes) in a field outside the
        // signed block and in an owner, whose UTF-8 bytes the multi-signature covers.
        String info = "coffee \u2615 paid \ud83d\ude00\ud83d\udc4d caf\u00e9";
        String owner = "1Owner\ud83d\ude80";
        String unsigned = tx(List.of(owner), List.of(input("bb22", 3, 0)),
                ",\"info\":\"" + info + "\"");
        String signed = sig.sigTx(key, unsigned);
        assertFalse(signed.contains("\ufffd"), signed);
        Map<String, Object> out = obj(TxCodec.parseJson(signed));
        assertEquals(info, out.get("info"));
        assertEquals(List.of(owner), obj(out.get("utxo")).get("owner"));
        assertSignedBy(unsigned, signed, 1, 1);
    }

    @Test
    void tenInputsTwoOwners() throws Exception {
        List<String> owners = new ArrayList<>();
        List<String> inputs = new ArrayList<>();
        for (int i = 0; i < 10; i++) {
            owners.add(i % 2 == 0 ? "1OwnerB" : "1OwnerA");
            inputs.add(input(String.format("%064x", i), i, i));
        }
        String unsigned = tx(owners, inputs, "");
        assertSignedBy(unsigned, sig.sigTx(key, unsigned), 10, 2);
    }

    @Test
    void contractInputIsNotSignedAndExtraInputsStayUnsigned() throws Exception {
        String contract = "{\"prevOut\":[{\"hash\":\"cc33\"}],\"contractAddr\":\"0xC0ntract\"}";
        String unsigned = tx(List.of("1Owner"), List.of(contract, input("dd44", 1, 0)), "");
        String signed = sig.sigTx(key, unsigned);
        List<Object> vin = list(obj(obj(TxCodec.parseJson(signed)).get("utxo")).get("vin"));
        assertNull(obj(vin.get(0)).get("vinSign"), "contract input keeps no signature");
        assertNull(obj(vin.get(1)).get("vinSign"), "no owner for the second input");
        assertSignedBy(unsigned, signed, 0, 1);
    }

    @Test
    void resigningSignsOverTheOldSignature() throws Exception {
        String once = sig.sigTx(key, ONE);
        String twice = sig.sigTx(key, once);
        assertSignedBy(once, twice, 1, 1);
        assertEquals(2, list(obj(obj(TxCodec.parseJson(twice)).get("utxo")).get("multiSign")).size());
    }

    @ParameterizedTest
    @NullSource
    @ValueSource(strings = {"", "not json", "{", "[]", "{\"foo\":1}", "{\"utxo\":{\"owner\":7}}",
            "{\"time\":\"-5\"}", "\ud83d\ude00"})
    void textThatIsNotATransactionGivesAnEmptyOne(String text) {
        assertEquals("{\"utxo\":{}}", sig.sigTx(key, text));
        assertEquals("{\"utxo\":{}}", sig.sigTx(0, text));
    }

    @Test
    void nullHandleWritesEmptySignatures() throws Exception {
        String signed = sig.sigTx(0, ONE);
        Map<String, Object> utxo = obj(obj(TxCodec.parseJson(signed)).get("utxo"));
        Map<String, Object> vinSign = obj(obj(list(utxo.get("vin")).get(0)).get("vinSign"));
        assertTrue(vinSign.isEmpty(), signed);
        assertEquals(1, list(utxo.get("multiSign")).size());
    }

    @Test
    void moreOwnersThanInputsSignTheInputAndEveryOwner() throws Exception {
        // The owners past the last input have no input to sign, but each gets its multiSign entry.
        String unsigned = tx(List.of("1A", "1B", "1C"), List.of(input("ee55", 0, 0)), "");
        assertSignedBy(unsigned, sig.sigTx(key, unsigned), 1, 3);
    }
}
