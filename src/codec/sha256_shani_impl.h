#pragma once

// The SHA-256 compression on the SHA extensions, written once over an |Ops| type that supplies the
// three SHA instructions as static functions:
//   rnds2(cdgh, abef, wk): SHA256RNDS2, two rounds with the words in the low half of |wk|;
//   msg1(w0, w4):          SHA256MSG1, the sigma0 part of the next four schedule words;
//   msg2(w, w12):          SHA256MSG2, the sigma1 part.
// sha256_shani.cpp instantiates it with the instructions themselves. The tests also instantiate
// it with a software model of the instructions, so the shuffles and the schedule here are checked
// on CPUs that lack the extensions.
//
// The includer defines SHA2_SHANI_TARGET as the target attribute that allows the SSE4.1 (and, for
// the real instructions, SHA) intrinsics, so the rest of the library stays baseline x86-64.

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "codec/sha2_internal.h"

#ifndef SHA2_SHANI_TARGET
#error "define SHA2_SHANI_TARGET before including sha256_shani_impl.h"
#endif

namespace sha2_internal {

// Four rounds on the finished schedule words |w| (words 4g to 4g+3); the round constants come
// from K256 + 4g.
#define SHA2_SHANI_ROUNDS(Ops, w, g)                                                               \
    do {                                                                                           \
        __m128i wk_ =                                                                              \
            _mm_add_epi32((w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(K256 + 4 * (g)))); \
        cdgh = Ops::rnds2(cdgh, abef, wk_);                                                        \
        abef = Ops::rnds2(abef, cdgh, _mm_shuffle_epi32(wk_, 0x0E));                               \
    } while (0)

// Completes schedule words 4g+4 to 4g+7 in |next|, which msg1 already prepared: add words 4g-3 to
// 4g (from |prev| and |cur|), then the sigma1 terms of words 4g+2 and 4g+3.
#define SHA2_SHANI_FINISH(Ops, next, cur, prev)                            \
    do {                                                                   \
        (next) = _mm_add_epi32((next), _mm_alignr_epi8((cur), (prev), 4)); \
        (next) = Ops::msg2((next), (cur));                                 \
    } while (0)

template <typename Ops>
SHA2_SHANI_TARGET void sha256_shani_blocks_with(uint32_t state[8], const uint8_t* data,
                                                size_t blocks) {
    // The instructions keep the state as two vectors, ABEF and CDGH (A in the top lane).
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef_in = abef;
        const __m128i cdgh_in = cdgh;
        // Four vectors hold a sliding window of sixteen schedule words; group g (rounds 4g to
        // 4g+3) uses w[g % 4], and each vector is reused for the words sixteen further on.
        __m128i w0 =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), bswap);
        __m128i w1 =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), bswap);
        __m128i w2 =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), bswap);
        __m128i w3 =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), bswap);

        SHA2_SHANI_ROUNDS(Ops, w0, 0);
        SHA2_SHANI_ROUNDS(Ops, w1, 1);
        w0 = Ops::msg1(w0, w1);
        SHA2_SHANI_ROUNDS(Ops, w2, 2);
        w1 = Ops::msg1(w1, w2);
        // Groups 3 to 14 each finish the next vector (words 4g+4 to 4g+7); up to group 12 they
        // also start the one three groups ahead.
        SHA2_SHANI_ROUNDS(Ops, w3, 3);
        SHA2_SHANI_FINISH(Ops, w0, w3, w2);
        w2 = Ops::msg1(w2, w3);
        for (int g = 4; g < 12; g += 4) {
            SHA2_SHANI_ROUNDS(Ops, w0, g);
            SHA2_SHANI_FINISH(Ops, w1, w0, w3);
            w3 = Ops::msg1(w3, w0);
            SHA2_SHANI_ROUNDS(Ops, w1, g + 1);
            SHA2_SHANI_FINISH(Ops, w2, w1, w0);
            w0 = Ops::msg1(w0, w1);
            SHA2_SHANI_ROUNDS(Ops, w2, g + 2);
            SHA2_SHANI_FINISH(Ops, w3, w2, w1);
            w1 = Ops::msg1(w1, w2);
            SHA2_SHANI_ROUNDS(Ops, w3, g + 3);
            SHA2_SHANI_FINISH(Ops, w0, w3, w2);
            w2 = Ops::msg1(w2, w3);
        }
        SHA2_SHANI_ROUNDS(Ops, w0, 12);
        SHA2_SHANI_FINISH(Ops, w1, w0, w3);
        w3 = Ops::msg1(w3, w0);
        SHA2_SHANI_ROUNDS(Ops, w1, 13);
        SHA2_SHANI_FINISH(Ops, w2, w1, w0);
        SHA2_SHANI_ROUNDS(Ops, w2, 14);
        SHA2_SHANI_FINISH(Ops, w3, w2, w1);
        SHA2_SHANI_ROUNDS(Ops, w3, 15);

        abef = _mm_add_epi32(abef, abef_in);
        cdgh = _mm_add_epi32(cdgh, cdgh_in);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#undef SHA2_SHANI_ROUNDS
#undef SHA2_SHANI_FINISH

}  // namespace sha2_internal
