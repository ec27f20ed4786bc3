#include "codec/sha2.h"

#include <cstring>

// SHA-256 and SHA-512 as FIPS 180-4 defines them. Words are loaded and stored byte by byte, so the
// code does not depend on the host's byte order or on the alignment of the caller's data.

namespace {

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

// FIPS 180-4, 5.3.3: the first 32 bits of the fractional parts of the square roots of the first 8
// primes.
const uint32_t sha256_initial_hash_value[8] = {
    0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
    0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U,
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

// FIPS 180-4, 5.3.5: the first 64 bits of the fractional parts of the square roots of the first 8
// primes.
const uint64_t sha512_initial_hash_value[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

const char* const sha2_hex_digits = "0123456789abcdef";

// Clearing a context that is about to go out of scope is a dead store to the optimiser; writing
// through a volatile pointer keeps it.
void secure_zero(void* p, size_t n) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n-- != 0) {
        *v++ = 0;
    }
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
inline uint32_t ch32(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
inline uint32_t maj32(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint32_t big_sigma0_256(uint32_t x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
inline uint32_t big_sigma1_256(uint32_t x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
inline uint32_t small_sigma0_256(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1_256(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }

inline uint64_t ch64(uint64_t x, uint64_t y, uint64_t z) { return (x & y) ^ (~x & z); }
inline uint64_t maj64(uint64_t x, uint64_t y, uint64_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint64_t big_sigma0_512(uint64_t x) { return rotr64(x, 28) ^ rotr64(x, 34) ^ rotr64(x, 39); }
inline uint64_t big_sigma1_512(uint64_t x) { return rotr64(x, 14) ^ rotr64(x, 18) ^ rotr64(x, 41); }
inline uint64_t small_sigma0_512(uint64_t x) { return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7); }
inline uint64_t small_sigma1_512(uint64_t x) { return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6); }

uint8_t* bytes_of(uint32_t* words) { return reinterpret_cast<uint8_t*>(words); }
uint8_t* bytes_of(uint64_t* words) { return reinterpret_cast<uint8_t*>(words); }

void write_hex(char* out, const uint8_t* digest, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        *out++ = sha2_hex_digits[digest[i] >> 4];
        *out++ = sha2_hex_digits[digest[i] & 0x0f];
    }
    *out = '\0';
}

}  // namespace

// ---- SHA-256 ----

void sha256_Transform(_SHA256_CTX* context, const uint32_t* data) {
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
        const uint32_t t1 = h + big_sigma1_256(e) + ch32(e, f, g) + K256[j] + wj;
        const uint32_t t2 = big_sigma0_256(a) + maj32(a, b, c);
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

void sha256_Init(_SHA256_CTX* context) {
    if (context == nullptr) {
        return;
    }
    std::memcpy(context->state, sha256_initial_hash_value, sizeof(context->state));
    context->bitcount = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void sha256_Update(_SHA256_CTX* context, const uint8_t* data, size_t len) {
    if (len == 0) {
        return;
    }
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount >> 3) % 64);
    while (len > 0) {
        const size_t take = (64 - used < len) ? 64 - used : len;
        std::memcpy(buf + used, data, take);
        context->bitcount += static_cast<uint64_t>(take) << 3;
        used += take;
        data += take;
        len -= take;
        if (used == 64) {
            sha256_Transform(context, context->buffer);
            used = 0;
        }
    }
}

void sha256_Final(uint8_t digest[32], _SHA256_CTX* context) {
    if (digest != nullptr) {
        uint8_t* buf = bytes_of(context->buffer);
        size_t used = static_cast<size_t>((context->bitcount >> 3) % 64);
        buf[used++] = 0x80;
        if (used > 56) {
            // Fewer than 9 bytes left for the length: it goes into a second block.
            std::memset(buf + used, 0, 64 - used);
            sha256_Transform(context, context->buffer);
            used = 0;
        }
        std::memset(buf + used, 0, 56 - used);
        store_be64(buf + 56, context->bitcount);
        sha256_Transform(context, context->buffer);
        for (int i = 0; i < 8; ++i) {
            store_be32(digest + 4 * i, context->state[i]);
        }
    }
    secure_zero(context, sizeof(*context));
}

char* sha256_End(_SHA256_CTX* context, char buffer[65]) {
    if (buffer == nullptr) {
        secure_zero(context, sizeof(*context));
        return nullptr;
    }
    uint8_t digest[32];
    sha256_Final(digest, context);
    write_hex(buffer, digest, sizeof(digest));
    secure_zero(digest, sizeof(digest));
    return buffer + 64;
}

void sha256_Raw(const uint8_t* data, size_t len, uint8_t digest[32]) {
    _SHA256_CTX context;
    sha256_Init(&context);
    sha256_Update(&context, data, len);
    sha256_Final(digest, &context);
}

char* sha256_Data(const uint8_t* data, size_t len, char digest[65]) {
    _SHA256_CTX context;
    sha256_Init(&context);
    sha256_Update(&context, data, len);
    return sha256_End(&context, digest);
}

// ---- SHA-512 ----

void sha512_Transform(_SHA512_CTX* context, const uint64_t* data) {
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
        const uint64_t t1 = h + big_sigma1_512(e) + ch64(e, f, g) + K512[j] + wj;
        const uint64_t t2 = big_sigma0_512(a) + maj64(a, b, c);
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

void sha512_Init(_SHA512_CTX* context) {
    if (context == nullptr) {
        return;
    }
    std::memcpy(context->state, sha512_initial_hash_value, sizeof(context->state));
    context->bitcount[0] = 0;
    context->bitcount[1] = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void sha512_Update(_SHA512_CTX* context, const uint8_t* data, size_t len) {
    if (len == 0) {
        return;
    }
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount[0] >> 3) % 128);
    while (len > 0) {
        const size_t take = (128 - used < len) ? 128 - used : len;
        std::memcpy(buf + used, data, take);
        const uint64_t bits = static_cast<uint64_t>(take) << 3;
        context->bitcount[0] += bits;
        if (context->bitcount[0] < bits) {
            ++context->bitcount[1];
        }
        used += take;
        data += take;
        len -= take;
        if (used == 128) {
            sha512_Transform(context, context->buffer);
            used = 0;
        }
    }
}

void sha512_Last(_SHA512_CTX* context) {
    uint8_t* buf = bytes_of(context->buffer);
    size_t used = static_cast<size_t>((context->bitcount[0] >> 3) % 128);
    buf[used++] = 0x80;
    if (used > 112) {
        std::memset(buf + used, 0, 128 - used);
        sha512_Transform(context, context->buffer);
        used = 0;
    }
    std::memset(buf + used, 0, 112 - used);
    store_be64(buf + 112, context->bitcount[1]);
    store_be64(buf + 120, context->bitcount[0]);
    sha512_Transform(context, context->buffer);
}

void sha512_Final(uint8_t digest[64], _SHA512_CTX* context) {
    if (digest != nullptr) {
        sha512_Last(context);
        for (int i = 0; i < 8; ++i) {
            store_be64(digest + 8 * i, context->state[i]);
        }
    }
    secure_zero(context, sizeof(*context));
}

char* sha512_End(_SHA512_CTX* context, char buffer[129]) {
    if (buffer == nullptr) {
        secure_zero(context, sizeof(*context));
        return nullptr;
    }
    uint8_t digest[64];
    sha512_Final(digest, context);
    write_hex(buffer, digest, sizeof(digest));
    secure_zero(digest, sizeof(digest));
    return buffer + 128;
}

void sha512_Raw(const uint8_t* data, size_t len, uint8_t digest[64]) {
    _SHA512_CTX context;
    sha512_Init(&context);
    sha512_Update(&context, data, len);
    sha512_Final(digest, &context);
}

char* sha512_Data(const uint8_t* data, size_t len, char digest[129]) {
    _SHA512_CTX context;
    sha512_Init(&context);
    sha512_Update(&context, data, len);
    return sha512_End(&context, digest);
}
