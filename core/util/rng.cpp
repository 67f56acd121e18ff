// MT19937, regenerating one state word per draw; the output sequence is the
// standard one for the seed.
#include "core/util/digest.h"

enum { MT_N = 624, MT_M = 397 };

static uint32_t mt_state[MT_N];
static int mt_index;

void rng_seed(uint32_t seed) {
  mt_state[0] = seed;
  for (uint32_t i = 1; i < MT_N; i++)
    mt_state[i] = 1812433253u * (mt_state[i - 1] ^ (mt_state[i - 1] >> 30)) + i;
  mt_index = 0;
}

uint32_t rng_next(void) {
  int i = mt_index;
  int next = i + 1 == MT_N ? 0 : i + 1;
  int far = i + MT_M >= MT_N ? i + MT_M - MT_N : i + MT_M;
  uint32_t y = (mt_state[i] & 0x80000000u) | (mt_state[next] & 0x7fffffffu);
  y = mt_state[far] ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
  mt_state[i] = y;
  mt_index = next;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}
