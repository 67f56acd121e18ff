// RGBA PNGs for the pack (the game itself only writes RGB and 16-bit grey PNGs).
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "tools/pack_local.h"

// No C++ objects live in this frame: libpng's errors jump back here.
static int png_write_rows(FILE *f, png_bytep *rows, int w, int h, int channels,
                          const char *comment) {
  // With null handlers libpng uses its default ones, which print the message and jump to the
  // setjmp point below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  // Must be set before the calls below, since each may jump here on an error. Only libpng's
  // structs are freed; the file and the row table stay with the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text text;
  if (comment) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = (png_charp) "Comment";
    text.text = (png_charp)comment;
    // libpng measures the text itself when storing it.
    text.text_length = 0;
    text.itxt_length = 0;
    text.lang = nullptr;
    text.lang_key = nullptr;
    png_set_text(png, info, &text, 1);
  }
  // Only the pointers are handed over, so rows and pixels must outlive png_write_png.
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

// Leaves a partial file behind on failure; pack_write_png removes it.
int pack_png_write_path(const char *path, const uint8_t *pixels, int w, int h, int channels,
                        const char *comment) {
  if ((channels != 3 && channels != 4) || w < 1 || h < 1) return 0;
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  png_bytep *rows = (png_bytep *)malloc(sizeof(png_bytep) * (size_t)h);
  if (!rows) {
    fclose(f);
    return 0;
  }
  // Points into the caller's pixels without copying: at w = 256 and 4 channels, row 2 starts at
  // byte 2048.
  for (int y = 0; y < h; y++) rows[y] = (png_bytep)(pixels + (size_t)y * w * channels);
  int ok = png_write_rows(f, rows, w, h, channels, comment);
  free(rows);
  if (fclose(f) != 0) ok = 0;
  return ok;
}
