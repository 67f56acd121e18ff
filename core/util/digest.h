// RIPEMD-160 (data check, track hash, terrain digest, server password proof) and
// the MT19937 generator, the one random source of the simulation. Both match the
// published definitions bit for bit: stored hashes, demos and the server rely on it.
#ifndef CORE_DIGEST_H
#define CORE_DIGEST_H

#include <stddef.h>
#include <stdint.h>

// Lives on the caller's stack; no allocation.
struct Ripemd160Context {
  uint32_t h[5];        // chaining words
  uint8_t digest[20];   // the result, filled by rmd160_final
  uint32_t bytes_lo;    // bytes fed so far, low half
  uint32_t bytes_hi;    // high half
  uint8_t block[64];    // pending input
  uint32_t fill;        // bytes in block, 0..63
};

// Starts a digest; returns ctx.
Ripemd160Context *rmd160_init(Ripemd160Context *ctx);
// Appends length bytes.
void rmd160_update(Ripemd160Context *ctx, const void *bytes, size_t length);
// Pads and finishes; ctx->digest then holds the 20 bytes. Returns ctx.
Ripemd160Context *rmd160_final(Ripemd160Context *ctx);
// One compression of sixteen words (already in host order, read little-endian).
void rmd160_compress(Ripemd160Context *ctx, const uint32_t words[16]);
// 1 when the first 40 characters of text, as 20 hex pairs of either case, equal digest.
int digest_hex_equal(const char *text, const uint8_t digest[20]);

// Seeds the generator (standard MT19937 initialisation). Unseeded, the state is all zero.
void rng_seed(uint32_t seed);
// Next output of the standard MT19937 sequence.
uint32_t rng_next(void);

#endif
