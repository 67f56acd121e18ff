// Bitmap fonts: cell layout from separator pixels, text measuring and the CPU rasteriser
// for number plates.
#include <stdlib.h>
#include <string.h>

#include "core/image/image.h"
#include "core/texture/texture.h"
#include "core/ui/text_local.h"
#include "platform/wexo.h"

// Cuts font images into glyph cells, measures text from them and blends number plate text into CPU
// images. Loading reads an image, lays out its cells and only then builds the mips, because layout
// erases the separator pixels from level 0. The main font is uploaded and gives up its pixels,
// while the digit fonts keep theirs for the rasteriser. Measuring works in line heights, the
// rasteriser in whole pixels.
Font font_main, font_numbers, font_numbers_condensed;

static const float kNoGlyphAdvance = 2.0f / 3.0f;

static void font_clear(Font *f) {
  // The old pointer is freed first, so the font must be zeroed or already set up; the static fonts
  // start out zeroed.
  free(f->pixels);
  memset(f, 0, sizeof *f);
  for (int i = 0; i < 256; i++) f->advance[i] = kNoGlyphAdvance;
}

static uint32_t px_at(const uint8_t *px, int w, int x, int y) {
  const uint8_t *p = px + ((size_t)y * w + x) * 4;
  // Packs all four bytes, so a pixel counts as a separator only when its alpha matches too.
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void font_layout(Font *font, uint8_t *px, int w, int h, const char *chars) {
  if (!font) return;
  font_clear(font);
  if (!px || w < 1 || h < 1) return;
  const uint32_t sep = px_at(px, w, 0, 0);
  // First separator at x >= from on the line y (the width when none), and in column 0 at
  // y >= from (the height when none).
  auto on_line = [&](int y, int from) {
    for (int x = from; x < w; x++)
      if (px_at(px, w, x, y) == sep) return x;
    return w;
  };
  auto in_column = [&](int from) {
    for (int y = from; y < h; y++)
      if (px_at(px, w, 0, y) == sep) return y;
    return h;
  };
  // Searches start at 1 because pixel (0, 0) is itself a separator.
  int top = 0, left = 0, right = on_line(0, 1), bottom = in_column(1);
  for (const unsigned char *c = (const unsigned char *)(chars ? chars : ""); *c; c++) {
    // No separator is left on this row, so the strip after the last one is no cell and the next
    // row begins. With w = 10 and separators at 0, 4 and 8, the cells are 0 to 4 and 4 to 8. After
    // the last row it wraps to the top, so surplus characters share the first cells.
    if (right == w) {
      top = bottom == h ? 0 : bottom;
      left = 0;
      right = on_line(top, 1);
      bottom = in_column(top + 1);
    }
    float *g = font->glyph[*c];
    g[0] = (float)left / (float)w;
    g[1] = (float)top / (float)h;
    g[2] = (float)right / (float)w;
    g[3] = (float)bottom / (float)h;
    // A cell 4 wide and 8 high advances by 0.5.
    font->advance[*c] = (float)(right - left) / (float)(bottom - top);
    left = right;
    if (right < w) right = on_line(top, right + 1);
  }
  // A blank has no cell of its own and borrows the width of the dash, or 2/3 in a font without
  // one.
  font->advance[(unsigned char)' '] = font->advance[(unsigned char)'-'];

  // Column 0 and the separators on every row's top line become transparent white; the
  // reference pixel (0, 0) goes last.
  auto clear = [&](int x, int y) {
    uint8_t *p = px + ((size_t)y * w + x) * 4;
    p[0] = p[1] = p[2] = 255;
    p[3] = 0;
  };
  // Column 0 tells which lines are row tops, so it must stay intact until their separators are
  // gone.
  for (int y = 1; y < h; y++) {
    if (px_at(px, w, 0, y) != sep) continue;
    for (int x = 1; x < w; x++)
      if (px_at(px, w, x, y) == sep) clear(x, y);
  }
  for (int x = 1; x < w; x++)
    if (px_at(px, w, x, 0) == sep) clear(x, 0);
  for (int y = 1; y < h; y++) clear(0, y);
  clear(0, 0);
  font->pixels = px;
  font->width = w;
  font->height = h;
}

void font_load(Font *font, const char *image_name, const char *chars) {
  if (!font) return;
  font_clear(font);
  uint8_t *px = nullptr;
  int w = 0, h = 0;
  if (!image_name || !img_read_rgba_file(image_name, &px, &w, &h)) return;
  font_layout(font, px, w, h, chars);
  img_build_mips_rgba(px, w, h);
}

void fonts_load(void) {
  char chars[95];
  for (int i = 0; i < 94; i++) chars[i] = (char)('!' + i);
  chars[94] = '\0';
  font_load(&font_main, "@font.png", chars);
  if (font_main.pixels) {
    font_main.texture = tex_upload_flags(font_main.pixels, font_main.width, font_main.height, 4);
    // Drawing needs only the texture and the layout from here on. The null pointer keeps a later
    // font_clear from freeing the buffer twice.
    free(font_main.pixels);
    font_main.pixels = nullptr;
  }
  font_load(&font_numbers, "@numbers.png", "0123456789");
  font_load(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}

// ---- layout ---------------------------------------------------------------------------

// A font that never loaded (or failed to) measures every character as 2/3.
static float advance_of(const Font *f, unsigned char c) {
  // Before loading, a static font has zeros in its advance table; a positive width shows that the
  // layout was completed.
  return f->width > 0 ? f->advance[c] : kNoGlyphAdvance;
}

float text_layout_advance(const Font *f, float x, unsigned char c) {
  if (c == '\t') {
    float tab = 8 * advance_of(f, ' ');
    // With a blank of 0.5 the stops are 4 apart: x = 5 goes to 8, and x = 4, already on a stop,
    // also goes to 8. The test on tab avoids dividing by zero.
    return tab > 0 ? tab * (float)(int)(x / tab) + tab : x;
  }
  return x + advance_of(f, c);
}

float text_width(const char *text) {
  float x = 0;
  for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p; p++) {
    if (*p == '\n' || *p == '\r')
      x = 0;
    else
      x = text_layout_advance(&font_main, x, *p);
  }
  return x;
}

// ---- the CPU rasteriser -------------------------------------------------------------------

struct Cell {
  int x, y, w, h;
};

// Turns the texture coordinates back into pixels. A byte without a glyph has four zeros and gives
// an empty cell, which takes no room and draws nothing.
static Cell cell_of(const Font *f, unsigned char c) {
  const float *g = f->glyph[c];
  int x0 = (int)(g[0] * (float)f->width), x1 = (int)(g[2] * (float)f->width);
  int y0 = (int)(g[1] * (float)f->height), y1 = (int)(g[3] * (float)f->height);
  return Cell{x0, y0, x1 - x0, y1 - y0};
}

static int measure(const Font *f, const char *text, int *height) {
  int total = 0, gh = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    Cell c = cell_of(f, *p);
    total += c.w;
    if (c.h > gh) gh = c.h;
  }
  *height = gh;
  return total;
}

