// PNG through libpng over the game's streams.
//
// libpng reports errors by longjmp to the frame that called setjmp. Those frames
// (png_decode_*, png_encode) hold no C++ objects with destructors, and everything they
// allocate is kept in a plain record so that the error path can free it.
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/image/image_local.h"
#include "core/util/console.h"
#include "core/util/util.h"

// Chunk bookkeeping of a read: libpng buffers every chunk but IDAT whole before it looks
// at it, so a damaged length must be refused here, before it becomes an allocation.
struct PngChunkWatch {
  uint64_t pos;          // bytes of the file delivered so far
  uint64_t next_header;  // where the next chunk header starts
  uint8_t header[8];
};

enum { PNG_MAX_ANCILLARY = 8 << 20 };

static void watch_chunks(png_structp png, PngChunkWatch *w, const uint8_t *data, size_t n) {
  uint64_t start = w->pos, end = w->pos + n;
  while (w->next_header < end && w->next_header + 8 > start) {
    for (uint64_t p = w->next_header > start ? w->next_header : start;
         p < end && p < w->next_header + 8; p++)
      w->header[p - w->next_header] = data[p - start];
    if (w->next_header + 8 > end) break;
    uint32_t len = (uint32_t)w->header[0] << 24 | (uint32_t)w->header[1] << 16 |
                   (uint32_t)w->header[2] << 8 | w->header[3];
    int idat = !memcmp(w->header + 4, "IDAT", 4);
    if (len > 0x7fffffffu || (!idat && len > PNG_MAX_ANCILLARY)) png_error(png, "chunk too long");
    w->next_header += 12 + (uint64_t)len;
  }
  w->pos = end;
}

struct PngSource {
  Stream *s;
  PngChunkWatch watch;
};

static void pngio_read_cb(png_structp png, png_bytep data, png_size_t length) {
  PngSource *src = (PngSource *)png_get_io_ptr(png);
  while (length > 0) {
    int want = length > (1u << 30) ? (1 << 30) : (int)length;
    int n = fs_read(src->s, data, want);
    // A short file is damage, never pixels left unset.
    if (n <= 0) png_error(png, "unexpected end of file");
    watch_chunks(png, &src->watch, data, (size_t)n);
    data += n;
    length -= (png_size_t)n;
  }
}

static void pngio_write_cb(png_structp png, png_bytep data, png_size_t length) {
  Stream *s = (Stream *)png_get_io_ptr(png);
  while (length > 0) {
    int want = length > (1u << 30) ? (1 << 30) : (int)length;
    if (fs_write(s, data, want) != want) png_error(png, "write failed");
    data += want;
    length -= (png_size_t)want;
  }
}

static void pngio_flush_cb(png_structp png) {
  Stream *s = (Stream *)png_get_io_ptr(png);
  fs_flush(s);
}

// Silent: callers report failures themselves.
static void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void png_quiet_warning(png_structp, png_const_charp) {}

// Everything one decode owns, freed on every path.
struct PngRead {
  Stream *s;
  PngSource src;
  png_structp png;
  png_infop info, end;
  uint8_t *pixels;      // the caller's result on success
  png_bytep *rows;
  int w, h, channels;
  int max_alpha, custom;
};

static int open_png(PngRead *r, const char *name) {
  memset(r, 0, sizeof *r);
  r->s = fs_open(name, "rb");
  if (!r->s) return 0;
  uint8_t sig[8];
  if (fs_read(r->s, sig, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    fs_close(r->s);
    r->s = nullptr;
    return 0;
  }
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error,
                                  png_quiet_warning);
  if (r->png) {
    r->info = png_create_info_struct(r->png);
    r->end = png_create_info_struct(r->png);
  }
  if (!r->png || !r->info || !r->end) {
    png_destroy_read_struct(r->png ? &r->png : nullptr, r->info ? &r->info : nullptr,
                            r->end ? &r->end : nullptr);
    fs_close(r->s);
    memset(r, 0, sizeof *r);
    return 0;
  }
  return 1;
}

static void close_png(PngRead *r, int keep_pixels) {
  png_destroy_read_struct(&r->png, &r->info, &r->end);
  free(r->rows);
  r->rows = nullptr;
  if (!keep_pixels) {
    free(r->pixels);
    r->pixels = nullptr;
  }
  fs_close(r->s);
  r->s = nullptr;
}

static int text_has(png_structp png, png_infop info, const char *marker) {
  png_textp text = nullptr;
  int n = 0;
  if (!png_get_text(png, info, &text, &n)) return 0;
  int found = 0;
  for (int i = 0; i < n; i++) {
    if ((text[i].text && strstr(text[i].text, marker)) ||
        (text[i].key && strstr(text[i].key, marker)))
      found = 1;
  }
  return found;
}

