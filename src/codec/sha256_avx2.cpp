// SHA-256 compression with AVX2 and BMI2, two blocks at a time: one 256-bit vector holds four
// schedule words of the first block in its low half and the same four of the second block in its
// high half, so each vector step extends both schedules. The rounds stay scalar (BMI2 rotates
// without a copy) and read the schedule plus round constant from a stack table; the schedule
// steps are spread among the first block's rounds so the vector units work while the rounds
// wait on their dependency chain. Only functions marked SHA2_AVX2 use these instructions, and
// sha2.cpp calls them only after CPUID and XGETBV reported AVX2, BMI2 and the YMM state.
//
// Like every compression routine, this one wipes nothing: sha2.cpp wipes the stack it used,
// the table included, once it returns.

#include "codec/sha2_internal.h"

#if SHA2_HAVE_X86

#include <immintrin.h>

#define SHA2_AVX2 __attribute__((target("avx2,bmi2")))

namespace sha2_internal {
namespace {

SHA2_AVX2 inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// FIPS 180-4, 4.1.2, on eight words at once (rotations as two shifts).
SHA2_AVX2 inline __m256i small_sigma0(__m256i x) {
    return _mm256_xor_si256(
        _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi32(x, 7), _mm256_srli_epi32(x, 18)),
                         _mm256_srli_epi32(x, 3)),
        _mm256_xor_si256(_mm256_slli_epi32(x, 25), _mm256_slli_epi32(x, 14)));
}

SHA2_AVX2 inline __m256i small_sigma1(__m256i x) {
    return _mm256_xor_si256(
        _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi32(x, 17), _mm256_srli_epi32(x, 19)),
                         _mm256_srli_epi32(x, 10)),
        _mm256_xor_si256(_mm256_slli_epi32(x, 15), _mm256_slli_epi32(x, 13)));
}

// Adds the round constants of words 4i to 4i+3 and files them for both blocks.
SHA2_AVX2 inline void store_wk(uint32_t (*wk)[64], __m256i w, int i) {
    const __m256i k = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(K256 + 4 * i)));
    const __m256i sum = _mm256_add_epi32(w, k);
    _mm_store_si128(reinterpret_cast<__m128i*>(wk[0] + 4 * i), _mm256_castsi256_si128(sum));
    _mm_store_si128(reinterpret_cast<__m128i*>(wk[1] + 4 * i), _mm256_extracti128_si256(sum, 1));
}

// Schedule words 4i to 4i+3 (FIPS 180-4, 6.2.2 step 1) from the window w16 (words 4i-16..4i-13),
// w12, w8 and w4 (words 4i-4..4i-1). Words 4i and 4i+1 take sigma1 of words 4i-2 and 4i-1; words
// 4i+2 and 4i+3 then take sigma1 of the two just made.
SHA2_AVX2 inline __m256i next_words(__m256i w16, __m256i w12, __m256i w8, __m256i w4) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i t =
        _mm256_add_epi32(_mm256_add_epi32(w16, small_sigma0(_mm256_alignr_epi8(w12, w16, 4))),
                         _mm256_alignr_epi8(w4, w8, 4));
    t = _mm256_add_epi32(
        t, _mm256_blend_epi32(zero, small_sigma1(_mm256_shuffle_epi32(w4, 0xFE)), 0x33));
    return _mm256_add_epi32(
        t, _mm256_blend_epi32(zero, small_sigma1(_mm256_shuffle_epi32(t, 0x40)), 0xCC));
}

}  // namespace

// One round; |bc| carries b ^ c from the round before, which is the next round's b ^ c once a
// and b have moved on, so Maj costs two operations.
#define SHA2_ROUND(a, b, c, d, e, f, g, h, wk)                                          \
    do {                                                                                \
        const uint32_t t1 =                                                             \
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + (wk);  \
        const uint32_t ab = a ^ b;                                                      \
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + (b ^ (ab & bc)); \
        bc = ab;                                                                        \
        d += t1;                                                                        \
        h = t1 + t2;                                                                    \
    } while (0)

#define SHA2_ROUNDS4(w, j)                            \
    SHA2_ROUND(a, b, c, d, e, f, g, h, (w)[(j)]);     \
    SHA2_ROUND(h, a, b, c, d, e, f, g, (w)[(j) + 1]); \
    SHA2_ROUND(g, h, a, b, c, d, e, f, (w)[(j) + 2]); \
    SHA2_ROUND(f, g, h, a, b, c, d, e, (w)[(j) + 3])

#define SHA2_ROUNDS4_ODD(w, j)                        \
    SHA2_ROUND(e, f, g, h, a, b, c, d, (w)[(j)]);     \
    SHA2_ROUND(d, e, f, g, h, a, b, c, (w)[(j) + 1]); \
    SHA2_ROUND(c, d, e, f, g, h, a, b, (w)[(j) + 2]); \
    SHA2_ROUND(b, c, d, e, f, g, h, a, (w)[(j) + 3])

// Step i of the schedule (words 4i to 4i+3) into window slot |slot| (i % 4).
#define SHA2_STEP(slot, i)                                                                        \
    do {                                                                                          \
        x[(slot)] =                                                                               \
            next_words(x[(slot)], x[((slot) + 1) & 3], x[((slot) + 2) & 3], x[((slot) + 3) & 3]); \
        store_wk(wk, x[(slot)], (i));                                                             \
    } while (0)

SHA2_AVX2 void sha256_blocks_avx2(uint32_t state[8], const uint8_t* data, size_t blocks) {
    const __m256i bswap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    alignas(32) uint32_t wk[2][64];
    while (blocks > 0) {
        // A last odd block is paired with itself; its second schedule is not used.
        const uint8_t* second = blocks > 1 ? data + 64 : data;
        __m256i x[4];
        for (int i = 0; i < 4; ++i) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i));
            x[i] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1),
                                       bswap);
            store_wk(wk, x[i], i);
        }

        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint32_t bc = b ^ c;
        const uint32_t* w = wk[0];
        // Rounds 4i-16 to 4i-13 run beside schedule step i.
        for (int j = 0; j < 48; j += 16) {
            SHA2_STEP(0, j / 4 + 4);
            SHA2_ROUNDS4(w, j);
            SHA2_STEP(1, j / 4 + 5);
            SHA2_ROUNDS4_ODD(w, j + 4);
            SHA2_STEP(2, j / 4 + 6);
            SHA2_ROUNDS4(w, j + 8);
            SHA2_STEP(3, j / 4 + 7);
            SHA2_ROUNDS4_ODD(w, j + 12);
        }
        SHA2_ROUNDS4(w, 48);
        SHA2_ROUNDS4_ODD(w, 52);
        SHA2_ROUNDS4(w, 56);
        SHA2_ROUNDS4_ODD(w, 60);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        if (blocks == 1) {
            break;
        }

        a = state[0];
        b = state[1];
        c = state[2];
        d = state[3];
        e = state[4];
        f = state[5];
        g = state[6];
        h = state[7];
        bc = b ^ c;
        w = wk[1];
        for (int j = 0; j < 64; j += 8) {
            SHA2_ROUNDS4(w, j);
            SHA2_ROUNDS4_ODD(w, j + 4);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        data += 128;
        blocks -= 2;
    }
}

}  // namespace sha2_internal

#endif  // SHA2_HAVE_X86
