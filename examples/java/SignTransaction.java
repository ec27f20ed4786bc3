import com.example.jni.sig;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.security.KeyFactory;
import java.security.MessageDigest;
import java.security.PublicKey;
import java.security.Signature;
import java.security.spec.X509EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The library's main job, from Java: make a key, sign an unsigned transaction, and check the
 * input's signature with the JDK's own Ed25519 implementation.
 *
 * <p>Run from an installed tree: java -Djava.library.path=PREFIX/lib
 * -cp PREFIX/share/java/kel_sdk_jni.jar SignTransaction.java
 */
public final class SignTransaction {
    // One input spending output 0 of a previous transaction, one owner, two outputs.
    static final String PREV_HASH = "4f3b9a06c1d2e5f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1";
    static final int PREV_N = 0;
    static final int SEQUENCE = 1;

    public static void main(String[] args) throws Exception {
        // The JNI library finds the companion library beside itself (its RUNPATH is $ORIGIN).
        System.loadLibrary("kel_sdk_jni_v0.1.0");

        // A new key: newPkey gives Base64 of its PEM text, importPkey turns that into a handle.
        String pemBase64 = sig.newPkey();
        long key = sig.importPkey(pemBase64);
        if (key == 0) {
            throw new IllegalStateException("importPkey failed");
        }
        try {
            String pub = sig.GetPubStr(key);
            System.out.println("public key (Base64 of the 44-byte DER): " + pub);

            String unsigned = "{\"version\":1,\"time\":\"1700000000000000\",\"utxo\":{"
                    + "\"owner\":[\"" + sig.GetAddr(key) + "\"],"
                    + "\"vin\":[{\"prevOut\":[{\"hash\":\"" + PREV_HASH + "\",\"n\":" + PREV_N + "}],"
                    + "\"sequence\":" + SEQUENCE + "}],"
                    + "\"vout\":[{\"value\":\"2500\",\"addr\":\"1ReceiverAddressExample\"},"
                    + "{\"value\":\"7400\",\"addr\":\"1ChangeAddressExample\"}]},"
                    + "\"type\":\"tx\",\"info\":\"coffee \u2615 \ud83d\ude00\"}";
            System.out.println("unsigned transaction: " + unsigned);

            String signed = sig.sigTx(key, unsigned);
            System.out.println("signed transaction:   " + signed);

            // The input's signature covers the text of the SHA-256 (64 lowercase hex characters) of
            // the input's protobuf encoding as it was before signing; rebuild it here.
            Map<String, Object> vinSign = member(member(first(member(member(
                    Json.parse(signed), "utxo"), "vin")), "vinSign"));
            byte[] signature = Base64.getDecoder().decode((String) vinSign.get("sign"));
            byte[] der = Base64.getDecoder().decode((String) vinSign.get("pub"));
            String signingText = sha256Hex(encodeInput(PREV_HASH, PREV_N, SEQUENCE));
            System.out.println("input signing text:   " + signingText);

            PublicKey jdkKey = KeyFactory.getInstance("Ed25519")
                    .generatePublic(new X509EncodedKeySpec(der));
            Signature verifier = Signature.getInstance("Ed25519");
            verifier.initVerify(jdkKey);
            verifier.update(signingText.getBytes(StandardCharsets.US_ASCII));
            boolean ok = verifier.verify(signature) && pub.equals(vinSign.get("pub"));
            System.out.println("JDK Ed25519 verifies the input signature: " + ok);
            if (!ok) {
                System.exit(1);
            }
        } finally {
            sig.freePrikey(key);
        }
    }

    /** CTxInput { prevOut: [CTxPrevOutput { hash = 1, n = 2 }] = 1, sequence = 3 }. */
    static byte[] encodeInput(String hash, int n, int sequence) {
        ByteArrayOutputStream prev = new ByteArrayOutputStream();
        field(prev, 1, hash.getBytes(StandardCharsets.UTF_8));
        if (n != 0) {
            varint(prev, (2 << 3));
            varint(prev, n);
        }
        ByteArrayOutputStream in = new ByteArrayOutputStream();
        field(in, 1, prev.toByteArray());
        if (sequence != 0) {
            varint(in, (3 << 3));
            varint(in, sequence);
        }
        return in.toByteArray();
    }

    static void field(ByteArrayOutputStream out, int number, byte[] bytes) {
        varint(out, (number << 3) | 2);
        varint(out, bytes.length);
        out.writeBytes(bytes);
    }

    static void varint(ByteArrayOutputStream out, long v) {
        while ((v & ~0x7FL) != 0) {
            out.write((int) ((v & 0x7F) | 0x80));
            v >>>= 7;
        }
        out.write((int) v);
    }

    static String sha256Hex(byte[] data) throws Exception {
        return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(data));
    }

    @SuppressWarnings("unchecked")
    static Map<String, Object> member(Object o) {
        return (Map<String, Object>) o;
    }

    static Object member(Object o, String name) {
        return member(o).get(name);
    }

    static Object first(Object list) {
        return ((List<?>) list).get(0);
    }

    /** Just enough JSON for the transaction text: objects, arrays, strings, numbers. */
    static final class Json {
        private final String s;
        private int pos;

        private Json(String s) {
            this.s = s;
        }

        static Object parse(String text) {
            return new Json(text).value();
        }

        private Object value() {
            char c = s.charAt(pos);
            if (c == '{') {
                Map<String, Object> map = new LinkedHashMap<>();
                pos++;
                while (s.charAt(pos) != '}') {
                    String name = string();
                    pos++; // ':'
                    map.put(name, value());
                    if (s.charAt(pos) == ',') {
                        pos++;
                    }
                }
                pos++;
                return map;
            }
            if (c == '[') {
                List<Object> list = new ArrayList<>();
                pos++;
                while (s.charAt(pos) != ']') {
                    list.add(value());
                    if (s.charAt(pos) == ',') {
                        pos++;
                    }
                }
                pos++;
                return list;
            }
            if (c == '"') {
                return string();
            }
            int start = pos;
            while (",}]".indexOf(s.charAt(pos)) < 0) {
                pos++;
            }
            return s.substring(start, pos);
        }

        private String string() {
            StringBuilder b = new StringBuilder();
            pos++; // opening quote
            for (char c = s.charAt(pos++); c != '"'; c = s.charAt(pos++)) {
                if (c == '\\') {
                    char e = s.charAt(pos++);
                    if (e == 'u') {
                        c = (char) Integer.parseInt(s.substring(pos, pos + 4), 16);
                        pos += 4;
                    } else {
                        c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    }
                }
                b.append(c);
            }
            return b.toString();
        }
    }
}
