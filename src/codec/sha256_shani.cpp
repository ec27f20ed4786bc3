// SHA-256 compression on the SHA extensions. Only this file's functions carry the target
// attribute, so the rest of the library keeps running on any x86-64 CPU; sha2.cpp calls them only
// after CPUID reported SHA, SSSE3 and SSE4.1.

#include "codec/sha2_internal.h"

#if SHA2_HAVE_X86

#include <immintrin.h>

#define SHA2_SHANI_TARGET __attribute__((target("sha,sse4.1")))
#include "codec/sha256_shani_impl.h"

namespace sha2_internal {
namespace {

struct ShaInstructions {
    SHA2_SHANI_TARGET static inline __m128i rnds2(__m128i cdgh, __m128i abef, __m128i wk) {
        return _mm_sha256rnds2_epu32(cdgh, abef, wk);
    }
    SHA2_SHANI_TARGET static inline __m128i msg1(__m128i w0, __m128i w4) {
        return _mm_sha256msg1_epu32(w0, w4);
    }
    SHA2_SHANI_TARGET static inline __m128i msg2(__m128i w, __m128i w12) {
        return _mm_sha256msg2_epu32(w, w12);
    }
};

}  // namespace

void sha256_blocks_shani(uint32_t state[8], const uint8_t* data, size_t blocks) {
    sha256_shani_blocks_with<ShaInstructions>(state, data, blocks);
}

}  // namespace sha2_internal

#endif  // SHA2_HAVE_X86
