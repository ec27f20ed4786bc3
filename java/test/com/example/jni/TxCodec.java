package com.example.jni;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.KeyFactory;
import java.security.MessageDigest;
import java.security.PrivateKey;
import java.security.PublicKey;
import java.security.Signature;
import java.security.spec.EdECPrivateKeySpec;
import java.security.spec.NamedParameterSpec;
import java.security.spec.X509EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * An independent rebuild, in Java, of what the library signs: a small JSON reader for the
 * transaction JSON, the protobuf wire encoding of CTxInput and CTxUtxo (fields in field-number
 * order, default values left out), the signing text (lowercase hex SHA-256 of the encoding) and
 * the JDK's own Ed25519.
 */
final class TxCodec {
    private TxCodec() {}

    // ---- JSON (objects keep their member order) ----

    static Object parseJson(String text) {
        JsonReader r = new JsonReader(text);
        Object v = r.value();
        r.skipSpace();
        if (r.pos != text.length()) {
            throw new IllegalArgumentException("trailing text at " + r.pos);
        }
        return v;
    }

    @SuppressWarnings("unchecked")
    static Map<String, Object> obj(Object o) {
        return (Map<String, Object>) o;
    }

    @SuppressWarnings("unchecked")
    static List<Object> list(Object o) {
        return o == null ? List.of() : (List<Object>) o;
    }

    private static final class JsonReader {
        final String s;
        int pos;

        JsonReader(String s) {
            this.s = s;
        }

        void skipSpace() {
            while (pos < s.length() && " \t\r\n".indexOf(s.charAt(pos)) >= 0) {
                pos++;
            }
        }

        char peek() {
            skipSpace();
            if (pos >= s.length()) {
                throw new IllegalArgumentException("unexpected end");
            }
            return s.charAt(pos);
        }

        void expect(char c) {
            if (peek() != c) {
                throw new IllegalArgumentException("expected " + c + " at " + pos);
            }
            pos++;
        }

        Object value() {
            char c = peek();
            if (c == '{') {
                Map<String, Object> m = new LinkedHashMap<>();
                pos++;
                if (peek() == '}') {
                    pos++;
                    return m;
                }
                do {
                    String k = string();
                    expect(':');
                    m.put(k, value());
                } while (comma('}'));
                return m;
            }
            if (c == '[') {
                List<Object> l = new ArrayList<>();
                pos++;
                if (peek() == ']') {
                    pos++;
                    return l;
                }
                do {
                    l.add(value());
                } while (comma(']'));
                return l;
            }
            if (c == '"') {
                return string();
            }
            int start = pos;
            while (pos < s.length() && ",}] \t\r\n".indexOf(s.charAt(pos)) < 0) {
                pos++;
            }
            String word = s.substring(start, pos);
            switch (word) {
                case "true":
                    return Boolean.TRUE;
                case "false":
                    return Boolean.FALSE;
                case "null":
                    return null;
                default:
                    return Long.parseLong(word);
            }
        }

        boolean comma(char close) {
            char c = peek();
            pos++;
            if (c == ',') {
                return true;
            }
            if (c == close) {
                return false;
            }
            throw new IllegalArgumentException("expected , or " + close + " at " + (pos - 1));
        }

        String string() {
            expect('"');
            StringBuilder b = new StringBuilder();
            while (true) {
                char c = s.charAt(pos++);
                if (c == '"') {
                    return b.toString();
                }
                if (c != '\\') {
                    b.append(c);
                    continue;
                }
                char e = s.charAt(pos++);
                switch (e) {
                    case 'u':
                        b.append((char) Integer.parseInt(s.substring(pos, pos + 4), 16));
                        pos += 4;
                        break;
                    case 'n':
                        b.append('\n');
                        break;
                    case 't':
                        b.append('\t');
                        break;
                    case 'r':
                        b.append('\r');
                        break;
                    case 'b':
                        b.append('\b');
                        break;
                    case 'f':
                        b.append('\f');
                        break;
                    default:
                        b.append(e); // \" \\ \/
                }
            }
        }
    }

    // ---- protobuf wire encoding ----

    private static final class Pb {
        final ByteArrayOutputStream out = new ByteArrayOutputStream();

