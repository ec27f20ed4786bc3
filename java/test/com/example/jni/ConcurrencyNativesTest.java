package com.example.jni;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The natives called from 8 Java threads at once: results equal those of one thread. */
class ConcurrencyNativesTest {
    static final int THREADS = 8;
    static final int ROUNDS = 200;

    @BeforeAll
    static void load() {
        NativeLib.load();
    }

    /** Runs task(t) on THREADS threads that start together, and returns their results. */
    static <T> List<T> onThreads(java.util.function.IntFunction<Callable<T>> task) throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        CountDownLatch start = new CountDownLatch(1);
        try {
            List<Future<T>> futures = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                Callable<T> body = task.apply(t);
                futures.add(pool.submit(() -> {
                    start.await();
                    return body.call();
                }));
            }
            start.countDown();
            List<T> results = new ArrayList<>();
            for (Future<T> f : futures) {
                results.add(f.get(5, TimeUnit.MINUTES));
            }
            return results;
        } finally {
            pool.shutdownNow();
        }
    }

    static String message(int thread, int round) {
        return "thread " + thread + " round " + round + " \ud83d\ude00";
    }

    @Test
    void sharedHandle() throws Exception {
        long key = sig.importPkey(sig.newPkey());
        try {
            String[][] expected = new String[THREADS][ROUNDS];
            for (int t = 0; t < THREADS; t++) {
                for (int r = 0; r < ROUNDS; r++) {
                    expected[t][r] = sig.sigmessage(key, message(t, r));
                }
            }
            String tx = TransactionNativesTest.ONE;
            String signedTx = sig.sigTx(key, tx);
            String pub = sig.GetPubStr(key);
            String addr = sig.GetAddr(key);
            String hex = sig.ExportPriHexStr(key);
            List<String[]> got = onThreads(t -> () -> {
                String[] out = new String[ROUNDS];
                for (int r = 0; r < ROUNDS; r++) {
                    out[r] = sig.sigmessage(key, message(t, r));
                    assertTrue(sig.vefmessage(key, message(t, r), out[r]));
                    assertEquals(out[r], sig.sigMessage(key, message(t, r)));
                    if (r % 20 == 0) {
                        assertEquals(signedTx, sig.sigTx(key, tx));
                        assertEquals(pub, sig.GetPubStr(key));
                        assertEquals(addr, sig.GetAddr(key));
                        assertEquals(hex, sig.ExportPriHexStr(key));
                        assertEquals(0, NativeLib.check(hex, addr));
                    }
                }
                return out;
            });
            for (int t = 0; t < THREADS; t++) {
                assertArrayEquals(expected[t], got.get(t), "thread " + t);
            }
        } finally {
            sig.freePrikey(key);
        }
    }

    @Test
    void separateHandles() throws Exception {
        List<Boolean> ok = onThreads(t -> () -> {
            for (int r = 0; r < ROUNDS / 10; r++) {
                byte[] seed = sig.newSeed();
                long a = sig.importSeed(seed);
                long b = sig.ImportPriHexStr(sig.ExportPriHexStr(a));
                long c = sig.importPkey(sig.newPkey());
                try {
                    assertArrayEquals(seed, sig.ImportMnemoic(sig.ExportMnemoic(seed)));
                    assertEquals(sig.GetPubStr(a), sig.GetPubStr(b));
                    assertEquals(sig.GetAddr(a), sig.GetAddr(b));
                    String s = sig.sigmessage(a, message(t, r));
                    assertEquals(s, sig.sigmessage(b, message(t, r)));
                    assertTrue(sig.vefmessage(b, message(t, r), s));
                    assertEquals(sig.sigTx(a, TransactionNativesTest.ONE),
                            sig.sigTx(b, TransactionNativesTest.ONE));
                    assertTrue(!sig.GetPubStr(c).equals(sig.GetPubStr(a)));
                } finally {
                    sig.freePrikey(a);
                    sig.freePrikey(b);
                    sig.freePrikey(c);
                }
            }
            return true;
        });
        assertEquals(THREADS, ok.size());
    }
}
