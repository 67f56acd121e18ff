// Packed-integer loops of the software compositor: SSE2 on x86-64 and a plain
// form of the same 16-bit arithmetic, chosen at run time.
#include "world/terrain/ground_mmx.h"
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#define GROUND_HAVE_SSE2 1
#else
#define GROUND_HAVE_SSE2 0
#endif

int ground_mmx;
int ground_sse2;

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
      __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
      __m128i sa = _mm_mulhi_epu16(_mm_mullo_epi16(s16, m257), _mm_mullo_epi16(a16, m257));
      __m128i da = _mm_mulhi_epu16(_mm_mullo_epi16(d16, m257), _mm_mullo_epi16(_mm_sub_epi16(m255, a16), m257));
      out[half] = _mm_srli_epi16(_mm_adds_epu16(sa, da), 8);
    }
    uint8_t r[16];
    _mm_storeu_si128((__m128i *)r, _mm_packus_epi16(out[0], out[1]));
    for (int q = 0; q < 4; q++) memcpy(dst + 3 * (k + q), r + 4 * q, 3);
  }
  if (k < n) ground_mmx_blend_span_plain(dst + 3 * k, src + 4 * k, n - k);
}

// Two pixels at a time, lanes r g b - r g b -.
static void row_bilinear_sse2(uint8_t *row, int n, const uint16_t *vert, int pos, int step, int limit) {
  const __m128i zero = _mm_setzero_si128(), m256 = _mm_set1_epi16(256);
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    int p0 = pos + k * step, p1 = p0 + step;
    if (p0 > limit) p0 = limit;
    if (p1 > limit) p1 = limit;
    int i0 = p0 >> 8, f0 = p0 & 255, i1 = p1 >> 8, f1 = p1 & 255;
    const uint16_t *a0 = vert + 3 * i0, *a1 = vert + 3 * i1;
    // with a zero fraction the right neighbour has weight 0: read the left one again
    const uint16_t *b0 = f0 ? a0 + 3 : a0, *b1 = f1 ? a1 + 3 : a1;
    __m128i v0 = _mm_setr_epi16((short)a0[0], (short)a0[1], (short)a0[2], 0, (short)a1[0], (short)a1[1], (short)a1[2], 0);
    __m128i v1 = _mm_setr_epi16((short)b0[0], (short)b0[1], (short)b0[2], 0, (short)b1[0], (short)b1[1], (short)b1[2], 0);
    __m128i fx = _mm_setr_epi16((short)f0, (short)f0, (short)f0, (short)f0, (short)f1, (short)f1, (short)f1, (short)f1);
    __m128i w1 = _mm_slli_epi16(fx, 8);
    __m128i w0 = _mm_slli_epi16(_mm_sub_epi16(m256, fx), 8);  // 0 when fx is 0
    __m128i zmask = _mm_cmpeq_epi16(fx, zero);
    __m128i h = _mm_adds_epu16(_mm_mulhi_epu16(v0, w0), _mm_mulhi_epu16(v1, w1));
    h = _mm_or_si128(_mm_andnot_si128(zmask, h), _mm_and_si128(zmask, v0));
    uint8_t px[8] = {row[3 * k], row[3 * k + 1], row[3 * k + 2], 0, row[3 * k + 3], row[3 * k + 4], row[3 * k + 5], 0};
    __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)px), zero);
    __m128i r = _mm_mulhi_epu16(_mm_slli_epi16(p, 1), h);
    uint8_t out[16];
    _mm_storeu_si128((__m128i *)out, _mm_packus_epi16(r, r));
    memcpy(row + 3 * k, out, 3);
    memcpy(row + 3 * k + 3, out + 4, 3);
  }
  if (k < n) {
    // the tail keeps its positions relative to the row start
    for (; k < n; k++) {
      int p = pos + k * step;
      if (p > limit) p = limit;
      for (int c = 0; c < 3; c++) row[3 * k + c] = (uint8_t)row_channel(vert, p >> 8, p & 255, c, row[3 * k + c]);
    }
  }
}
#endif

void ground_mmx_blend_span(uint8_t *dst, const uint8_t *src, int n) {
#if GROUND_HAVE_SSE2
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
