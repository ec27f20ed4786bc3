#include "codec/sha2.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "codec/ownership.h"
#include "codec/sha2_internal.h"

#if SHA2_HAVE_X86
#include <cpuid.h>
#endif

// SHA-256 and SHA-512 as FIPS 180-4 defines them. Words are loaded and stored byte by byte, so the
// code does not depend on the host's byte order or on the alignment of the caller's data.
//
// Update and Final hand whole blocks to the compression routine that sha2_internal picks for this
// CPU; blocks that are whole in the caller's data are compressed where they lie, and only a
// partial block is copied into the context.
//
// What a compression leaves behind. The message may be a secret (the BIP-39 code hashes entropy),
// and every compression holds words derived from it: the schedule, and the working variables.
// They live in registers and in the routine's own stack frame, in a table (the AVX2 routines
// keep two schedules there) or in whatever slots the compiler spills to. One policy for all the
// routines (portable, AVX2, SHA-NI) and for Transform: a compression wipes nothing itself. The
// function of this file that ran it wipes the stack the compression used, once per call after
// its last block (wipe_block_stack; Raw once for its Update and Final steps together), so a long
// message costs one wipe and not one per block. The digest, a secret too when the message is one,
// is written out by functions of their own (store_digest256 and store_digest512; write_hex for the
// text) called from the same frame before that wipe, or before End's own wipe for the text, so
// what the compiler stages of it on the stack is wiped with the rest. Final, End and Raw wipe the
// context, which holds the pending block (and, for Transform, the schedule). What stays in
// registers is not cleared: C++ cannot reach it.

namespace sha2_internal {

// FIPS 180-4, 4.2.2: the first 32 bits of the fractional parts of the cube roots of the first 64
// primes.
const uint32_t K256[64] = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U,
    0xab1c5ed5U, 0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU,
    0x9bdc06a7U, 0xc19bf174U, 0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU,
    0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU, 0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U,
    0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U, 0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU,
    0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U, 0xa2bfe8a1U, 0xa81a664bU,
    0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U, 0x19a4c116U,
    0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U,
    0xc67178f2U,
};

// FIPS 180-4, 4.2.3: the first 64 bits of the fractional parts of the cube roots of the first 80
// primes.
const uint64_t K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

}  // namespace sha2_internal

