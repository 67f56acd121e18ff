// The game's three bitmap fonts, rasterised from DejaVu Sans Bold with FreeType at build
// time, and the animated flag texture (".seq").
//
// A font image: opaque magenta at (0, 0) is the separator colour. Each glyph row starts at a
// separator in column 0; along a row's top line separators bound the cells, with one after
// the last cell (the stretch from it to the image width is never used). Glyphs are white with
// their coverage as alpha on transparent white. A cell is as wide as the glyph's advance plus
// one blank column on each side, so a glyph's advance in line heights is its cell's width
// over the row height.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/delta_encode.h"
#include "tools/pack.h"

#ifndef VL_FONT_FILE
#define VL_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

namespace {

struct Image {
  int w, h;
  std::vector<uint8_t> px;  // RGBA
  uint8_t *at(int x, int y) { return &px[((size_t)y * w + x) * 4]; }
};

void image_init(Image *im, int w, int h) {
  im->w = w;
  im->h = h;
  im->px.assign((size_t)w * h * 4, 0);
  for (size_t i = 0; i < im->px.size(); i += 4) im->px[i] = im->px[i + 1] = im->px[i + 2] = 255;
}

void put_separator(Image *im, int x, int y) {
  uint8_t *p = im->at(x, y);
  p[0] = 255;
  p[1] = 0;
  p[2] = 255;
  p[3] = 255;
}

struct FontSpec {
  const char *name;   // file in the game folder
  const char *chars;  // in cell order
  int row_height;     // pixels, the line height
  int pixel_size;     // FreeType em size in pixels
  int baseline;       // from the row's top line
  float x_scale;      // horizontal squeeze (condensed digits)
  int image_width;    // 0: as narrow as one row of all cells
  int pow2_height;    // round the image height up to a power of two
};

struct Glyph {
  int advance;  // cell width in pixels, blank columns included
  int left, top, bw, bh;
  std::vector<uint8_t> cover;
};

int render(FT_Face face, const FontSpec &spec, unsigned char c, Glyph *g) {
  if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return 0;
  FT_GlyphSlot s = face->glyph;
  g->advance = (int)((s->advance.x + 63) >> 6) + 2;
  g->left = s->bitmap_left;
  g->top = s->bitmap_top;
  g->bw = (int)s->bitmap.width;
  g->bh = (int)s->bitmap.rows;
  g->cover.assign((size_t)g->bw * g->bh, 0);
  for (int y = 0; y < g->bh; y++)
    memcpy(&g->cover[(size_t)y * g->bw], s->bitmap.buffer + (ptrdiff_t)y * s->bitmap.pitch,
           (size_t)g->bw);
  (void)spec;
  return 1;
}

int next_pow2(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

int write_font(PackCtx *ctx, FT_Library lib, const FontSpec &spec) {
  FT_Face face;
  if (FT_New_Face(lib, VL_FONT_FILE, 0, &face)) {
    pack_fail(ctx, "can't open the font file " VL_FONT_FILE);
    return 0;
  }
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)spec.pixel_size);
  if (spec.x_scale != 1.0f) {
    FT_Matrix m = {(FT_Fixed)lroundf(spec.x_scale * 65536.0f), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
  }
  std::vector<Glyph> glyphs;
  for (const unsigned char *c = (const unsigned char *)spec.chars; *c; c++) {
    Glyph g;
    if (!render(face, spec, *c, &g)) {
      FT_Done_Face(face);
      pack_fail(ctx, "can't render a glyph");
      return 0;
    }
    glyphs.push_back(g);
  }
  FT_Done_Face(face);

  // Rows: cells packed left to right, a closing separator after the last cell of a row.
  int width = spec.image_width;
  if (width == 0) {
    width = 1;
    for (const Glyph &g : glyphs) width += g.advance;
    width += 1;
  }
  std::vector<int> row_of(glyphs.size()), x_of(glyphs.size());
  int row = 0, x = 0;
  for (size_t i = 0; i < glyphs.size(); i++) {
    if (x + glyphs[i].advance + 1 > width) {  // room for the closing separator
      row++;
      x = 0;
    }
    row_of[i] = row;
    x_of[i] = x;
    x += glyphs[i].advance;
  }
  int rows = row + 1;
  int height = rows * spec.row_height;
  if (spec.pow2_height) height = next_pow2(height);
  Image im;
  image_init(&im, width, height);
  for (size_t i = 0; i < glyphs.size(); i++) {
    const Glyph &g = glyphs[i];
    int top = row_of[i] * spec.row_height, left = x_of[i];
    int right = left + g.advance;
    int ox = left + 1 + g.left, oy = top + spec.baseline - g.top;
    for (int y = 0; y < g.bh; y++)
      for (int xx = 0; xx < g.bw; xx++) {
        int px = ox + xx, py = oy + y;
        // Inside the cell, clear of its top line and of both separator columns.
        if (px <= left || px >= right || py <= top || py >= top + spec.row_height) continue;
        uint8_t a = g.cover[(size_t)y * g.bw + xx];
        uint8_t *p = im.at(px, py);
        if (a > p[3]) p[3] = a;
      }
    put_separator(&im, left, top);
    if (i + 1 == glyphs.size() || row_of[i + 1] != row_of[i]) put_separator(&im, right, top);
  }
  // A row of nothing after the last one ends it when the image is taller than the rows.
  if (height > rows * spec.row_height) put_separator(&im, 0, rows * spec.row_height);
  return pack_write_png(ctx, spec.name, im.px.data(), im.w, im.h, 4, nullptr);
}

// A black and white checkered flag waving on a pole-side edge: frame k of n has the wave's
// phase moved on by k / n of a turn; slopes facing away from the light are darker.
std::vector<uint8_t> flag_frame(int w, int h, int k, int n) {
  std::vector<uint8_t> px((size_t)w * h * 4);
  const float pi = 3.14159265f;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      float u = (x + 0.5f) / (float)w, v = (y + 0.5f) / (float)h;
      float phase = 2 * pi * ((float)k / (float)n);
      float amp = 0.08f * u;  // fixed at the pole
      float wave = amp * sinf(2 * pi * 1.5f * u - phase);
      float slope = amp * 2 * pi * 1.5f * cosf(2 * pi * 1.5f * u - phase);
      float vv = v - wave;
      uint8_t *p = &px[((size_t)y * w + x) * 4];
      if (vv < 0.06f || vv > 0.94f) {
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
        continue;
      }
      int check = ((int)(u * 8) + (int)((vv - 0.06f) / 0.88f * 4)) & 1;
      float shade = 0.8f + 0.2f * (slope > 1 ? 1 : slope < -1 ? -1 : slope);
      float base = check ? 0.92f : 0.08f;
      uint8_t c = (uint8_t)lroundf(255 * base * shade);
      p[0] = p[1] = p[2] = c;
      p[3] = 255;
    }
  return px;
}

