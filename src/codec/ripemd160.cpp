/*
 * Computes RIPEMD-160 digests, either incrementally or in one call. ripemd160_Init must run first,
 * because ripemd160_Update reads the byte count it sets. Update keeps at most 63 pending bytes in
 * the context's buffer and passes each whole 64-byte block to ripemd160_process. ripemd160_Final
 * feeds padding and the 64-bit bit length back through Update, which empties the buffer, then
 * writes the five chaining words little-endian. ripemd160 runs Init, Update and Final in that
 * order on a context on the stack.
 */
#include "codec/ripemd160.h"

#include <cstring>

// RIPEMD-160 from its published definition: two parallel lines of five rounds of sixteen steps,
// combined into the chaining words at the end of each block.

namespace {

// Only the first byte is 0x80 and the rest are zero, which covers Final's longest padding of 64
// bytes.
const unsigned char ripemd160_padding[64] = {0x80};

// Word order of the left (r) and right (rp) lines.
const uint8_t r[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,  //
    7, 4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,   //
    3, 10, 14, 4,  9,  15, 8,  1,  2,  7, 0,  6,  13, 11, 5,  12,  //
    1, 9,  11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,   //
    4, 0,  5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13,
};
const uint8_t rp[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11,
};

// Rotation amounts of the left (s) and right (sp) lines.
const uint8_t s[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,   //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6,
};
const uint8_t sp[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11,
};

// Round constants, one per round of sixteen steps.
const uint32_t K[5] = {0x00000000U, 0x5A827999U, 0x6ED9EBA1U, 0x8F1BBCDCU, 0xA953FD4EU};
const uint32_t KP[5] = {0x50A28BE6U, 0x5C4DD124U, 0x6D703EF3U, 0x7A6D76E9U, 0x00000000U};

// n is never 0, since every entry of s and sp and the fixed 10 lie between 5 and 15, so neither
// shift reaches 32.
inline uint32_t rol(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// The five boolean functions; the right line uses them in reverse order.
inline uint32_t f(int round, uint32_t x, uint32_t y, uint32_t z) {
    // round is j / 16, so 0 to 4; the right line passes 4 - round and so starts with the default
    // case.
    switch (round) {
        case 0:
            return x ^ y ^ z;
        case 1:
            return (x & y) | (~x & z);
        case 2:
            return (x | ~y) ^ z;
        case 3:
            return (x & z) | (y & ~z);
        default:
            return x ^ (y | ~z);
    }
}

inline uint32_t load_le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void store_le32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

void ripemd160_Init(_RIPEMD160_CTX* ctx) {
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->state[0] = 0x67452301U;
    ctx->state[1] = 0xEFCDAB89U;
    ctx->state[2] = 0x98BADCFEU;
    ctx->state[3] = 0x10325476U;
    ctx->state[4] = 0xC3D2E1F0U;
}

void ripemd160_process(_RIPEMD160_CTX* ctx, const unsigned char data[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = load_le32(data + 4 * i);
    }
    uint32_t al = ctx->state[0], bl = ctx->state[1], cl = ctx->state[2], dl = ctx->state[3],
             el = ctx->state[4];
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    for (int j = 0; j < 80; ++j) {
        const int round = j / 16;
        uint32_t t = rol(al + f(round, bl, cl, dl) + x[r[j]] + K[round], s[j]) + el;
        al = el;
        el = dl;
        dl = rol(cl, 10);
        cl = bl;
        bl = t;
        t = rol(ar + f(4 - round, br, cr, dr) + x[rp[j]] + KP[round], sp[j]) + er;
        ar = er;
        er = dr;
        dr = rol(cr, 10);
        cr = br;
        br = t;
    }
    // The new state[0] needs the old state[1], so it is held in t and stored only after state[1]
    // has been overwritten.
    const uint32_t t = ctx->state[1] + cl + dr;
    ctx->state[1] = ctx->state[2] + dl + er;
    ctx->state[2] = ctx->state[3] + el + ar;
    ctx->state[3] = ctx->state[4] + al + br;
    ctx->state[4] = ctx->state[0] + bl + cr;
    ctx->state[0] = t;
}

void ripemd160_Update(_RIPEMD160_CTX* ctx, const void* input, unsigned int ilen) {
    if (ilen == 0) {
        return;
    }
    const unsigned char* in = static_cast<const unsigned char*>(input);
    // Pending bytes: the low byte count modulo 64, read before this call's bytes are added.
    uint32_t left = ctx->total[0] & 0x3F;
    const uint32_t fill = 64 - left;
    ctx->total[0] += ilen;
    // A sum smaller than ilen means the low word wrapped, so the carry goes into the high word.
    if (ctx->total[0] < ilen) {
        ++ctx->total[1];
    }
    // A partial block is topped up and compressed first; with none pending, whole blocks are
    // compressed straight from the input.
    if (left != 0 && ilen >= fill) {
        std::memcpy(ctx->buffer + left, in, fill);
        ripemd160_process(ctx, ctx->buffer);
        in += fill;
        ilen -= fill;
        left = 0;
    }
    while (ilen >= 64) {
        ripemd160_process(ctx, in);
        in += 64;
        ilen -= 64;
    }
    // left is 0 after a top-up, or the pending count when the input did not fill the block.
    if (ilen > 0) {
        std::memcpy(ctx->buffer + left, in, ilen);
    }
}

void ripemd160_Final(unsigned char output[20], _RIPEMD160_CTX* ctx) {
    // Shifts the 64-bit byte count left by 3 across the two words; for example, total[0] =
    // 0x20000000 gives low = 0 and high = 1.
    const uint32_t high = (ctx->total[0] >> 29) | (ctx->total[1] << 3);
    const uint32_t low = ctx->total[0] << 3;
    unsigned char msglen[8];
    store_le32(msglen, low);
    store_le32(msglen + 4, high);

    const uint32_t last = ctx->total[0] & 0x3F;
    // With 55 bytes pending, 1 padding byte and the 8 length bytes finish the block; with 56
    // pending, 64 padding bytes push the length into a second block (56 + 64 + 8 = 128).
    const uint32_t padn = (last < 56) ? (56 - last) : (120 - last);
    ripemd160_Update(ctx, ripemd160_padding, padn);
    ripemd160_Update(ctx, msglen, 8);

    for (int i = 0; i < 5; ++i) {
        store_le32(output + 4 * i, ctx->state[i]);
    }
}

void ripemd160(const void* input, unsigned int ilen, unsigned char output[20]) {
    _RIPEMD160_CTX ctx;
    ripemd160_Init(&ctx);
    ripemd160_Update(&ctx, input, ilen);
    ripemd160_Final(output, &ctx);
}
