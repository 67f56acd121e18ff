// Packed-integer loops of the software compositor: SSE2 on x86-64 and a plain
// form of the same 16-bit arithmetic, chosen at run time.
#include "world/terrain/ground_mmx.h"
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#define GROUND_HAVE_SSE2 1
#else
// On other processors the SSE2 functions are compiled out, and detection leaves both flags at 0.
#define GROUND_HAVE_SSE2 0
#endif

int ground_mmx;
int ground_sse2;

// Both flags are cleared first, so they stay 0 when CPUID leaf 1 can't be read. Otherwise EDX bit
// 23 reports MMX and bit 26 SSE2.
int ground_detect_mmx(void) {
  ground_mmx = 0;
  ground_sse2 = 0;
#if GROUND_HAVE_SSE2
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    ground_mmx = (d >> 23) & 1;
    ground_sse2 = (d >> 26) & 1;
  }
#endif
  return ground_mmx;
}

// Multiplying by 257 stretches 0..255 to 0..65535, so each product still fits 32 bits. With s =
// 200, d = 100, a = 128 the terms are 25800 and 12799, and 38599 >> 8 gives 150. Alpha 0 returns d
// exactly and alpha 255 returns s.
static inline uint8_t blend16(unsigned s, unsigned d, unsigned a) {
  unsigned x = ((s * 257u) * (a * 257u)) >> 16;
  unsigned y = ((d * 257u) * ((255u - a) * 257u)) >> 16;
  unsigned r = x + y;
  if (r > 65535u) r = 65535u;
  return (uint8_t)(r >> 8);
}

void ground_mmx_blend_span_plain(uint8_t *dst, const uint8_t *src, int n) {
  for (int k = 0; k < n; k++) {
    unsigned a = src[4 * k + 3];
    for (int c = 0; c < 3; c++) dst[3 * k + c] = blend16(src[4 * k + c], dst[3 * k + c], a);
  }
}

// Shades one channel value p by the blend of vertex columns ix and ix + 1. At fx = 0 the left
// weight would be 65536, too big for 16 bits, so v0 is used directly and the next column is not
// read. With v0 = 32768, v1 = 16384, fx = 64, h is 24576 + 4096 = 28672, and p = 200 becomes 175.
static inline uint16_t row_channel(const uint16_t *vert, int ix, int fx, int c, unsigned p) {
  unsigned v0 = vert[3 * ix + c], h;
  if (fx == 0) {
    h = v0;
  } else {
    unsigned v1 = vert[3 * ix + 3 + c];
    h = ((v0 * ((256u - (unsigned)fx) << 8)) >> 16) + ((v1 * ((unsigned)fx << 8)) >> 16);
    if (h > 65535u) h = 65535u;
  }
  unsigned r = ((p << 1) * h) >> 16;
  return (uint16_t)(r > 255u ? 255u : r);
}

void ground_mmx_row_bilinear_plain(uint8_t *row, int n, const uint16_t *vert, int pos, int step, int limit) {
  for (int k = 0; k < n; k++) {
    int p = pos + k * step;
    // When limit is a multiple of 256, clamped pixels get fx = 0, so column limit >> 8 is the last
    // one read.
    if (p > limit) p = limit;
    int ix = p >> 8, fx = p & 255;
    for (int c = 0; c < 3; c++) row[3 * k + c] = (uint8_t)row_channel(vert, ix, fx, c, row[3 * k + c]);
  }
}

#if GROUND_HAVE_SSE2
// Four pixels at a time: RGBA source, RGB destination widened to four lanes.
static void blend_span_sse2(uint8_t *dst, const uint8_t *src, int n) {
  const __m128i zero = _mm_setzero_si128(), m257 = _mm_set1_epi16(257), m255 = _mm_set1_epi16(255);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    // Spreads the RGB pixels to four bytes each so that their channels line up with the RGBA
    // source; the fourth byte is only padding.
    uint8_t d4[16];
    for (int q = 0; q < 4; q++) {
      d4[4 * q] = dst[3 * (k + q)];
      d4[4 * q + 1] = dst[3 * (k + q) + 1];
      d4[4 * q + 2] = dst[3 * (k + q) + 2];
      d4[4 * q + 3] = 0;
    }
    __m128i s = _mm_loadu_si128((const __m128i *)(src + 4 * k));
    __m128i d = _mm_loadu_si128((const __m128i *)d4);
    __m128i out[2];
    for (int half = 0; half < 2; half++) {
      __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
      __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      // Copies each pixel's alpha, word 3 of its group of four, into all four of its lanes.
      __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
      __m128i sa = _mm_mulhi_epu16(_mm_mullo_epi16(s16, m257), _mm_mullo_epi16(a16, m257));
      __m128i da = _mm_mulhi_epu16(_mm_mullo_epi16(d16, m257), _mm_mullo_epi16(_mm_sub_epi16(m255, a16), m257));
      out[half] = _mm_srli_epi16(_mm_adds_epu16(sa, da), 8);
    }
    uint8_t r[16];
    _mm_storeu_si128((__m128i *)r, _mm_packus_epi16(out[0], out[1]));
    // Copies three bytes per pixel, dropping the padding lane and writing nothing beyond the span.
    for (int q = 0; q < 4; q++) memcpy(dst + 3 * (k + q), r + 4 * q, 3);
  }
  // The last one to three pixels use the same arithmetic: n = 10 leaves pixels 8 and 9.
  if (k < n) ground_mmx_blend_span_plain(dst + 3 * k, src + 4 * k, n - k);
}