void write_flag_seq(PackCtx *ctx) {
  const int W = 64, H = 32, N = 4;
  // Three frames inside the file as "K7", the fourth as a PNG beside it.
  std::string text = "ANIM1\n6 4 8 1\n0 1 2 3 2 1\n";
  for (int k = 0; k < N - 1; k++) {
    std::vector<uint8_t> f = flag_frame(W, H, k, N);
    if (!delta_encode(&text, f.data(), W, H, 4)) {
      pack_fail(ctx, "bad flag frame");
      return;
    }
  }
  std::vector<uint8_t> last = flag_frame(W, H, N - 1, N);
  if (!pack_write_png(ctx, "textures/flag-frame3.png", last.data(), W, H, 4, nullptr)) return;
  text += "PNG @textures/flag-frame3.png\n";
  pack_write_file(ctx, "textures/flag.seq", text.data(), text.size());
}

}  // namespace

void pack_fonts(PackCtx *ctx) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    pack_fail(ctx, "FreeType did not start");
    return;
  }
  char ascii[95];
  for (int i = 0; i < 94; i++) ascii[i] = (char)('!' + i);
  ascii[94] = '\0';
  // Menus and HUD: 32-pixel lines (mip levels serve smaller text).
  const FontSpec main_font = {"font.png", ascii, 32, 26, 25, 1.0f, 512, 1};
  // Number plates of 128 x 128: digits about 70 pixels high; two fit in 9/8 of the plate,
  // three need the condensed digits.
  const FontSpec numbers = {"numbers.png", "0123456789", 96, 96, 80, 1.0f, 0, 0};
  const FontSpec condensed = {"numbers-condensed.png", "0123456789", 96, 96, 80, 0.62f, 0, 0};
  write_font(ctx, lib, main_font);
  write_font(ctx, lib, numbers);
  write_font(ctx, lib, condensed);
  FT_Done_FreeType(lib);
  write_flag_seq(ctx);
}