static uint8_t to_byte(float v) {
  // The negated test also catches NaN, whose conversion to a byte would be undefined.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return (uint8_t)v;
}

void text_render_rgba(uint8_t *pixels, int width, int height, float r, float g, float b, float a,
                      const char *text) {
  if (!pixels || !text || width < 1 || height < 1 || !font_numbers.pixels) return;
  const Font *f = &font_numbers;
  int gh = 0;
  int total = measure(f, text, &gh);
  // Up to an eighth of overhang is accepted before switching fonts: on a plate 64 wide, 72 pixels
  // keep the normal digits and 73 take the condensed ones.
  if (total > width * 9 / 8 && font_numbers_condensed.pixels) {
    f = &font_numbers_condensed;
    total = measure(f, text, &gh);
  }
  // The start may be negative when the text is larger than the plate; the bounds checks below then
  // clip it evenly on both sides.
  int x = width / 2 - total / 2, y = height / 2 - gh / 2;
  const float colour[3] = {r, g, b};
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    Cell c = cell_of(f, *p);
    for (int j = 0; j < c.h; j++) {
      int sy = c.y + j, dy = y + j;
      if (sy < 0 || sy >= f->height || dy < 0 || dy >= height) continue;
      for (int i = 0; i < c.w; i++) {
        int sx = c.x + i, dx = x + i;
        if (sx < 0 || sx >= f->width || dx < 0 || dx >= width) continue;
        const uint8_t *s = f->pixels + ((size_t)sy * f->width + sx) * 4;
        uint8_t *d = pixels + ((size_t)dy * width + dx) * 4;
        float A = (float)s[3] / 255.0f * a;
        for (int k = 0; k < 3; k++)
          d[k] = to_byte(((float)d[k] / 255.0f * (1 - A) + (float)s[k] / 255.0f * colour[k] * A) *
                         255.0f);
        // Alpha is weighted by itself, as GL source-alpha blending does: A = 0.5 over a
        // transparent pixel gives 0.25, stored as 63.
        d[3] = to_byte((A * A + (float)d[3] / 255.0f * (1 - A)) * 255.0f);
      }
    }
    x += c.w;
  }
}
