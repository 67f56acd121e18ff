// Bitmap fonts and text. Text is measured and drawn in font units: one unit is the
// line height; each glyph advances by its cell's width over its height.
#ifndef CORE_UI_TEXT_H
#define CORE_UI_TEXT_H

#include <stdint.h>

struct Font {
  uint32_t texture;        // GL texture of the image, or 0
  uint8_t *pixels;         // RGBA mip chain when kept, else null
  int32_t width, height;   // image size in pixels
  float glyph[256][4];     // s0, t0, s1, t1 per byte value; zeros without a glyph
  float advance[256];      // glyph width in line heights; 2/3 without a glyph
};

// The main font ("@font.png", "!" to "~", a GL texture; its pixels are freed) and the two
// digit fonts ("@numbers.png", "@numbers-condensed.png", "0" to "9", pixels only). Built
// once at start-up and never freed.
extern Font font_main, font_numbers, font_numbers_condensed;

// Loads the main font and the two digit fonts (after the GL context exists; without one the
// main font keeps its layout for measuring but has no texture).
void fonts_load(void);
// Builds one font from an image and the characters of its cells in order; a missing
// image leaves the font empty (texts then draw nothing, advances stay 2/3).
void font_load(Font *font, const char *image_name, const char *chars);
// Lays out the cells of an RGBA image (level 0 of w x h at pixels) for the characters, as
// font_load does after reading: pixel (0, 0) is the separator colour; glyph rows start at
// separators in column 0, cells end at separators on a row's top line. Then column 0 and the
// separators become transparent white. Frees the font's earlier pixels, then sets its
// rectangles, advances, size and pixels (the buffer is taken, not copied); the mip levels
// are the caller's.
void font_layout(Font *font, uint8_t *pixels, int w, int h, const char *chars);
// Advance width of the text's last line, in units.
float text_width(const char *text);
// Draws with the main font at the current transform; each new line one unit lower.
void text_draw(float r, float g, float b, float a, const char *text);
void text_draw_white(const char *text);
// Black shadow with alpha a / 2 shifted by (1/16, -1/16), then the text.
void text_draw_shadow(float r, float g, float b, float a, const char *text);
void text_draw_shadow_white(const char *text);
// The last line centred between x0 and x1.
void text_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text);
void text_draw_centered_shadow(float r, float g, float b, float a, float x0, float x1,
                               const char *text);
// The last line ends at x; shadow and text.
void text_draw_right_shadow(float r, float g, float b, float a, float x, const char *text);
// Blends the text, centred, into a CPU RGBA image with the digit fonts (number plates).
void text_render_rgba(uint8_t *pixels, int width, int height, float r, float g, float b, float a,
                      const char *text);

#endif
