// SHA-512 compression with AVX2 and BMI2, two blocks at a time: each 128-bit half of a 256-bit
// vector holds two schedule words, the low half of the first block and the high half of the
// second, so each vector step extends both schedules (per-half byte shifts line up words t-15 and
// t-7). The rounds stay scalar (BMI2 rotates without a copy) and read the schedule plus round
// constant from a stack table; the schedule steps are spread among the first block's rounds so
// the vector units work while the rounds wait on their dependency chain. Only functions marked
// SHA2_AVX2 use these instructions, and sha2.cpp calls them only after CPUID and XGETBV reported
// AVX2, BMI2 and the YMM state.
//
// Like every compression routine, this one wipes nothing: sha2.cpp wipes the stack it used,
// the table included, once it returns.

#include "codec/sha2_internal.h"

#if SHA2_HAVE_X86

#include <immintrin.h>

#define SHA2_AVX2 __attribute__((target("avx2,bmi2")))

namespace sha2_internal {
namespace {

SHA2_AVX2 inline uint64_t rotr(uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

SHA2_AVX2 inline __m256i rotr4(__m256i x, int n) {
    return _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - n));
}

// Adds the round constants of words 2i and 2i+1 and files them for both blocks.
SHA2_AVX2 inline void store_wk(uint64_t (*wk)[80], __m256i w, int i) {
    const __m256i k = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(K512 + 2 * i)));
    const __m256i sum = _mm256_add_epi64(w, k);
    _mm_store_si128(reinterpret_cast<__m128i*>(wk[0] + 2 * i), _mm256_castsi256_si128(sum));
    _mm_store_si128(reinterpret_cast<__m128i*>(wk[1] + 2 * i), _mm256_extracti128_si256(sum, 1));
}

// Schedule words 2i and 2i+1 (FIPS 180-4, 6.4.2 step 1) from the window slots holding words
// 2i-16..2i-15 (w16), 2i-14..2i-13 (w14), 2i-8..2i-7 (w8), 2i-6..2i-5 (w6) and 2i-2..2i-1 (w2).
// |rot8| is the byte shuffle that rotates each word by 8 bits.
SHA2_AVX2 inline __m256i next_words(__m256i w16, __m256i w14, __m256i w8, __m256i w6, __m256i w2,
                                    __m256i rot8) {
    const __m256i w15 = _mm256_alignr_epi8(w14, w16, 8);
    const __m256i w7 = _mm256_alignr_epi8(w6, w8, 8);
    const __m256i s0 = _mm256_xor_si256(
        _mm256_xor_si256(rotr4(w15, 1), _mm256_shuffle_epi8(w15, rot8)), _mm256_srli_epi64(w15, 7));
    const __m256i s1 =
        _mm256_xor_si256(_mm256_xor_si256(rotr4(w2, 19), rotr4(w2, 61)), _mm256_srli_epi64(w2, 6));
    return _mm256_add_epi64(_mm256_add_epi64(w16, s0), _mm256_add_epi64(w7, s1));
}

}  // namespace

// One round; |bc| carries b ^ c from the round before, which is the next round's b ^ c once a
// and b have moved on, so Maj costs two operations.
#define SHA2_ROUND(a, b, c, d, e, f, g, h, wk)                                           \
    do {                                                                                 \
        const uint64_t t1 =                                                              \
            h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + (g ^ (e & (f ^ g))) + (wk);  \
        const uint64_t ab = a ^ b;                                                       \
        const uint64_t t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + (b ^ (ab & bc)); \
        bc = ab;                                                                         \
        d += t1;                                                                         \
        h = t1 + t2;                                                                     \
    } while (0)

#define SHA2_ROUNDS2_0(w, j)                      \
    SHA2_ROUND(a, b, c, d, e, f, g, h, (w)[(j)]); \
    SHA2_ROUND(h, a, b, c, d, e, f, g, (w)[(j) + 1])
#define SHA2_ROUNDS2_2(w, j)                      \
    SHA2_ROUND(g, h, a, b, c, d, e, f, (w)[(j)]); \
    SHA2_ROUND(f, g, h, a, b, c, d, e, (w)[(j) + 1])
#define SHA2_ROUNDS2_4(w, j)                      \
    SHA2_ROUND(e, f, g, h, a, b, c, d, (w)[(j)]); \
    SHA2_ROUND(d, e, f, g, h, a, b, c, (w)[(j) + 1])
#define SHA2_ROUNDS2_6(w, j)                      \
    SHA2_ROUND(c, d, e, f, g, h, a, b, (w)[(j)]); \
    SHA2_ROUND(b, c, d, e, f, g, h, a, (w)[(j) + 1])
#define SHA2_ROUNDS8(w, j)      \
    SHA2_ROUNDS2_0(w, (j));     \
    SHA2_ROUNDS2_2(w, (j) + 2); \
    SHA2_ROUNDS2_4(w, (j) + 4); \
    SHA2_ROUNDS2_6(w, (j) + 6)

// Step i of the schedule (words 2i and 2i+1) into window slot |slot| (i % 8).
#define SHA2_STEP(slot, i)                                                          \
    do {                                                                            \
        x[(slot)] = next_words(x[(slot)], x[((slot) + 1) & 7], x[((slot) + 4) & 7], \
                               x[((slot) + 5) & 7], x[((slot) + 7) & 7], rot8);     \
        store_wk(wk, x[(slot)], (i));                                               \
    } while (0)

SHA2_AVX2 void sha512_blocks_avx2(uint64_t state[8], const uint8_t* data, size_t blocks) {
    const __m256i bswap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                           6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i rot8 = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8, 1,
                                          2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    alignas(32) uint64_t wk[2][80];
    while (blocks > 0) {
        // A last odd block is paired with itself; its second schedule is not used.
        const uint8_t* second = blocks > 1 ? data + 128 : data;
        __m256i x[8];
        for (int i = 0; i < 8; ++i) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i));
            x[i] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1),
                                       bswap);
            store_wk(wk, x[i], i);
        }

        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint64_t bc = b ^ c;
        const uint64_t* w = wk[0];
        // Rounds 2i-16 and 2i-15 run beside schedule step i.
        for (int j = 0; j < 64; j += 16) {
            SHA2_STEP(0, j / 2 + 8);
            SHA2_ROUNDS2_0(w, j);
            SHA2_STEP(1, j / 2 + 9);
            SHA2_ROUNDS2_2(w, j + 2);
            SHA2_STEP(2, j / 2 + 10);
            SHA2_ROUNDS2_4(w, j + 4);
            SHA2_STEP(3, j / 2 + 11);
            SHA2_ROUNDS2_6(w, j + 6);
            SHA2_STEP(4, j / 2 + 12);
            SHA2_ROUNDS2_0(w, j + 8);
            SHA2_STEP(5, j / 2 + 13);
            SHA2_ROUNDS2_2(w, j + 10);
            SHA2_STEP(6, j / 2 + 14);
            SHA2_ROUNDS2_4(w, j + 12);
            SHA2_STEP(7, j / 2 + 15);
            SHA2_ROUNDS2_6(w, j + 14);
        }
        SHA2_ROUNDS8(w, 64);
        SHA2_ROUNDS8(w, 72);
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
        for (int j = 0; j < 80; j += 8) {
            SHA2_ROUNDS8(w, j);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        data += 256;
        blocks -= 2;
    }
}

}  // namespace sha2_internal

#endif  // SHA2_HAVE_X86
