// A small anti-aliased painter for the pack's procedural pictures: shapes are signed
// distance functions in pixels, blended "over" a float RGBA canvas, plus a stroke font
// drawn for the project (digits, a few capitals, "x", "-", ".", ":", "+").
#ifndef TOOLS_RASTER_H
#define TOOLS_RASTER_H

#include <stdint.h>

#include <vector>

struct RColor {
  float r, g, b, a;  // 0..1, not premultiplied
};

struct Canvas {
  int w, h;
  std::vector<float> px;  // w * h * 4
};

// A shape's signed distance (pixels, negative inside) at a pixel centre.
typedef float (*RShapeFn)(const void *shape, float x, float y);
// The colour to paint at a pixel (for gradients); null paints the plain colour.
typedef RColor (*RPaintFn)(const void *paint, float x, float y);

void canvas_init(Canvas *c, int w, int h, RColor fill);
// Blends the shape over the canvas inside the box [x0, x1) x [y0, y1).
void canvas_fill(Canvas *c, RShapeFn shape, const void *shape_data, int x0, int y0, int x1,
                 int y1, RColor colour, RPaintFn paint = nullptr, const void *paint_data = nullptr);
// Bytes, rows top-down: channels 3 (alpha dropped) or 4.
std::vector<uint8_t> canvas_bytes(const Canvas *c, int channels);

// Ready-made shapes (centre and size in pixels, angles in radians).
void draw_disc(Canvas *c, float cx, float cy, float r, RColor col, RPaintFn paint = nullptr,
               const void *paint_data = nullptr);
// Ring between radii r0 < r1, from angle a0 to a1 measured clockwise from straight up.
void draw_arc(Canvas *c, float cx, float cy, float r0, float r1, float a0, float a1, RColor col);
// A line segment of the given width with round ends.
void draw_line(Canvas *c, float x0, float y0, float x1, float y1, float width, RColor col);
// Axis-aligned rectangle with rounded corners of radius rad.
void draw_round_rect(Canvas *c, float x0, float y0, float x1, float y1, float rad, RColor col,
                     RPaintFn paint = nullptr, const void *paint_data = nullptr);

// Stroke font: glyphs are 4 x 6 units; height is the glyph height in pixels, the advance is
// 1.375 glyph widths. (x, y) is the top-left corner of the first glyph.
float text_advance(float height);
float text_width_px(const char *text, float height);
void draw_text(Canvas *c, const char *text, float x, float y, float height, float stroke,
               RColor col);
// Centred horizontally on cx.
void draw_text_centred(Canvas *c, const char *text, float cx, float y, float height,
                       float stroke, RColor col);

#endif