static void start_read(PngRead *r) {
  r->src.s = r->s;
  r->src.watch.pos = 8;  // the signature is already read
  r->src.watch.next_header = 8;
  png_set_read_fn(r->png, &r->src, pngio_read_cb);
  png_set_sig_bytes(r->png, 8);
  png_set_user_limits(r->png, IMG_MAX_SIDE, IMG_MAX_SIDE);
  png_set_chunk_malloc_max(r->png, PNG_MAX_ANCILLARY);
  png_set_chunk_cache_max(r->png, 256);
  png_read_info(r->png, r->info);
}

static int png_decode_texture(PngRead *r) {
  if (setjmp(png_jmpbuf(r->png))) return 0;
  start_read(r);
  png_uint_32 w, h;
  int depth, type;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  if (!img_size_ok((int)w, (int)h)) return 0;
  r->w = (int)w;
  r->h = (int)h;
  r->channels = (type & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
  if (png_get_valid(r->png, r->info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(r->png);
    r->channels = 4;
  }
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if ((type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
    png_set_expand_gray_1_2_4_to_8(r->png);
  if (depth == 16) png_set_strip_16(r->png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  // The rows must come out exactly as wide as the buffer expects.
  if (png_get_rowbytes(r->png, r->info) != (size_t)r->w * r->channels) return 0;
  r->pixels = img_alloc_chain(r->w, r->h, r->channels);
  r->rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)r->h);
  for (int y = 0; y < r->h; y++) r->rows[y] = r->pixels + (size_t)y * r->w * r->channels;
  png_read_image(r->png, r->rows);
  png_read_end(r->png, r->end);
  r->max_alpha =
      text_has(r->png, r->info, "[mip_max_alpha]") || text_has(r->png, r->end, "[mip_max_alpha]");
  r->custom = text_has(r->png, r->info, "[mip_custom]") || text_has(r->png, r->end, "[mip_custom]");
  return 1;
}

// Copies the hand-made levels of a custom atlas (W x A, A = 1.5 n) into a new W x n chain.
// Levels that would not fit inside the atlas are built with the box filter instead.
static uint8_t *custom_chain(const uint8_t *atlas, int W, int A, int n, int ch) {
  uint8_t *out = img_alloc_chain(W, n, ch);
  uint8_t *dst = out, *prev = out;
  int x = 0, top = 0, lw = W, lh = n, pw = W, ph = n;
  for (;;) {
    if (x + lw > W || top + lh > A) {
      // Level 0 always fits, so there is a previous level to derive the rest from.
      img_build_mips(prev, pw, ph, ch, 0);
      return out;
    }
    for (int y = 0; y < lh; y++)
      memcpy(dst + (size_t)y * lw * ch, atlas + ((size_t)(top + y) * W + x) * ch, (size_t)lw * ch);
    if (lw * lh == 1) return out;
    if (top + lh < A)
      top += lh;
    else
      x += lw;
    prev = dst;
    pw = lw;
    ph = lh;
    dst += (size_t)lw * lh * ch;
    lw = lw / 2 > 1 ? lw / 2 : 1;
    lh = lh / 2 > 1 ? lh / 2 : 1;
  }
}

int pngio_read_texture(const char *name, uint8_t **pixels, int *w, int *h, int *channels) {
  PngRead r;
  if (!open_png(&r, name)) return 0;
  if (!png_decode_texture(&r)) {
    close_png(&r, 0);
    return 0;
  }
  uint8_t *px = r.pixels;
  int W = r.w, A = r.h, ch = r.channels, max_alpha = r.max_alpha, custom = r.custom;
  close_png(&r, 1);
  if (custom) {
    int n = A * 2 / 3;
    if (A * 2 != 3 * n || n < 1) {
      char msg[1024];
      snprintf(msg, sizeof msg, "Warning: Invalid height for custom MIP map in '%.950s'", name);
      con_print(msg);
      img_build_mips(px, W, A, ch, 0);
    } else {
      uint8_t *out = custom_chain(px, W, A, n, ch);
      free(px);
      px = out;
      A = n;
    }
  } else {
    img_build_mips(px, W, A, ch, max_alpha ? IMG_MIP_MAX_ALPHA : 0);
  }
  *pixels = px;
  *w = W;
  *h = A;
  *channels = ch;
  return 1;
}

static int png_decode_grey16(PngRead *r) {
  if (setjmp(png_jmpbuf(r->png))) return 0;
  start_read(r);
  png_uint_32 w, h;
  int depth, type;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  if (!img_size_ok((int)w, (int)h)) return 0;
  r->w = (int)w;
  r->h = (int)h;
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
  if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r->png);
  // Palette images become RGB above and need the grey conversion as much as RGB ones do;
  // a palette's transparency becomes alpha, which must go too.
  if (type == PNG_COLOR_TYPE_PALETTE && png_get_valid(r->png, r->info, PNG_INFO_tRNS))
    png_set_strip_alpha(r->png);
  if (type & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(r->png, 1, -1, -1);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  int out_depth = png_get_bit_depth(r->png, r->info);
  size_t bytes = (size_t)(out_depth == 16 ? 2 : 1);
  // One grey sample per pixel or nothing: never a row wider than the buffer.
  if (png_get_channels(r->png, r->info) != 1 || (out_depth != 8 && out_depth != 16) ||
      png_get_rowbytes(r->png, r->info) != (size_t)r->w * bytes)
    return 0;
  size_t stride = (size_t)r->w * 2;
  r->pixels = (uint8_t *)xmalloc(stride * (size_t)r->h);
  r->rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)r->h);
  for (int y = 0; y < r->h; y++) r->rows[y] = r->pixels + (size_t)y * stride;
  png_read_image(r->png, r->rows);
  png_read_end(r->png, r->end);
  r->channels = (int)bytes;  // bytes per sample as read
  return 1;
}

int pngio_read_grey16(const char *name, uint16_t **samples, int *w, int *h) {
  PngRead r;
  if (!open_png(&r, name)) return 0;
  if (!png_decode_grey16(&r)) {
    close_png(&r, 0);
    return 0;
  }
  uint8_t *px = r.pixels;
  int iw = r.w, ih = r.h, bytes = r.channels;
  close_png(&r, 1);
  // Samples arrive big-endian (16-bit) or as single bytes at the start of each row; turn
  // them into host values in place, each row from its end so nothing is overwritten early.
  uint16_t *out = (uint16_t *)(void *)px;
  for (int y = 0; y < ih; y++) {
    uint8_t *row = px + (size_t)y * iw * 2;
    uint16_t *o = out + (size_t)y * iw;
    if (bytes == 2) {
      for (int x = 0; x < iw; x++) o[x] = (uint16_t)(row[2 * x] << 8 | row[2 * x + 1]);
    } else {
      for (int x = iw - 1; x >= 0; x--) o[x] = (uint16_t)(row[x] * 257);
    }
  }
  *samples = out;
  *w = iw;
  *h = ih;
  return 1;
}

// Writes prepared rows (bytes as they go into the file) to an open stream.
static int png_encode(Stream *s, png_bytep *rows, int w, int h, int depth, int type) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error,
                                            png_quiet_warning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, s, pngio_write_cb, pngio_flush_cb);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