namespace {

using sha2_internal::K256;
using sha2_internal::K512;

// FIPS 180-4, 5.3.3: the first 32 bits of the fractional parts of the square roots of the first 8
// primes.
const uint32_t sha256_initial_hash_value[8] = {
    0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
    0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U,
};

// FIPS 180-4, 5.3.5: the first 64 bits of the fractional parts of the square roots of the first 8
// primes.
const uint64_t sha512_initial_hash_value[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// Bytes of stack below its caller's stack pointer that a compression may have written, by
// routine. Built optimised, every routine is a leaf (its helpers are inlined; SHA-NI's entry point
// jumps to its body) reached through a pointer, so what it writes is its return address, its own
// frame and at most the 128-byte red zone below that. The AVX2 frames hold a table of two schedules
// (512 bytes for SHA-256, 1280 for SHA-512) beside spilled vectors; the other routines keep spilled
// words and saved registers only. The bounds leave room over that for the layout of any compiler,
// and are not taken from the layout of one: test Sha2StackWipe runs every routine this CPU has in
// an optimised tree and fails when a byte left on the stack below a hash call depends on the
// message, which a bound too small for a frame leaves. An unoptimised build calls the helpers and
// nests deeper, and AddressSanitizer gives frames redzones; there the wipe covers only the top of
// what was used.
constexpr size_t kSmallBlockStack = 512;
constexpr size_t kAvx2Sha256BlockStack = 1280;
constexpr size_t kAvx2Sha512BlockStack = 2560;
// Also the bound of a routine not named above, which only a test puts in.
constexpr size_t kMaxBlockStack = kAvx2Sha512BlockStack;
static_assert(kSmallBlockStack <= kMaxBlockStack && kAvx2Sha256BlockStack <= kMaxBlockStack,
              "wipe_stack_below wipes at most kMaxBlockStack bytes");

// wipe_stack_below wipes the top |n| bytes of a buffer of kMaxBlockStack bytes in its own frame,
// which lies right below its return address (at most an alignment slot between). Never inlined,
// so that the frame is there; the buffer's address goes to the wipe, so the buffer is really in
// it. The wipe costs about a cycle per 8 bytes, hence a bound per routine rather than the largest
// for all.
__attribute__((noinline)) void wipe_stack_below(size_t n) {
    unsigned char frame[kMaxBlockStack];
    sdk::wipe(frame + sizeof(frame) - n, n);
}

// wipe_block_stack wipes |n| bytes of stack from just below its caller's stack pointer down (|n|
// at most kMaxBlockStack). The function that has just run a compression calls it from the same
// frame, at the same stack pointer, so wipe_stack_below's return address takes the slot the
// compression's had and its buffer lies over the compression's frame. The empty asm statement after
// the call keeps the call from being the caller's last act: the compiler would otherwise make it a
// jump after the caller has popped its frame (GCC and clang do so in sha256_Update, sha512_Update,
// sha512_Last and the Transforms), and the wipe would run that frame's size higher up than the
// compression did.
__attribute__((always_inline)) inline void wipe_block_stack(size_t n) {
    wipe_stack_below(n);
    __asm__ volatile("" ::: "memory");
}

inline uint32_t rotr32(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }
inline uint64_t rotr64(uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

inline uint32_t load_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint64_t load_be64(const uint8_t* p) {
    return (uint64_t{load_be32(p)} << 32) | uint64_t{load_be32(p + 4)};
}

inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline void store_be64(uint8_t* p, uint64_t v) {
    store_be32(p, static_cast<uint32_t>(v >> 32));
    store_be32(p + 4, static_cast<uint32_t>(v));
}

// FIPS 180-4, 4.1.2 and 4.1.3.
inline uint32_t ch256(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
inline uint32_t maj256(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint32_t big_sigma0_256(uint32_t x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
inline uint32_t big_sigma1_256(uint32_t x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
inline uint32_t small_sigma0_256(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1_256(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }

inline uint64_t ch512(uint64_t x, uint64_t y, uint64_t z) { return (x & y) ^ (~x & z); }
inline uint64_t maj512(uint64_t x, uint64_t y, uint64_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint64_t big_sigma0_512(uint64_t x) { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
inline uint64_t big_sigma1_512(uint64_t x) { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
inline uint64_t small_sigma0_512(uint64_t x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
inline uint64_t small_sigma1_512(uint64_t x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }

uint8_t* bytes_of(uint32_t* words) { return reinterpret_cast<uint8_t*>(words); }
uint8_t* bytes_of(uint64_t* words) { return reinterpret_cast<uint8_t*>(words); }

// The lowercase hex digit of |nibble| (0 to 15): '0' + nibble, and 39 more ('a' - '0' - 10) from
// 10 on. Computed rather than looked up in a table: a vectorised loop that looks digits up takes
// each lane out through a stack slot (GCC does so), which leaves the digest's nibbles there.
inline char hex_digit(unsigned nibble) {
    const unsigned from_ten = (9 - nibble) >> 31;
    return static_cast<char>('0' + nibble + 39 * from_ten);
}

// Never inlined, as store_digest256 and store_digest512: built optimised, the compiler may stage
// the digest's bytes in stack slots of the function that writes them out, and in a function of
// its own those slots lie below its caller's frame, where a stack wipe after it reaches them.
__attribute__((noinline)) void write_hex(char* out, const uint8_t* digest, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        *out++ = hex_digit(digest[i] >> 4);
        *out++ = hex_digit(digest[i] & 0x0f);
    }
    *out = '\0';
}

}  // namespace

// ---- Compression routines and their choice ----

namespace sha2_internal {

// One round with the rotating names of the unrolled code; t1 and t2 as in FIPS 180-4, 6.2.2.
#define SHA2_ROUND(bits, a, b, c, d, e, f, g, h, k, w)                            \
    do {                                                                          \
        const auto t1 = h + big_sigma1_##bits(e) + ch##bits(e, f, g) + (k) + (w); \
        const auto t2 = big_sigma0_##bits(a) + maj##bits(a, b, c);                \
        d += t1;                                                                  \
        h = t1 + t2;                                                              \
    } while (0)

// Eight rounds j to j+7 on the schedule words w0..w7 or w8..w15 given as expressions, so the
// first sixteen load the block and the later ones extend the schedule in place.
#define SHA2_ROUNDS8(bits, K, j, x0, x1, x2, x3, x4, x5, x6, x7) \
    SHA2_ROUND(bits, a, b, c, d, e, f, g, h, K[(j)], x0);        \
    SHA2_ROUND(bits, h, a, b, c, d, e, f, g, K[(j) + 1], x1);    \
    SHA2_ROUND(bits, g, h, a, b, c, d, e, f, K[(j) + 2], x2);    \
    SHA2_ROUND(bits, f, g, h, a, b, c, d, e, K[(j) + 3], x3);    \
    SHA2_ROUND(bits, e, f, g, h, a, b, c, d, K[(j) + 4], x4);    \
    SHA2_ROUND(bits, d, e, f, g, h, a, b, c, K[(j) + 5], x5);    \
    SHA2_ROUND(bits, c, d, e, f, g, h, a, b, K[(j) + 6], x6);    \
    SHA2_ROUND(bits, b, c, d, e, f, g, h, a, K[(j) + 7], x7)

// Schedule word t (FIPS 180-4, 6.2.2 step 1) written over word t-16 of the 16-word window.
#define SHA2_NEXT(bits, w16, w15, w7, w2) \
    (w16 += small_sigma1_##bits(w2) + w7 + small_sigma0_##bits(w15))

// The sixteen rounds j to j+15 of the schedule's later part (j = 16, 32, ...).
#define SHA2_ROUNDS16(bits, K, j)                                                        \
    SHA2_ROUNDS8(bits, K, (j), SHA2_NEXT(bits, w0, w1, w9, w14),                         \
                 SHA2_NEXT(bits, w1, w2, w10, w15), SHA2_NEXT(bits, w2, w3, w11, w0),    \
                 SHA2_NEXT(bits, w3, w4, w12, w1), SHA2_NEXT(bits, w4, w5, w13, w2),     \
                 SHA2_NEXT(bits, w5, w6, w14, w3), SHA2_NEXT(bits, w6, w7, w15, w4),     \
                 SHA2_NEXT(bits, w7, w8, w0, w5));                                       \
    SHA2_ROUNDS8(bits, K, (j) + 8, SHA2_NEXT(bits, w8, w9, w1, w6),                      \
                 SHA2_NEXT(bits, w9, w10, w2, w7), SHA2_NEXT(bits, w10, w11, w3, w8),    \
                 SHA2_NEXT(bits, w11, w12, w4, w9), SHA2_NEXT(bits, w12, w13, w5, w10),  \
                 SHA2_NEXT(bits, w13, w14, w6, w11), SHA2_NEXT(bits, w14, w15, w7, w12), \
                 SHA2_NEXT(bits, w15, w0, w8, w13))

void sha256_blocks_portable(uint32_t state[8], const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint32_t w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15;
        const uint8_t* p = data;
        SHA2_ROUNDS8(256, K256, 0, w0 = load_be32(p), w1 = load_be32(p + 4), w2 = load_be32(p + 8),
                     w3 = load_be32(p + 12), w4 = load_be32(p + 16), w5 = load_be32(p + 20),
                     w6 = load_be32(p + 24), w7 = load_be32(p + 28));
        SHA2_ROUNDS8(256, K256, 8, w8 = load_be32(p + 32), w9 = load_be32(p + 36),
                     w10 = load_be32(p + 40), w11 = load_be32(p + 44), w12 = load_be32(p + 48),
                     w13 = load_be32(p + 52), w14 = load_be32(p + 56), w15 = load_be32(p + 60));
        for (int j = 16; j < 64; j += 16) {
            SHA2_ROUNDS16(256, K256, j);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void sha512_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 128) {
        uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint64_t w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15;
        const uint8_t* p = data;
        SHA2_ROUNDS8(512, K512, 0, w0 = load_be64(p), w1 = load_be64(p + 8), w2 = load_be64(p + 16),
                     w3 = load_be64(p + 24), w4 = load_be64(p + 32), w5 = load_be64(p + 40),
                     w6 = load_be64(p + 48), w7 = load_be64(p + 56));
        SHA2_ROUNDS8(512, K512, 8, w8 = load_be64(p + 64), w9 = load_be64(p + 72),
                     w10 = load_be64(p + 80), w11 = load_be64(p + 88), w12 = load_be64(p + 96),
                     w13 = load_be64(p + 104), w14 = load_be64(p + 112), w15 = load_be64(p + 120));
        for (int j = 16; j < 80; j += 16) {
            SHA2_ROUNDS16(512, K512, j);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#undef SHA2_ROUND
#undef SHA2_ROUNDS8
#undef SHA2_NEXT
#undef SHA2_ROUNDS16

namespace {

struct CpuFeatures {
    bool shani = false;  // SHA extensions with SSSE3 and SSE4.1
    bool avx2 = false;   // AVX2 and BMI2, with the YMM state enabled by the operating system
};

// Reads CPUID (and XGETBV once CPUID says it exists); no instruction is tried that might fault.
CpuFeatures detect_cpu() {
    CpuFeatures cpu;
#if SHA2_HAVE_X86
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return cpu;
    }
    const bool ssse3 = (ecx & (1U << 9)) != 0;
    const bool sse41 = (ecx & (1U << 19)) != 0;
    const bool osxsave = (ecx & (1U << 27)) != 0;
    const bool avx = (ecx & (1U << 28)) != 0;
    bool ymm_state = false;
    if (osxsave) {
        uint32_t xcr0_lo = 0, xcr0_hi = 0;
        __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
        ymm_state = (xcr0_lo & 0x6) == 0x6;  // XMM and YMM state saved by the OS
    }
    if (__get_cpuid_max(0, nullptr) < 7) {
        return cpu;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool avx2 = (ebx & (1U << 5)) != 0;
    const bool bmi2 = (ebx & (1U << 8)) != 0;
    const bool sha = (ebx & (1U << 29)) != 0;
    cpu.shani = sha && ssse3 && sse41;
    cpu.avx2 = avx && avx2 && bmi2 && ymm_state;
#endif
    return cpu;
}

const CpuFeatures& cpu_features() {
    static const CpuFeatures cpu = detect_cpu();
    return cpu;
}

// The routines in use, chosen once (function-local statics are initialised exactly once even when
// several threads arrive together); atomic only so the test hooks can swap them.
struct Active {
    std::atomic<Sha256Blocks> sha256;
    std::atomic<Sha512Blocks> sha512;
};

Sha256Blocks best_sha256() {
    for (Impl impl : {Impl::kShaNi, Impl::kAvx2}) {
        if (Sha256Blocks fn = sha256_blocks_for(impl)) {
            return fn;
        }
    }
    return sha256_blocks_portable;
}

Sha512Blocks best_sha512() {
    if (Sha512Blocks fn = sha512_blocks_for(Impl::kAvx2)) {
        return fn;
    }
    return sha512_blocks_portable;
}

Active& active() {
    static Active routines{{best_sha256()}, {best_sha512()}};
    return routines;
}

}  // namespace

Sha256Blocks sha256_blocks_for(Impl impl) {
    switch (impl) {
        case Impl::kPortable:
            return sha256_blocks_portable;
#if SHA2_HAVE_X86
        case Impl::kAvx2:
            return cpu_features().avx2 ? sha256_blocks_avx2 : nullptr;
        case Impl::kShaNi:
            return cpu_features().shani ? sha256_blocks_shani : nullptr;
#endif
        default:
            return nullptr;
    }
}

Sha512Blocks sha512_blocks_for(Impl impl) {
    switch (impl) {
        case Impl::kPortable:
            return sha512_blocks_portable;
#if SHA2_HAVE_X86
        case Impl::kAvx2:
            return cpu_features().avx2 ? sha512_blocks_avx2 : nullptr;
#endif
        default:
            return nullptr;
    }
}

Sha256Blocks sha256_blocks() { return active().sha256.load(std::memory_order_relaxed); }
Sha512Blocks sha512_blocks() { return active().sha512.load(std::memory_order_relaxed); }

void set_sha256_blocks(Sha256Blocks fn) {
    active().sha256.store(fn != nullptr ? fn : best_sha256(), std::memory_order_relaxed);
}

void set_sha512_blocks(Sha512Blocks fn) {
    active().sha512.store(fn != nullptr ? fn : best_sha512(), std::memory_order_relaxed);
}

#if defined(__SANITIZE_ADDRESS__)
#define SHA2_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHA2_ASAN 1
#endif
#endif

bool block_stack_wipe_is_whole() {
#if defined(__OPTIMIZE__) && !defined(SHA2_ASAN)
    return true;
#else
    return false;
#endif
}

}  // namespace sha2_internal

namespace {

using sha2_internal::Sha256Blocks;
using sha2_internal::Sha512Blocks;

size_t block_stack(Sha256Blocks fn) {
#if SHA2_HAVE_X86
    if (fn == sha2_internal::sha256_blocks_avx2) {
        return kAvx2Sha256BlockStack;
    }
    if (fn == sha2_internal::sha256_blocks_shani) {
        return kSmallBlockStack;
    }
#endif
    return fn == sha2_internal::sha256_blocks_portable ? kSmallBlockStack : kMaxBlockStack;
}

size_t block_stack(Sha512Blocks fn) {
#if SHA2_HAVE_X86
    if (fn == sha2_internal::sha512_blocks_avx2) {
        return kAvx2Sha512BlockStack;
    }
#endif
    return fn == sha2_internal::sha512_blocks_portable ? kSmallBlockStack : kMaxBlockStack;
}

}  // namespace

// ---- SHA-256 ----

namespace {

// Never inlined: sha256_Transform wipes the stack this frame used.
__attribute__((noinline)) void transform256(_SHA256_CTX* context, const uint32_t* data) {
    // The block is read as bytes (big-endian words); the schedule lives in the context buffer,
    // which may be the block itself: word j is read before it is overwritten.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(data);
    uint32_t* w = context->buffer;
    uint32_t a = context->state[0];
    uint32_t b = context->state[1];
    uint32_t c = context->state[2];
    uint32_t d = context->state[3];
    uint32_t e = context->state[4];
    uint32_t f = context->state[5];
    uint32_t g = context->state[6];
    uint32_t h = context->state[7];
    for (int j = 0; j < 64; ++j) {
        uint32_t wj;
        if (j < 16) {
            wj = load_be32(block + 4 * j);
            w[j] = wj;
        } else {
            // A rolling 16-word window of the schedule (FIPS 180-4, 6.2.2 step 1).
            wj = small_sigma1_256(w[(j + 14) & 15]) + w[(j + 9) & 15] +
                 small_sigma0_256(w[(j + 1) & 15]) + w[j & 15];
            w[j & 15] = wj;
        }
        const uint32_t t1 = h + big_sigma1_256(e) + ch256(e, f, g) + K256[j] + wj;
        const uint32_t t2 = big_sigma0_256(a) + maj256(a, b, c);
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
    context->state[4] += e;
    context->state[5] += f;
    context->state[6] += g;
    context->state[7] += h;
}

}  // namespace

void sha256_Transform(_SHA256_CTX* context, const uint32_t* data) {
    transform256(context, data);
    wipe_block_stack(kSmallBlockStack);
}

void sha256_Init(_SHA256_CTX* context) {
    if (context == nullptr) {
        return;
    }
    std::memcpy(context->state, sha256_initial_hash_value, sizeof(context->state));
    context->bitcount = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

namespace {

// absorb256 is sha256_Update without the stack wipe, with the routine |compress|; it returns
// whether it compressed a block. finish256 is sha256_Final's padding and last compression, and
// writes the digest. Both are inlined, so that their compressions run from the frame of the
// function that wipes after them.
__attribute__((always_inline)) inline bool absorb256(Sha256Blocks compress, _SHA256_CTX* context,
                                                     const uint8_t* data, size_t len) {
    if (len == 0) {
        return false;
    }
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount >> 3) % 64);
    context->bitcount += static_cast<uint64_t>(len) << 3;
    if (used > 0) {
        // Top up the pending block first; it is compressed once it is whole.
        const size_t take = (64 - used < len) ? 64 - used : len;
        std::memcpy(buf + used, data, take);
        used += take;
        data += take;
        len -= take;
        if (used < 64) {
            return false;
        }
        compress(context->state, buf, 1);
    } else if (len < 64) {
        std::memcpy(buf, data, len);
        return false;
    }
    if (len >= 64) {
        compress(context->state, data, len / 64);
        data += len - len % 64;
        len %= 64;
    }
    if (len > 0) {
        std::memcpy(buf, data, len);
    }
    return true;
}

// Writes the chaining words as the digest; never inlined, see write_hex.
__attribute__((noinline)) void store_digest256(const uint32_t state[8], uint8_t digest[32]) {
    for (int i = 0; i < 8; ++i) {
        store_be32(digest + 4 * i, state[i]);
    }
}

__attribute__((always_inline)) inline void finish256(Sha256Blocks compress, _SHA256_CTX* context,
                                                     uint8_t digest[32]) {
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount >> 3) % 64);
    buf[used++] = 0x80;
    if (used > 56) {
        // Fewer than 9 bytes left for the length: it goes into a second block.
        std::memset(buf + used, 0, 64 - used);
        compress(context->state, buf, 1);
        used = 0;
    }
    std::memset(buf + used, 0, 56 - used);
    store_be64(buf + 56, context->bitcount);
    compress(context->state, buf, 1);
    store_digest256(context->state, digest);
}

}  // namespace

void sha256_Update(_SHA256_CTX* context, const uint8_t* data, size_t len) {
    const Sha256Blocks compress = sha2_internal::sha256_blocks();
    if (absorb256(compress, context, data, len)) {
        wipe_block_stack(block_stack(compress));
    }
}

void sha256_Final(uint8_t digest[32], _SHA256_CTX* context) {
    if (digest != nullptr) {
        const Sha256Blocks compress = sha2_internal::sha256_blocks();
        finish256(compress, context, digest);
        wipe_block_stack(block_stack(compress));
    }
    sdk::wipe(context, sizeof(*context));
}

char* sha256_End(_SHA256_CTX* context, char buffer[65]) {
    if (context == nullptr || buffer == nullptr) {
        sdk::wipe(context, sizeof(*context));  // nothing for a null context
        return nullptr;
    }
    uint8_t digest[32];
    sha256_Final(digest, context);
    write_hex(buffer, digest, sizeof(digest));
    wipe_block_stack(kSmallBlockStack);  // the stack write_hex used, as after a compression
    sdk::wipe(digest, sizeof(digest));
    return buffer + 64;
}

void sha256_Raw(const uint8_t* data, size_t len, uint8_t digest[32]) {
    // Update and Final in one frame, so one stack wipe covers the compressions of both.
    const Sha256Blocks compress = sha2_internal::sha256_blocks();
    _SHA256_CTX context;
    sha256_Init(&context);
    const bool compressed = absorb256(compress, &context, data, len);
    if (digest != nullptr) {
        finish256(compress, &context, digest);
    }
    if (compressed || digest != nullptr) {
        wipe_block_stack(block_stack(compress));
    }
    sdk::wipe(&context, sizeof(context));
}

char* sha256_Data(const uint8_t* data, size_t len, char digest[65]) {
    _SHA256_CTX context;
    sha256_Init(&context);
    sha256_Update(&context, data, len);
    return sha256_End(&context, digest);
}

// ---- SHA-512 ----

namespace {

// Never inlined: sha512_Transform wipes the stack this frame used.
__attribute__((noinline)) void transform512(_SHA512_CTX* context, const uint64_t* data) {
    const uint8_t* block = reinterpret_cast<const uint8_t*>(data);
    uint64_t* w = context->buffer;
    uint64_t a = context->state[0];
    uint64_t b = context->state[1];
    uint64_t c = context->state[2];
    uint64_t d = context->state[3];
    uint64_t e = context->state[4];
    uint64_t f = context->state[5];
    uint64_t g = context->state[6];
    uint64_t h = context->state[7];
    for (int j = 0; j < 80; ++j) {
        uint64_t wj;
        if (j < 16) {
            wj = load_be64(block + 8 * j);
            w[j] = wj;
        } else {
            wj = small_sigma1_512(w[(j + 14) & 15]) + w[(j + 9) & 15] +
                 small_sigma0_512(w[(j + 1) & 15]) + w[j & 15];
            w[j & 15] = wj;
        }
        const uint64_t t1 = h + big_sigma1_512(e) + ch512(e, f, g) + K512[j] + wj;
        const uint64_t t2 = big_sigma0_512(a) + maj512(a, b, c);
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
    context->state[4] += e;
    context->state[5] += f;
    context->state[6] += g;
    context->state[7] += h;
}

}  // namespace

void sha512_Transform(_SHA512_CTX* context, const uint64_t* data) {
    transform512(context, data);
    wipe_block_stack(kSmallBlockStack);
}

void sha512_Init(_SHA512_CTX* context) {
    if (context == nullptr) {
        return;
    }
    std::memcpy(context->state, sha512_initial_hash_value, sizeof(context->state));
    context->bitcount[0] = 0;
    context->bitcount[1] = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

namespace {

// absorb512 and last512 are sha512_Update and sha512_Last without the stack wipe, as absorb256
// and finish256 are for SHA-256.
__attribute__((always_inline)) inline bool absorb512(Sha512Blocks compress, _SHA512_CTX* context,
                                                     const uint8_t* data, size_t len) {
    if (len == 0) {
        return false;
    }
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount[0] >> 3) % 128);
    // The 128-bit count grows by 8 * len: the low word takes len << 3, and what it cannot hold (the
    // top three bits of len, and the carry) goes into the high word.
    const uint64_t bits = static_cast<uint64_t>(len) << 3;
    context->bitcount[0] += bits;
    context->bitcount[1] +=
        (static_cast<uint64_t>(len) >> 61) + (context->bitcount[0] < bits ? 1 : 0);
    if (used > 0) {
        const size_t take = (128 - used < len) ? 128 - used : len;
        std::memcpy(buf + used, data, take);
        used += take;
        data += take;
        len -= take;
        if (used < 128) {
            return false;
        }
        compress(context->state, buf, 1);
    } else if (len < 128) {
        std::memcpy(buf, data, len);
        return false;
    }
    if (len >= 128) {
        compress(context->state, data, len / 128);
        data += len - len % 128;
        len %= 128;
    }
    if (len > 0) {
        std::memcpy(buf, data, len);
    }
    return true;
}

__attribute__((always_inline)) inline void last512(Sha512Blocks compress, _SHA512_CTX* context) {
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount[0] >> 3) % 128);
    buf[used++] = 0x80;
    if (used > 112) {
        std::memset(buf + used, 0, 128 - used);
        compress(context->state, buf, 1);
        used = 0;
    }
    std::memset(buf + used, 0, 112 - used);
    store_be64(buf + 112, context->bitcount[1]);
    store_be64(buf + 120, context->bitcount[0]);
    compress(context->state, buf, 1);
}

// Writes the chaining words as the digest; never inlined, see write_hex.
__attribute__((noinline)) void store_digest512(const uint64_t state[8], uint8_t digest[64]) {
    for (int i = 0; i < 8; ++i) {
        store_be64(digest + 8 * i, state[i]);
    }
}

}  // namespace

void sha512_Update(_SHA512_CTX* context, const uint8_t* data, size_t len) {
    const Sha512Blocks compress = sha2_internal::sha512_blocks();
    if (absorb512(compress, context, data, len)) {
        wipe_block_stack(block_stack(compress));
    }
}

void sha512_Last(_SHA512_CTX* context) {
    const Sha512Blocks compress = sha2_internal::sha512_blocks();
    last512(compress, context);
    wipe_block_stack(block_stack(compress));
}

void sha512_Final(uint8_t digest[64], _SHA512_CTX* context) {
    if (digest != nullptr) {
        const Sha512Blocks compress = sha2_internal::sha512_blocks();
        last512(compress, context);
        store_digest512(context->state, digest);
        wipe_block_stack(block_stack(compress));
    }
    sdk::wipe(context, sizeof(*context));
}

char* sha512_End(_SHA512_CTX* context, char buffer[129]) {
    if (context == nullptr || buffer == nullptr) {
        sdk::wipe(context, sizeof(*context));  // nothing for a null context
        return nullptr;
    }
    uint8_t digest[64];
    sha512_Final(digest, context);
    write_hex(buffer, digest, sizeof(digest));
    wipe_block_stack(kSmallBlockStack);  // the stack write_hex used, as after a compression
    sdk::wipe(digest, sizeof(digest));
    return buffer + 128;
}

void sha512_Raw(const uint8_t* data, size_t len, uint8_t digest[64]) {
    // As sha256_Raw: one stack wipe for the compressions of Update and Final.
    const Sha512Blocks compress = sha2_internal::sha512_blocks();
    _SHA512_CTX context;
    sha512_Init(&context);
    const bool compressed = absorb512(compress, &context, data, len);
    if (digest != nullptr) {
        last512(compress, &context);
        store_digest512(context.state, digest);
    }
    if (compressed || digest != nullptr) {
        wipe_block_stack(block_stack(compress));
    }
    sdk::wipe(&context, sizeof(context));
}

char* sha512_Data(const uint8_t* data, size_t len, char digest[129]) {
    _SHA512_CTX context;
    sha512_Init(&context);
    sha512_Update(&context, data, len);
    return sha512_End(&context, digest);
}