        void varint(long v) {
            while ((v & ~0x7FL) != 0) {
                out.write((int) ((v & 0x7F) | 0x80));
                v >>>= 7;
            }
            out.write((int) v);
        }

        void tag(int field, int wire) {
            varint((field << 3) | wire);
        }

        void number(int field, long v) {
            if (v != 0) {
                tag(field, 0);
                varint(v);
            }
        }

        void bytes(int field, byte[] b, boolean always) {
            if (b.length != 0 || always) {
                tag(field, 2);
                varint(b.length);
                out.writeBytes(b);
            }
        }

        void text(int field, Object s, boolean always) {
            bytes(field, s == null ? new byte[0] : ((String) s).getBytes(StandardCharsets.UTF_8),
                    always);
        }

        byte[] done() {
            return out.toByteArray();
        }
    }

    static long num(Object o) {
        if (o == null) {
            return 0;
        }
        return o instanceof String ? Long.parseLong((String) o) : (Long) o;
    }

    static byte[] b64(Object o) {
        return o == null ? new byte[0] : Base64.getDecoder().decode((String) o);
    }

    static byte[] encodeSign(Map<String, Object> sign) {
        Pb pb = new Pb();
        pb.bytes(1, b64(sign.get("sign")), false);
        pb.bytes(2, b64(sign.get("pub")), false);
        return pb.done();
    }

    /** CTxInput: prevOut (1), vinSign (2, when present), sequence (3), contractAddr (4). */
    static byte[] encodeInput(Map<String, Object> in) {
        Pb pb = new Pb();
        for (Object p : list(in.get("prevOut"))) {
            Pb prev = new Pb();
            prev.text(1, obj(p).get("hash"), false);
            prev.number(2, num(obj(p).get("n")));
            pb.bytes(1, prev.done(), true);
        }
        if (in.get("vinSign") != null) {
            pb.bytes(2, encodeSign(obj(in.get("vinSign"))), true);
        }
        pb.number(3, num(in.get("sequence")));
        pb.text(4, in.get("contractAddr"), false);
        return pb.done();
    }

    /** CTxUtxo: owner (1), vin (2), vout (3), multiSign (4). */
    static byte[] encodeUtxo(Map<String, Object> utxo) {
        Pb pb = new Pb();
        for (Object o : list(utxo.get("owner"))) {
            pb.text(1, o, true);
        }
        for (Object v : list(utxo.get("vin"))) {
            pb.bytes(2, encodeInput(obj(v)), true);
        }
        for (Object v : list(utxo.get("vout"))) {
            Pb out = new Pb();
            out.number(1, num(obj(v).get("value")));
            out.text(2, obj(v).get("addr"), false);
            pb.bytes(3, out.done(), true);
        }
        for (Object s : list(utxo.get("multiSign"))) {
            pb.bytes(4, encodeSign(obj(s)), true);
        }
        return pb.done();
    }

    /** The text that is signed for an encoded message: lowercase hex SHA-256, 64 characters. */
    static String signingText(byte[] encoding) {
        try {
            return NativeLib.HEX.formatHex(MessageDigest.getInstance("SHA-256").digest(encoding));
        } catch (GeneralSecurityException e) {
            throw new IllegalStateException(e);
        }
    }

    // ---- the JDK's Ed25519 ----

    static PublicKey publicKeyFromDer(byte[] der) throws GeneralSecurityException {
        return KeyFactory.getInstance("Ed25519").generatePublic(new X509EncodedKeySpec(der));
    }

    static PrivateKey privateKeyFromRaw(byte[] raw) throws GeneralSecurityException {
        return KeyFactory.getInstance("Ed25519")
                .generatePrivate(new EdECPrivateKeySpec(NamedParameterSpec.ED25519, raw));
    }

    static boolean jdkVerify(PublicKey pub, byte[] message, byte[] signature)
            throws GeneralSecurityException {
        Signature v = Signature.getInstance("Ed25519");
        v.initVerify(pub);
        v.update(message);
        return v.verify(signature);
    }

    static byte[] jdkSign(PrivateKey key, byte[] message) throws GeneralSecurityException {
        Signature s = Signature.getInstance("Ed25519");
        s.initSign(key);
        s.update(message);
        return s.sign();
    }
}
