#pragma once

// Internal to the SHA-2 code and its tests; not installed.
//
// sha256_Update/Final and sha512_Update/Final hand whole blocks to a compression routine chosen
// once per process from what the CPU reports (CPUID), never by trying an instruction. Every
// routine takes the chaining words and |blocks| consecutive blocks of message bytes, read as
// big-endian words at any alignment, and produces the same chaining words as the portable one.
//
// A routine wipes nothing: the code in sha2.cpp that calls one wipes the stack it used once it
// returns (see there). Built optimised, a routine calls no other function and stays within the
// stack bound given there; a new routine keeps to both.

#include <cstddef>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define SHA2_HAVE_X86 1
#else
#define SHA2_HAVE_X86 0
#endif

namespace sha2_internal {

// FIPS 180-4, 4.2.2 and 4.2.3; shared by every compression routine.
extern const uint32_t K256[64];
extern const uint64_t K512[80];

using Sha256Blocks = void (*)(uint32_t state[8], const uint8_t* data, size_t blocks);
using Sha512Blocks = void (*)(uint64_t state[8], const uint8_t* data, size_t blocks);

// Plain C++ with the message schedule computed on the fly; runs everywhere.
void sha256_blocks_portable(uint32_t state[8], const uint8_t* data, size_t blocks);
void sha512_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks);

#if SHA2_HAVE_X86
// The SHA extensions (SHA-NI) with SSE4.1: sha256_shani.cpp.
void sha256_blocks_shani(uint32_t state[8], const uint8_t* data, size_t blocks);
// AVX2 computes the schedules of two blocks at once, BMI2 rotates in the rounds:
// sha256_avx2.cpp and sha512_avx2.cpp.
void sha256_blocks_avx2(uint32_t state[8], const uint8_t* data, size_t blocks);
void sha512_blocks_avx2(uint64_t state[8], const uint8_t* data, size_t blocks);
#endif

enum class Impl { kPortable, kAvx2, kShaNi };

// sha256_blocks_for returns the routine of |impl|, or nullptr when there is none for SHA-256
// (kShaNi for SHA-512) or this CPU and operating system cannot run it.
Sha256Blocks sha256_blocks_for(Impl impl);
Sha512Blocks sha512_blocks_for(Impl impl);

// The routines in use. Until a test replaces them they are the best ones this CPU runs.
Sha256Blocks sha256_blocks();
Sha512Blocks sha512_blocks();

// Test hooks: make Update and Final use |fn| in every thread from now on; nullptr restores the
// CPU's choice. Not for use while another thread hashes with a routine the CPU cannot run.
void set_sha256_blocks(Sha256Blocks fn);
void set_sha512_blocks(Sha512Blocks fn);

// For the tests: whether the stack wipe after a compression reaches all the stack the routine
// wrote, which holds only where this code is optimised and has no AddressSanitizer (see the
// bounds in sha2.cpp).
bool block_stack_wipe_is_whole();

}  // namespace sha2_internal
