// RIPEMD-160: two parallel lines of five 16-step rounds over 64-byte blocks,
// little-endian words and length.
#include <string.h>

#include "core/util/digest.h"

// RMD_R and RMD_RP give the message word each of the 80 steps reads, for the left and right line;
// RMD_S and RMD_SP give the matching rotations. One row is one round, so entry j belongs to round
// j / 16.
static const uint8_t RMD_R[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
static const uint8_t RMD_RP[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
static const uint8_t RMD_S[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
static const uint8_t RMD_SP[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
static const uint32_t RMD_K[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
static const uint32_t RMD_KP[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

// n must lie in 1..31, since a shift by 32 is undefined; the tables and the fixed 10 used here
// stay within 5..15.
static inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The left line takes these functions in order 0 to 4 and the right line in order 4 to 0, which is
// why the callers pass round and 4 - round.
static inline uint32_t rmd_f(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
  }
}

Ripemd160Context *rmd160_init(Ripemd160Context *ctx) {
  ctx->h[0] = 0x67452301u;
  ctx->h[1] = 0xEFCDAB89u;
  ctx->h[2] = 0x98BADCFEu;
  ctx->h[3] = 0x10325476u;
  ctx->h[4] = 0xC3D2E1F0u;
  ctx->bytes_lo = 0;
  ctx->bytes_hi = 0;
  ctx->fill = 0;
  return ctx;
}

// Both lines start from the same chaining words and run independently over the same block; they
// meet only in the final additions. All sums wrap modulo 2^32, as the algorithm requires.
void rmd160_compress(Ripemd160Context *ctx, const uint32_t x[16]) {
  uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3], e = ctx->h[4];
  uint32_t ap = a, bp = b, cp = c, dp = d, ep = e;
  for (int j = 0; j < 80; j++) {
    int round = j >> 4;
    uint32_t t = rol(a + rmd_f(round, b, c, d) + x[RMD_R[j]] + RMD_K[round], RMD_S[j]) + e;
    a = e; e = d; d = rol(c, 10); c = b; b = t;
    t = rol(ap + rmd_f(4 - round, bp, cp, dp) + x[RMD_RP[j]] + RMD_KP[round], RMD_SP[j]) + ep;
    ap = ep; ep = dp; dp = rol(cp, 10); cp = bp; bp = t;
  }
  // Each new chaining word adds an old word, one from the left line and one from the right,
  // shifted by one place. h[0] is written last through t because h[4] still needs its old value.
  uint32_t t = ctx->h[1] + c + dp;
  ctx->h[1] = ctx->h[2] + d + ep;
  ctx->h[2] = ctx->h[3] + e + ap;
  ctx->h[3] = ctx->h[4] + a + bp;
  ctx->h[4] = ctx->h[0] + b + cp;
  ctx->h[0] = t;
}

static void rmd_block(Ripemd160Context *ctx, const uint8_t *p) {
  uint32_t x[16];
  // Assembling the words byte by byte gives little-endian values on any host and puts no alignment
  // demand on p.
  for (int i = 0; i < 16; i++)
    x[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
           (uint32_t)p[4 * i + 3] << 24;
  rmd160_compress(ctx, x);
}

void rmd160_update(Ripemd160Context *ctx, const void *bytes, size_t length) {
  if (length == 0) return;  // callers may pass no buffer with nothing in it
  const uint8_t *p = (const uint8_t *)bytes;
  uint32_t lo = ctx->bytes_lo + (uint32_t)length;
  // The comparison is the carry out of the low half: 0xFFFFFFFF plus 1 wraps to 0, which is
  // smaller, so one is added. Widening length first keeps the shift by 32 defined where size_t has
  // 32 bits.
  ctx->bytes_hi += (uint32_t)((uint64_t)length >> 32) + (lo < ctx->bytes_lo);
  ctx->bytes_lo = lo;
  // Pending bytes must be completed and compressed before new whole blocks, or the input order
  // would change. If they still do not fill a block, everything has been stored and the call ends.
  if (ctx->fill) {
    size_t take = 64 - ctx->fill;
    if (take > length) take = length;
    memcpy(ctx->block + ctx->fill, p, take);
    ctx->fill += (uint32_t)take;
    p += take;
    length -= take;
    if (ctx->fill < 64) return;
    rmd_block(ctx, ctx->block);
    ctx->fill = 0;
  }
  // Whole blocks are compressed straight from the caller's buffer; only the remaining 0..63 bytes
  // are copied, which keeps fill below 64 between calls.
  for (; length >= 64; p += 64, length -= 64) rmd_block(ctx, p);
  memcpy(ctx->block, p, length);
  ctx->fill = (uint32_t)length;
}

Ripemd160Context *rmd160_final(Ripemd160Context *ctx) {
  uint32_t lo = ctx->bytes_lo, hi = ctx->bytes_hi;
  uint8_t tail[72];
  // Leaves exactly 8 bytes for the length at the end of a block. With fill 55 the padding is 1
  // byte and one block is finished; with fill 56 it is 64 bytes and a second block is needed,
  // using all 72 bytes of tail.
  size_t pad = (ctx->fill < 56 ? 56 : 120) - ctx->fill;
  memset(tail, 0, sizeof tail);
  tail[0] = 0x80;
  // The length is stored in bits, so the 64-bit byte count is shifted left by 3 across both
  // halves.
  uint32_t bits_lo = lo << 3, bits_hi = hi << 3 | lo >> 29;
  for (int i = 0; i < 4; i++) {
    tail[pad + i] = (uint8_t)(bits_lo >> (8 * i));
    tail[pad + 4 + i] = (uint8_t)(bits_hi >> (8 * i));
  }
  rmd160_update(ctx, tail, pad + 8);
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 4; k++) ctx->digest[4 * i + k] = (uint8_t)(ctx->h[i] >> (8 * k));
  // Feeding the padding through rmd160_update also counted it, so the message's own byte count is
  // put back.
  ctx->bytes_lo = lo;
  ctx->bytes_hi = hi;
  return ctx;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int digest_hex_equal(const char *text, const uint8_t digest[20]) {
  if (!text) return 0;
  for (int i = 0; i < 20; i++) {
    // A text that ends early is refused at its terminator, which is no hex digit, before a later
    // character is read.
    int hi = hex_value(text[2 * i]);
    if (hi < 0) return 0;
    int lo = hex_value(text[2 * i + 1]);
    if (lo < 0) return 0;
    if ((hi << 4 | lo) != digest[i]) return 0;
  }
  return 1;
}
