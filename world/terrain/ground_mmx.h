// Packed-integer inner loops of the software ground compositor. They keep the
// 16-bit arithmetic of the game's original packed loops; on x86-64 they run
// with SSE2, elsewhere (or with ground_sse2 cleared) a plain version of the same
// arithmetic gives the same bytes. The portable compositor is the reference;
// these differ from it by at most one per channel.
#ifndef WORLD_GROUND_MMX_H
#define WORLD_GROUND_MMX_H

#include <stdint.h>

extern int ground_mmx;   // the compositor may use its packed-integer inner loops
extern int ground_sse2;  // those loops use SSE2 (else their plain form); set at detection

// Tests the processor once; returns and stores the result in ground_mmx.
int ground_detect_mmx(void);

// A decal span's source texels (RGBA, n pixels) blended into n RGB pixels:
// (src*257 * a*257 >> 16) + (dst*257 * (255-a)*257 >> 16), saturated, >> 8.
void ground_mmx_blend_span(uint8_t *dst_rgb, const uint8_t *src_rgba, int n);
// The same loop written without SSE2 (the reference of the SSE2 form).
void ground_mmx_blend_span_plain(uint8_t *dst_rgb, const uint8_t *src_rgba, int n);

// One row of shading multiplied into n RGB pixels. vert holds, per vertex column
// from the row's first, the vertical blend s0*(256-fz) + s1*fz of each channel
// (3 values per vertex); pixel k sits at 8.8 column position pos + k*step
// (already limited by the caller through `limit`), relative to that first
// column. Each channel = min(255, (2p * h) >> 16) with h the horizontal blend.
void ground_mmx_row_bilinear(uint8_t *row_rgb, int n, const uint16_t *vert, int pos, int step, int limit);
void ground_mmx_row_bilinear_plain(uint8_t *row_rgb, int n, const uint16_t *vert, int pos, int step, int limit);

#endif
