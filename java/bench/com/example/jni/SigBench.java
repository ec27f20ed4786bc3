package com.example.jni;

import java.nio.charset.StandardCharsets;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.PublicKey;
import java.security.Signature;
import java.security.spec.EdECPrivateKeySpec;
import java.security.spec.NamedParameterSpec;
import java.security.spec.X509EncodedKeySpec;
import java.util.Arrays;
import java.util.Base64;
import java.util.HexFormat;

/**
 * Benchmark of the natives beside the JDK's own Ed25519, in one JVM run: signing a 64-byte
 * message (sigmessage, JNI crossing and Base64 included, against Signature "Ed25519" with the same
 * key), verifying it (vefmessage against the JDK's verification) and signing a 10-input
 * transaction (sigTx). Each figure is the median of several timed rounds after warm-up rounds.
 *
 * <p>Usage: java -Djava.library.path=DIR -cp kel_sdk_jni.jar:bench.jar com.example.jni.SigBench
 * [rounds] [calls per round]
 */
public final class SigBench {
    private SigBench() {}

    interface Op {
        Object run() throws Exception;
    }

    static volatile Object sink;

    /** Median time of one call in nanoseconds. */
    static double median(Op op, int warmups, int rounds, int calls) throws Exception {
        for (int w = 0; w < warmups; w++) {
            for (int i = 0; i < calls; i++) {
                sink = op.run();
            }
        }
        double[] perCall = new double[rounds];
        for (int r = 0; r < rounds; r++) {
            long start = System.nanoTime();
            for (int i = 0; i < calls; i++) {
                sink = op.run();
            }
            perCall[r] = (System.nanoTime() - start) / (double) calls;
        }
        Arrays.sort(perCall);
        return rounds % 2 == 1 ? perCall[rounds / 2]
                : (perCall[rounds / 2 - 1] + perCall[rounds / 2]) / 2;
    }

    static String tenInputTransaction() {
        StringBuilder owners = new StringBuilder();
        StringBuilder vin = new StringBuilder();
        for (int i = 0; i < 10; i++) {
            owners.append(i == 0 ? "" : ",").append("\"1BenchOwner").append(i % 3).append('"');
            vin.append(i == 0 ? "" : ",").append("{\"prevOut\":[{\"hash\":\"")
                    .append(String.format("%064x", 1000 + i)).append("\",\"n\":").append(i)
                    .append("}],\"sequence\":").append(i + 1).append('}');
        }
        return "{\"version\":1,\"time\":\"1700000000000000\",\"utxo\":{\"owner\":[" + owners
                + "],\"vin\":[" + vin + "],\"vout\":[{\"value\":\"100\",\"addr\":\"1To\"}]},"
                + "\"type\":\"tx\"}";
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("kel_sdk_v0.1.0");
        System.loadLibrary("kel_sdk_jni_v0.1.0");
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 15;
        int calls = args.length > 1 ? Integer.parseInt(args[1]) : 2000;
        int warmups = 5;

        long key = sig.importPkey(sig.newPkey());
        byte[] raw = HexFormat.of().parseHex(sig.ExportPriHexStr(key));
        byte[] der = Base64.getDecoder().decode(sig.GetPubStr(key));
        KeyFactory kf = KeyFactory.getInstance("Ed25519");
        PrivateKey jdkPrivate = kf.generatePrivate(new EdECPrivateKeySpec(NamedParameterSpec.ED25519, raw));
        PublicKey jdkPublic = kf.generatePublic(new X509EncodedKeySpec(der));

        String msg = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"; // 64 bytes
        byte[] msgBytes = msg.getBytes(StandardCharsets.UTF_8);
        String sigText = sig.sigmessage(key, msg);
        byte[] sigBytes = Base64.getDecoder().decode(sigText);
        Signature jdkSigner = Signature.getInstance("Ed25519");
        Signature jdkVerifier = Signature.getInstance("Ed25519");
        String tx = tenInputTransaction();

        // Same key, same message, same signature on both sides.
        jdkSigner.initSign(jdkPrivate);
        jdkSigner.update(msgBytes);
        if (!Arrays.equals(jdkSigner.sign(), sigBytes)) {
            throw new IllegalStateException("JDK and library signatures differ");
        }

        double sign = median(() -> sig.sigmessage(key, msg), warmups, rounds, calls);
        double jdkSign = median(() -> {
            jdkSigner.initSign(jdkPrivate);
            jdkSigner.update(msgBytes);
            return jdkSigner.sign();
        }, warmups, rounds, calls / 4 + 1);
        double verify = median(() -> sig.vefmessage(key, msg, sigText), warmups, rounds, calls);
        double jdkVerify = median(() -> {
            jdkVerifier.initVerify(jdkPublic);
            jdkVerifier.update(msgBytes);
            return jdkVerifier.verify(sigBytes);
        }, warmups, rounds, calls / 4 + 1);
        double sigTx = median(() -> sig.sigTx(key, tx), warmups, rounds, calls / 10 + 1);
        double crossing = median(() -> sig.Base64Encode(msg), warmups, rounds, calls * 5);
        sig.freePrikey(key);

        System.out.printf("rounds %d (median), calls per round %d, warm-up rounds %d%n", rounds, calls,
                warmups);
        System.out.printf("sigmessage, 64-byte message      %10.2f us%n", sign / 1e3);
        System.out.printf("JDK Ed25519 sign, same message   %10.2f us   ratio JDK/sigmessage %6.2fx%n",
                jdkSign / 1e3, jdkSign / sign);
        System.out.printf("vefmessage, 64-byte message      %10.2f us%n", verify / 1e3);
        System.out.printf("JDK Ed25519 verify, same message %10.2f us   ratio JDK/vefmessage %6.2fx%n",
                jdkVerify / 1e3, jdkVerify / verify);
        System.out.printf("sigTx, 10 inputs, 3 owners       %10.2f us%n", sigTx / 1e3);
        System.out.printf("Base64Encode of 64 bytes (a JNI crossing with its conversions) %8.2f us"
                + " = %.1f%% of sigmessage%n", crossing / 1e3, 100 * crossing / sign);
    }
}
