// Image readers and writers: the game's predictive "K6"/"K7" format, PPM, PGM and PNG,
// and mip chains.
//
// An image with a mip chain is one buffer: level 0 (rows top-down, channel bytes R, G, B
// and A for four channels), then each next level of max(1, w/2) x max(1, h/2) right behind
// it, down to the 1 x 1 level. Every buffer a reader returns comes from xmalloc and belongs
// to the caller, who frees it with free(). Grey images (PGM, 16-bit PNG) have no chain.
//
// Sizes from file headers are checked before anything is allocated: a side below 1 or
// above IMG_MAX_SIDE, or more pixels than the current limit, fails the read. Missing
// sample bytes of PPM/PGM files read as 0; those of K6/K7 files as 255 (as the format has
// it); a damaged or truncated PNG fails.
#ifndef CORE_IMAGE_H
#define CORE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

struct Stream;

enum {
  IMG_MAX_SIDE = 16384,      // longest accepted side of any image
  IMG_MIP_MAX_ALPHA = 1      // img_mip_level flag: alpha of a level is the max, not the mean
};

// Pixels in a chain from w x h down to 1 x 1; 0 when a side is below 1 or above IMG_MAX_SIDE.
size_t img_chain_pixels(int w, int h);
// 1 when a w x h image passes the side limit and the pixel limit.
int img_size_ok(int w, int h);
// Largest image (level 0 pixels) a reader accepts; 1 << 26 unless lowered (tests, fuzzers).
void img_set_pixel_limit(int64_t max_pixels);

// "P6" or "P3" (token already read): RGB with chain; 1, or 0 (nothing allocated).
int img_read_ppm(const char *magic, Stream *s, uint8_t **pixels, int *w, int *h);
// "K6" or "K7" (token already read), decoded into channels 3 or 4 (K7 read as 3 drops alpha,
// K6 read as 4 gets alpha 255), with chain; 1 or 0.
int img_read_delta(const char *magic, Stream *s, int channels, uint8_t **pixels, int *w, int *h);
// "P5" or "P2" (reads its own token): grey bytes, no chain; 1 or 0.
int img_read_pgm(Stream *s, uint8_t **pixels, int *w, int *h);
// "P3", "P6", "K6" or "K7" from the start of the stream: RGB with chain; 1 or 0.
int img_read_rgb_file(Stream *s, uint8_t **pixels, int *w, int *h);
// A data name read as RGBA with chain: PNG first (RGB widened with alpha 255), else "K6" or
// "K7"; 1 or 0.
int img_read_rgba_file(const char *name, uint8_t **pixels, int *w, int *h);

// Writes the level after this w x h one directly behind it; flags IMG_MIP_MAX_ALPHA.
// Does nothing for a 1 x 1 level.
void img_mip_level(uint8_t *level, int w, int h, int channels, int flags);
// The next level of a one-pixel-high or one-pixel-wide RGBA level of count pixels,
// written directly behind it.
void img_mip_row_rgba(uint8_t *pixels, int count, int flags);
// Fill every level after level 0 (flags 0).
void img_build_mips_rgb(uint8_t *buf, int w, int h);
void img_build_mips_rgba(uint8_t *buf, int w, int h);
// The same for any channel count and flags.
void img_build_mips(uint8_t *buf, int w, int h, int channels, int flags);

// PNG of a data name or path as RGB or RGBA with chain (*channels 3 or 4); texts holding
// "[mip_max_alpha]" build the chain with max alpha, "[mip_custom]" takes the levels from the
// image (an atlas 1.5 times the base height). 1 or 0.
int pngio_read_texture(const char *name, uint8_t **pixels, int *w, int *h, int *channels);
// PNG as 16-bit grey samples (8-bit images widened as v x 257, colour and palette images
// converted to grey, alpha dropped); w x h values, no chain. 1 or 0.
int pngio_read_grey16(const char *name, uint16_t **samples, int *w, int *h);
// Writes a 16-bit grey PNG of w x h samples, rows top-down; 1 or 0.
int pngio_write_grey16(const char *name, const uint16_t *samples, int w, int h);
// Writes an 8-bit RGB PNG from rows stored bottom-up (as GL reads pixels back): the file's
// top row is the last row in memory. 1 or 0.
int pngio_write_rgb(const char *name, const uint8_t *pixels, int w, int h);

#endif
