// Mip chains, the predictive "K6"/"K7" format, PPM and PGM.
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/image/image_local.h"
#include "core/util/util.h"

// Reads uncompressed PPM and PGM and the residual-coded "K6"/"K7" images from a stream, and builds
// mip chains in place. Each reader settles the format by its token, parses the header and checks
// the size against pixel_limit before it allocates. The colour readers allocate the whole chain at
// once, fill level 0 at its front, then derive each smaller level from the one before it, so level
// 0 must be complete first. The RGBA loader tries PNG first and falls back to the residual format.
static int64_t pixel_limit = (int64_t)1 << 26;

void img_set_pixel_limit(int64_t max_pixels) { pixel_limit = max_pixels; }

// Halves each side with a floor of 1 until both are 1, so the loop always ends. For 4 x 2 it adds
// 8, then 2 x 1 = 2, then 1, and returns 11.
size_t img_chain_pixels(int w, int h) {
  if (w < 1 || h < 1 || w > IMG_MAX_SIDE || h > IMG_MAX_SIDE) return 0;
  size_t total = 0;
  for (;;) {
    total += (size_t)w * (size_t)h;
    if ((size_t)w * (size_t)h == 1) return total;
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
}

// Both limits matter: 16384 x 16384 passes the side check but, at 1 << 28 pixels, fails the
// default pixel limit, while 16384 x 4096 just passes.
int img_size_ok(int w, int h) {
  if (w < 1 || h < 1 || w > IMG_MAX_SIDE || h > IMG_MAX_SIDE) return 0;
  return (int64_t)w * h <= pixel_limit;
}

uint8_t *img_alloc_chain(int w, int h, int channels) {
  return (uint8_t *)xmalloc(img_chain_pixels(w, h) * (size_t)channels);
}

// ---- mip levels ---------------------------------------------------------------

void img_mip_row_rgba(uint8_t *px, int count, int flags) {
  if (count <= 1) return;
  // With an odd count the last pixel has no partner and is left out: 5 pixels give 2.
  int n = count / 2;
  uint8_t *dst = px + (size_t)count * 4;
  for (int i = 0; i < n; i++) {
    const uint8_t *a = px + (size_t)i * 8, *b = a + 4;
    // Colours are weighted by alpha so that hidden pixels do not bleed in: 200 at alpha 255 beside
    // 0 at alpha 0 gives 200, where a plain mean gives 100. A sum of 0 would divide by zero, and
    // at 510 both weights are equal, so both cases take the plain mean.
    int t = a[3] + b[3];
    for (int c = 0; c < 3; c++) {
      if (t != 0 && t != 510)
        dst[c] = (uint8_t)((a[c] * a[3] + b[c] * b[3]) / t);
      else
        dst[c] = (uint8_t)((a[c] + b[c]) / 2);
    }
    if (flags & IMG_MIP_MAX_ALPHA)
      dst[3] = a[3] > b[3] ? a[3] : b[3];
    else
      dst[3] = (uint8_t)(t / 2);
    dst += 4;
  }
}

void img_mip_level(uint8_t *level, int w, int h, int channels, int flags) {
  if (w < 1 || h < 1 || channels < 1 || (w == 1 && h == 1)) return;
  int nw = w / 2 > 1 ? w / 2 : 1, nh = h / 2 > 1 ? h / 2 : 1;
  uint8_t *dst = level + (size_t)w * h * channels;
  // A level one pixel high or wide has no second row or column to average. Its pixels lie
  // consecutively either way, so one loop over neighbouring pairs serves both shapes.
  if (w == 1 || h == 1) {
    if (channels == 4) {
      img_mip_row_rgba(level, w * h, flags);
      return;
    }
    int n = (w * h) / 2;
    for (int i = 0; i < n; i++)
      for (int c = 0; c < channels; c++) {
        const uint8_t *a = level + (size_t)i * 2 * channels;
        dst[(size_t)i * channels + c] = (uint8_t)((a[c] + a[c + channels]) / 2);
      }
    return;
  }
  const size_t stride = (size_t)w * channels;
  for (int y = 0; y < nh; y++) {
    // Rows 2y and 2y + 1 feed output row y, so an odd last row or column is never read: 5 x 3
    // becomes 2 x 1 from columns 0 to 3 of rows 0 and 1.
    const uint8_t *r0 = level + (size_t)(2 * y) * stride, *r1 = r0 + stride;
    uint8_t *out = dst + (size_t)y * nw * channels;
    for (int x = 0; x < nw; x++) {
      const uint8_t *p[4] = {r0 + (size_t)2 * x * channels, r0 + (size_t)(2 * x + 1) * channels,
                             r1 + (size_t)2 * x * channels, r1 + (size_t)(2 * x + 1) * channels};
      uint8_t *o = out + (size_t)x * channels;
      if (channels == 4) {
        // The same alpha weighting as in img_mip_row_rgba, over four pixels; 1020 is four times
        // 255, all opaque.
        int t = p[0][3] + p[1][3] + p[2][3] + p[3][3];
        for (int c = 0; c < 3; c++) {
          if (t != 0 && t != 1020)
            o[c] = (uint8_t)((p[0][c] * p[0][3] + p[1][c] * p[1][3] + p[2][c] * p[2][3] +
                              p[3][c] * p[3][3]) / t);
          else
            o[c] = (uint8_t)((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
        }
        if (flags & IMG_MIP_MAX_ALPHA) {
          int m = p[0][3];
          for (int k = 1; k < 4; k++) m = p[k][3] > m ? p[k][3] : m;
          o[3] = (uint8_t)m;
        } else {
          o[3] = (uint8_t)(t / 4);
        }
      } else {
        for (int c = 0; c < channels; c++)
          o[c] = (uint8_t)((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
      }
    }
  }
}

void img_build_mips(uint8_t *buf, int w, int h, int channels, int flags) {
  if (w < 1 || h < 1) return;
  uint8_t *level = buf;
  while (w * h > 1) {
    img_mip_level(level, w, h, channels, flags);
    // Steps over the level just read, so it must use the old w and h, before they are halved.
    level += (size_t)w * h * channels;
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
}

void img_build_mips_rgb(uint8_t *buf, int w, int h) { img_build_mips(buf, w, h, 3, 0); }
void img_build_mips_rgba(uint8_t *buf, int w, int h) { img_build_mips(buf, w, h, 4, 0); }

// ---- headers ------------------------------------------------------------------

// Width, height (and the maximum when max is not null), each after white space and
// comment lines; 0 when one is missing or out of range.
static int read_header(Stream *s, int *w, int *h, int *max) {
  fs_skip_comments(s);
  *w = fs_read_int(s);
  fs_skip_comments(s);
  *h = fs_read_int(s);
  // The K6/K7 header has no maximum, so img_read_delta passes null.
  if (max) {
    fs_skip_comments(s);
    *max = fs_read_int(s);
    // A maximum of 0 would divide by zero; above 255 the samples are 16-bit, which
    // these readers do not take.
    if (*max < 1 || *max > 255) return 0;
  }
  return img_size_ok(*w, *h);
}

// Clamps first, since decimal samples can be negative and raw bytes can exceed max. With max 15, a
// sample of 7 becomes 7 * 255 / 15 = 119.
static inline uint8_t scale_sample(int v, int max) {
  if (v < 0) v = 0;
  if (v > max) v = max;
  return (uint8_t)(max == 255 ? v : v * 255 / max);
}

// Reads count samples: raw bytes (one separator byte first) or decimal numbers.
// Missing data reads as 0, so a short file never leaves unset bytes behind.
static void read_samples(Stream *s, uint8_t *dst, size_t count, int raw, int max) {
  if (raw) {
    fs_getc(s);
    size_t got = 0;
    // fs_read may deliver less than asked, so this repeats until the block is full or nothing more
    // comes.
    while (got < count) {
      size_t want = count - got;
      int n = fs_read(s, dst + got, want > (1 << 30) ? (1 << 30) : (int)want);
      if (n <= 0) break;
      got += (size_t)n;
    }
    memset(dst + got, 0, count - got);
    if (max != 255)
      for (size_t i = 0; i < got; i++) dst[i] = scale_sample(dst[i], max);
  } else {
    size_t i = 0;
    for (; i < count; i++) {
      fs_skip_comments(s);
      int v = fs_read_int(s);
      // The lowest int marks that no number could be read. It must be caught before scale_sample,
      // which would clamp it to an ordinary 0.
      if (v == (-2147483647 - 1)) break;
      dst[i] = scale_sample(v, max);
    }
    memset(dst + i, 0, count - i);
  }
}

int img_read_ppm(const char *magic, Stream *s, uint8_t **pixels, int *w, int *h) {
  int raw;
  if (!strcmp(magic, "P6")) raw = 1;
  else if (!strcmp(magic, "P3")) raw = 0;
  else return 0;
  int iw, ih, max;
  if (!read_header(s, &iw, &ih, &max)) return 0;
  uint8_t *buf = img_alloc_chain(iw, ih, 3);
  read_samples(s, buf, (size_t)iw * ih * 3, raw, max);
  img_build_mips_rgb(buf, iw, ih);
  *pixels = buf;
  *w = iw;
  *h = ih;
  return 1;
}

int img_read_pgm(Stream *s, uint8_t **pixels, int *w, int *h) {
  char tok[16];
  if (fs_scanf(s, "%15s", tok) != 1) return 0;
  int raw;
  if (!strcmp(tok, "P5")) raw = 1;
  else if (!strcmp(tok, "P2")) raw = 0;
  else return 0;
  int iw, ih, max;
  if (!read_header(s, &iw, &ih, &max)) return 0;
  uint8_t *buf = (uint8_t *)xmalloc((size_t)iw * ih);
  read_samples(s, buf, (size_t)iw * ih, raw, max);
  *pixels = buf;
  *w = iw;
  *h = ih;
  return 1;
}

// Needed because left + up - upper left can run from -255 to 510.
static inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Each stored byte is the difference from a prediction made out of pixels already decoded, so rows
// must be decoded top to bottom and pixels left to right. The outputs are set only on success.
int img_read_delta(const char *magic, Stream *s, int channels, uint8_t **pixels, int *w, int *h) {
  int file_ch;
  if (!strcmp(magic, "K6")) file_ch = 3;
  else if (!strcmp(magic, "K7")) file_ch = 4;
  else return 0;
  if (channels != 3 && channels != 4) return 0;
  int iw, ih;
  if (!read_header(s, &iw, &ih, nullptr)) return 0;
  fs_getc(s);  // exactly one separator byte
  uint8_t *buf = img_alloc_chain(iw, ih, channels);
  uint8_t *row_in = (uint8_t *)xmalloc((size_t)iw * file_ch);
  const size_t stride = (size_t)iw * channels;
  // Only channels present on both sides are decoded; d still steps by file_ch, so an unwanted
  // alpha byte is skipped.
  const int nc = channels < file_ch ? channels : file_ch;
  for (int y = 0; y < ih; y++) {
    size_t want = (size_t)iw * file_ch, got = 0;
    while (got < want) {
      int n = fs_read(s, row_in + got, (int)(want - got));
      if (n <= 0) break;
      got += (size_t)n;
    }
    // The end of the data reads as -1 for every missing residual.
    memset(row_in + got, 255, want - got);
    uint8_t *row = buf + (size_t)y * stride;
    const uint8_t *up = y > 0 ? row - stride : nullptr;
    for (int x = 0; x < iw; x++) {
      const uint8_t *d = row_in + (size_t)x * file_ch;
      uint8_t *o = row + (size_t)x * channels;
      for (int c = 0; c < nc; c++) {
        int pred;
        // The first pixel predicts from 0, the rest of the top row from the left, the first column
        // from above, and all others from the three neighbours.
        if (x == 0 && y == 0) pred = 0;
        else if (y == 0) pred = o[c - channels];
        else if (x == 0) pred = up[c];
        else pred = clamp255(o[c - channels] + up[(size_t)x * channels + c] -
                             up[(size_t)(x - 1) * channels + c]);
        // The sum wraps modulo 256, which lets a byte stand for a negative difference: prediction
        // 100 with residual 255 gives 355, stored as 99.
        o[c] = (uint8_t)(pred + d[c]);
      }
      if (channels == 4 && file_ch == 3) o[3] = 255;
    }
  }
  free(row_in);
  img_build_mips(buf, iw, ih, channels, 0);
  *pixels = buf;
  *w = iw;
  *h = ih;
  return 1;
}

int img_read_rgb_file(Stream *s, uint8_t **pixels, int *w, int *h) {
  char tok[16];
  if (fs_scanf(s, "%15s", tok) != 1) return 0;
  // The token is already consumed, so it is handed on as the magic.
  if (!strcmp(tok, "P3") || !strcmp(tok, "P6")) return img_read_ppm(tok, s, pixels, w, h);
  if (!strcmp(tok, "K6") || !strcmp(tok, "K7")) return img_read_delta(tok, s, 3, pixels, w, h);
  return 0;
}

int img_read_rgba_file(const char *name, uint8_t **pixels, int *w, int *h) {
  uint8_t *px;
  int iw, ih, ch;
  if (pngio_read_texture(name, &px, &iw, &ih, &ch)) {
    // Already RGBA with its chain, so the buffer passes straight to the caller.
    if (ch == 4) {
      *pixels = px;
      *w = iw;
      *h = ih;
      return 1;
    }
    // Three-byte pixels cannot be widened in place here, so level 0 is copied to a new chain; the
    // smaller levels of px are dropped.
    uint8_t *out = img_alloc_chain(iw, ih, 4);
    size_t n = (size_t)iw * ih;
    for (size_t i = 0; i < n; i++) {
      out[i * 4] = px[i * 3];
      out[i * 4 + 1] = px[i * 3 + 1];
      out[i * 4 + 2] = px[i * 3 + 2];
      out[i * 4 + 3] = 255;
    }
    free(px);
    // The caller may rebuild the smaller levels after changing level 0 (fonts do);
    // they are filled here so that none is ever left unset.
    img_build_mips_rgba(out, iw, ih);
    *pixels = out;
    *w = iw;
    *h = ih;
    return 1;
  }
  Stream *s = fs_open(name, "rb");
  if (!s) return 0;
  char tok[16];
  int ok = 0;
  if (fs_scanf(s, "%15s", tok) == 1 && (!strcmp(tok, "K6") || !strcmp(tok, "K7")))
    ok = img_read_delta(tok, s, 4, pixels, w, h);
  // Reached on success and failure alike, so the stream is closed either way.
  fs_close(s);
  return ok;
}