// The row in three passes over its bytes: the two vertex values and the weights
// of every channel laid out like the row (the weights depend on the position
// alone, so they are kept while consecutive rows use the same positions), then
// eight channels at a time.
static void row_bilinear_sse2(uint8_t *row, int n, const uint16_t *vert, int pos, int step, int limit) {
  enum { MAX_LANES = 3 * 1024 };
  // These tables are static and overwritten by calls, so two calls must not overlap.
  static uint16_t v0[MAX_LANES], v1[MAX_LANES], w0[MAX_LANES], w1[MAX_LANES];
  static uint16_t index[MAX_LANES];
  // key_n = -1 matches no real row, which forces the first one to fill the tables.
  static int key_n = -1, key_pos, key_step, key_limit;
  int lanes = 3 * n;
  if (lanes > MAX_LANES) {
    ground_mmx_row_bilinear_plain(row, n, vert, pos, step, limit);
    return;
  }
  if (n != key_n || pos != key_pos || step != key_step || limit != key_limit) {
    for (int k = 0; k < n; k++) {
      int p = pos + k * step;
      if (p > limit) p = limit;
      int fx = p & 255;
      for (int c = 0; c < 3; c++) {
        index[3 * k + c] = (uint16_t)(3 * (p >> 8) + c);
        w0[3 * k + c] = (uint16_t)((256 - fx) << 8);  // 0 when fx is 0: the mask below takes v0 then
        w1[3 * k + c] = (uint16_t)(fx << 8);
      }
    }
    key_n = n; key_pos = pos; key_step = step; key_limit = limit;
  }
  // Runs on every call, since vert can change while the positions stay the same. A zero w1 skips
  // the read of the next column, which may not exist.
  for (int k = 0; k < lanes; k++) {
    int i = index[k];
    v0[k] = vert[i];
    v1[k] = w1[k] ? vert[i + 3] : 0;
  }
  const __m128i zero = _mm_setzero_si128();
  int k = 0;
  for (; k + 8 <= lanes; k += 8) {
    __m128i a = _mm_loadu_si128((const __m128i *)(v0 + k)), b = _mm_loadu_si128((const __m128i *)(v1 + k));
    __m128i wa = _mm_loadu_si128((const __m128i *)(w0 + k)), wb = _mm_loadu_si128((const __m128i *)(w1 + k));
    __m128i zmask = _mm_cmpeq_epi16(wb, zero);
    __m128i h = _mm_adds_epu16(_mm_mulhi_epu16(a, wa), _mm_mulhi_epu16(b, wb));
    h = _mm_or_si128(_mm_andnot_si128(zmask, h), _mm_and_si128(zmask, a));
    __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(row + k)), zero);
    // Doubled bytes reach at most 510, so the products stay small positive words and the pack
    // below clamps them to 255.
    __m128i r = _mm_mulhi_epu16(_mm_slli_epi16(p, 1), h);
    _mm_storel_epi64((__m128i *)(row + k), _mm_packus_epi16(r, r));
  }
  // Finishes the up to seven channels left over: 10 pixels make 30 lanes, 24 done above and 6
  // here.
  for (; k < lanes; k++) {
    unsigned a = v0[k], h;
    if (w1[k] == 0) h = a;
    else {
      h = ((a * w0[k]) >> 16) + ((v1[k] * (unsigned)w1[k]) >> 16);
      if (h > 65535u) h = 65535u;
    }
    unsigned r = ((unsigned)row[k] * 2u * h) >> 16;
    row[k] = (uint8_t)(r > 255u ? 255u : r);
  }
}
#endif

void ground_mmx_blend_span(uint8_t *dst, const uint8_t *src, int n) {
#if GROUND_HAVE_SSE2
  // Tested on each call, so clearing ground_sse2 at run time switches to the plain loop at once.
  if (ground_sse2) {
    blend_span_sse2(dst, src, n);
    return;
  }
#endif
  ground_mmx_blend_span_plain(dst, src, n);
}

void ground_mmx_row_bilinear(uint8_t *row, int n, const uint16_t *vert, int pos, int step, int limit) {
#if GROUND_HAVE_SSE2
  if (ground_sse2) {
    row_bilinear_sse2(row, n, vert, pos, step, limit);
    return;
  }
#endif
  ground_mmx_row_bilinear_plain(row, n, vert, pos, step, limit);
}