static int write_png(const char *name, const uint8_t *data, size_t stride, int w, int h,
                     int depth, int type, int bottom_up) {
  if (w < 1 || h < 1 || w > IMG_MAX_SIDE || h > IMG_MAX_SIDE || !data) return 0;
  Stream *s = fs_open(name, "wb");
  if (!s) return 0;
  png_bytep *rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)h);
  for (int y = 0; y < h; y++)
    rows[y] = (png_bytep)(data + (size_t)(bottom_up ? h - 1 - y : y) * stride);
  int ok = png_encode(s, rows, w, h, depth, type);
  if (fs_flush(s) != 0) ok = 0;
  free(rows);
  fs_close(s);
  return ok;
}

int pngio_write_grey16(const char *name, const uint16_t *samples, int w, int h) {
  if (w < 1 || h < 1 || w > IMG_MAX_SIDE || h > IMG_MAX_SIDE || !samples) return 0;
  // PNG samples are big-endian whatever the host.
  size_t n = (size_t)w * h;
  uint8_t *be = (uint8_t *)xmalloc(n * 2);
  for (size_t i = 0; i < n; i++) {
    be[2 * i] = (uint8_t)(samples[i] >> 8);
    be[2 * i + 1] = (uint8_t)samples[i];
  }
  int ok = write_png(name, be, (size_t)w * 2, w, h, 16, PNG_COLOR_TYPE_GRAY, 0);
  free(be);
  return ok;
}

int pngio_write_rgb(const char *name, const uint8_t *pixels, int w, int h) {
  return write_png(name, pixels, (size_t)w * 3, w, h, 8, PNG_COLOR_TYPE_RGB, 1);
}
