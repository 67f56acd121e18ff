// Anti-aliased shapes and the stroke font of the pack's pictures.
#include "tools/raster.h"

#include <math.h>
#include <string.h>

// Paints shapes onto a float RGBA canvas by asking a distance function how far each pixel centre
// lies from the shape's edge. Each draw function packs its parameters into a small struct on the
// stack and hands it, with the matching distance function and a bounding box, to canvas_fill,
// which alone clips, anti-aliases and blends. Text takes the same route: its glyph strokes are
// collected into one list of segments and painted as a single shape. canvas_init has to run first
// because it sizes the pixel buffer; canvas_bytes reads the result without changing it.
void canvas_init(Canvas *c, int w, int h, RColor fill) {
  c->w = w;
  c->h = h;
  c->px.assign((size_t)w * h * 4, 0.0f);
  for (size_t i = 0; i < (size_t)w * h; i++) {
    c->px[i * 4] = fill.r;
    c->px[i * 4 + 1] = fill.g;
    c->px[i * 4 + 2] = fill.b;
    c->px[i * 4 + 3] = fill.a;
  }
}

void canvas_fill(Canvas *c, RShapeFn shape, const void *shape_data, int x0, int y0, int x1,
                 int y1, RColor colour, RPaintFn paint, const void *paint_data) {
  // Clipping here lets callers pass boxes that hang over the canvas; a box wholly outside leaves
  // the loops with nothing to do.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > c->w) x1 = c->w;
  if (y1 > c->h) y1 = c->h;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      float fx = x + 0.5f, fy = y + 0.5f;
      float d = shape(shape_data, fx, fy);
      // Coverage falls from 1 to 0 across the one pixel centred on the edge: d = 0 gives 0.5, d =
      // -0.2 gives 0.7, and d = 0.5 or more is skipped.
      float cov = 0.5f - d;
      if (cov <= 0) continue;
      if (cov > 1) cov = 1;
      RColor col = paint ? paint(paint_data, fx, fy) : colour;
      float a = col.a * cov;
      float *p = &c->px[((size_t)y * c->w + x) * 4];
      // Colours are not premultiplied, so each is weighted by its alpha and the sum divided by the
      // new alpha. With a = 0.5 over an empty pixel, out_a is 0.5 and the colour comes out as col
      // undimmed; the test below avoids 0 / 0.
      float out_a = a + p[3] * (1 - a);
      if (out_a > 0) {
        p[0] = (col.r * a + p[0] * p[3] * (1 - a)) / out_a;
        p[1] = (col.g * a + p[1] * p[3] * (1 - a)) / out_a;
        p[2] = (col.b * a + p[2] * p[3] * (1 - a)) / out_a;
      }
      p[3] = out_a;
    }
}

static uint8_t to_byte(float v) {
  if (v <= 0) return 0;
  if (v >= 1) return 255;
  return (uint8_t)lrintf(v * 255.0f);
}

// Channels must be at least 3, since three colour bytes are written per pixel. Dropping alpha does
// not darken the colour: it is stored as it stands.
std::vector<uint8_t> canvas_bytes(const Canvas *c, int channels) {
  std::vector<uint8_t> out((size_t)c->w * c->h * channels);
  for (size_t i = 0; i < (size_t)c->w * c->h; i++) {
    const float *p = &c->px[i * 4];
    for (int k = 0; k < 3; k++) out[i * channels + k] = to_byte(p[k]);
    if (channels == 4) out[i * 4 + 3] = to_byte(p[3]);
  }
  return out;
}

// ---- shapes -----------------------------------------------------------------

struct Disc {
  float cx, cy, r;
};
static float disc_sdf(const void *s, float x, float y) {
  const Disc *d = (const Disc *)s;
  float dx = x - d->cx, dy = y - d->cy;
  return sqrtf(dx * dx + dy * dy) - d->r;
}

void draw_disc(Canvas *c, float cx, float cy, float r, RColor col, RPaintFn paint,
               const void *paint_data) {
  Disc d = {cx, cy, r};
  // The box reaches 2 px past the radius, more than the half pixel by which coverage spills over
  // the edge; a tighter box could cut the soft rim.
  canvas_fill(c, disc_sdf, &d, (int)floorf(cx - r - 2), (int)floorf(cy - r - 2),
              (int)ceilf(cx + r + 2), (int)ceilf(cy + r + 2), col, paint, paint_data);
}

struct Arc {
  float cx, cy, r0, r1, a0, a1;
};
static float arc_sdf(const void *s, float x, float y) {
  const Arc *a = (const Arc *)s;
  float dx = x - a->cx, dy = y - a->cy;
  float r = sqrtf(dx * dx + dy * dy);
  float radial = fmaxf(a->r0 - r, r - a->r1);
  // Angle clockwise from straight up, on screen (y down).
  float ang = atan2f(dx, -dy);
  float mid = 0.5f * (a->a0 + a->a1), half = 0.5f * (a->a1 - a->a0);
  // Wrapping the difference to -pi..pi keeps arcs whole across the atan2 seam. For a0 = 3, a1 = 4
  // and ang = -3, the raw difference -6.5 becomes about -0.22, inside the half width of 0.5.
  float da = remainderf(ang - mid, 2.0f * (float)M_PI);
  // Multiplying by the radius turns radians into pixels, so the straight ends are softened about
  // as much as the curved edges.
  float angular = (fabsf(da) - half) * fmaxf(r, 1.0f);
  return fmaxf(radial, angular);
}

void draw_arc(Canvas *c, float cx, float cy, float r0, float r1, float a0, float a1, RColor col) {
  Arc a = {cx, cy, r0, r1, a0, a1};
  canvas_fill(c, arc_sdf, &a, (int)floorf(cx - r1 - 2), (int)floorf(cy - r1 - 2),
              (int)ceilf(cx + r1 + 2), (int)ceilf(cy + r1 + 2), col);
}

struct Seg {
  float x0, y0, x1, y1, r;
};
static float seg_dist(float px, float py, float x0, float y0, float x1, float y1) {
  float vx = x1 - x0, vy = y1 - y0, wx = px - x0, wy = py - y0;
  float l2 = vx * vx + vy * vy;
  // A zero-length segment gives t = 0 and so the distance to a point; the dots of the font depend
  // on this.
  float t = l2 > 0 ? (wx * vx + wy * vy) / l2 : 0;
  // Clamping to the end points is what makes the ends round.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  float ex = wx - t * vx, ey = wy - t * vy;
  return sqrtf(ex * ex + ey * ey);
}
static float seg_sdf(const void *s, float x, float y) {
  const Seg *g = (const Seg *)s;
  return seg_dist(x, y, g->x0, g->y0, g->x1, g->y1) - g->r;
}

void draw_line(Canvas *c, float x0, float y0, float x1, float y1, float width, RColor col) {
  Seg g = {x0, y0, x1, y1, width * 0.5f};
  float m = width + 2;
  canvas_fill(c, seg_sdf, &g, (int)floorf(fminf(x0, x1) - m), (int)floorf(fminf(y0, y1) - m),
              (int)ceilf(fmaxf(x0, x1) + m), (int)ceilf(fmaxf(y0, y1) + m), col);
}

struct RRect {
  float cx, cy, hw, hh, rad;
};
static float rrect_sdf(const void *s, float x, float y) {
  const RRect *b = (const RRect *)s;
  // Symmetry folds the point into one quadrant, measured from the centre of that corner's circle.
  float qx = fabsf(x - b->cx) - (b->hw - b->rad), qy = fabsf(y - b->cy) - (b->hh - b->rad);
  float ox = fmaxf(qx, 0), oy = fmaxf(qy, 0);
  // The root serves points beyond the corner's centre, the fminf term those inside. With hw = 10,
  // hh = 5, rad = 2, the middle gives q = (-8, -3) and a distance of -3 - 2 = -5, the way to the
  // nearest side.
  return sqrtf(ox * ox + oy * oy) + fminf(fmaxf(qx, qy), 0.0f) - b->rad;
}

void draw_round_rect(Canvas *c, float x0, float y0, float x1, float y1, float rad, RColor col,
                     RPaintFn paint, const void *paint_data) {
  RRect b = {0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.5f * (x1 - x0), 0.5f * (y1 - y0), rad};
  canvas_fill(c, rrect_sdf, &b, (int)floorf(x0 - 2), (int)floorf(y0 - 2), (int)ceilf(x1 + 2),
              (int)ceilf(y1 + 2), col, paint, paint_data);
}

// ---- stroke font --------------------------------------------------------------
// Each glyph: polylines in a 4 x 6 grid (y down), points as "x,y" pairs; "|" starts a
// new polyline. Coordinates are tenths of a unit written as plain numbers.

struct Glyph {
  char ch;
  const char *strokes;
};

static const Glyph glyphs[] = {
    {'0', "10 0 30 0 40 10 40 50 30 60 10 60 0 50 0 10 10 0"},
    {'1', "10 10 20 0 20 60|10 60 30 60"},
    {'2', "0 10 10 0 30 0 40 10 40 20 0 60 40 60"},
    {'3', "0 0 40 0 20 25 30 25 40 35 40 50 30 60 10 60 0 50"},
    {'4', "30 60 30 0 0 40 40 40"},
    {'5', "40 0 0 0 0 25 30 25 40 35 40 50 30 60 0 60"},
    {'6', "30 0 10 0 0 10 0 50 10 60 30 60 40 50 40 35 30 25 0 25"},
    {'7', "0 0 40 0 15 60"},
    {'8', "10 0 30 0 40 10 40 20 30 30 10 30 0 20 0 10 10 0|"
          "10 30 0 40 0 50 10 60 30 60 40 50 40 40 30 30"},
    {'9', "40 35 10 35 0 25 0 10 10 0 30 0 40 10 40 50 30 60 10 60"},
    {'A', "0 60 20 0 40 60|7 40 33 40"},
    {'B', "0 0 0 60 30 60 40 50 40 40 30 30 0 30|0 0 30 0 40 10 40 20 30 30"},
    {'C', "40 10 30 0 10 0 0 10 0 50 10 60 30 60 40 50"},
    {'D', "0 0 0 60 25 60 40 45 40 15 25 0 0 0"},
    {'E', "40 0 0 0 0 60 40 60|0 30 30 30"},
    {'G', "40 10 30 0 10 0 0 10 0 50 10 60 30 60 40 50 40 35 25 35"},
    {'I', "20 0 20 60|10 0 30 0|10 60 30 60"},
    {'K', "0 0 0 60|40 0 0 35|12 25 40 60"},
    {'L', "0 0 0 60 40 60"},
    {'M', "0 60 0 0 20 30 40 0 40 60"},
    {'N', "0 60 0 0 40 60 40 0"},
    {'O', "10 0 30 0 40 10 40 50 30 60 10 60 0 50 0 10 10 0"},
    {'P', "0 60 0 0 30 0 40 10 40 20 30 30 0 30"},
    {'R', "0 60 0 0 30 0 40 10 40 20 30 30 0 30|20 30 40 60"},
    {'S', "40 10 30 0 10 0 0 10 0 20 10 30 30 30 40 40 40 50 30 60 10 60 0 50"},
    {'T', "0 0 40 0|20 0 20 60"},
    {'V', "0 0 20 60 40 0"},
    {'X', "0 0 40 60|40 0 0 60"},
    {'x', "5 25 35 60|35 25 5 60"},
    {'-', "8 35 32 35"},
    {'+', "5 35 35 35|20 20 20 50"},
    {'.', "20 60 20 60"},
    {':', "20 18 20 18|20 50 20 50"},
};

// Returns null for a character without a glyph; draw_text then draws nothing but still advances,
// leaving a blank, which is how spaces work.
static const char *glyph_strokes(char ch) {
  for (const Glyph &g : glyphs)
    if (g.ch == ch) return g.strokes;
  return nullptr;
}

// Holding all strokes in one shape means each pixel is blended once, so crossings and joints do
// not turn darker with a translucent colour.
struct TextShape {
  std::vector<Seg> segs;
};
static float text_sdf(const void *s, float x, float y) {
  const TextShape *t = (const TextShape *)s;
  float best = 1e9f;
  for (const Seg &g : t->segs) {
    float d = seg_dist(x, y, g.x0, g.y0, g.x1, g.y1) - g.r;
    if (d < best) best = d;
  }
  return best;
}

float text_advance(float height) { return height / 6.0f * 5.5f; }

float text_width_px(const char *text, float height) {
  size_t n = strlen(text);
  if (n == 0) return 0;
  // The last glyph counts only its 4 units, without the gap: two characters at height 6 measure
  // 5.5 + 4 = 9.5 px.
  return text_advance(height) * (float)(n - 1) + height / 6.0f * 4.0f;
}

void draw_text(Canvas *c, const char *text, float x, float y, float height, float stroke,
               RColor col) {
  const float u = height / 6.0f;
  TextShape shape;
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (size_t i = 0; text[i]; i++) {
    const char *p = glyph_strokes(text[i]);
    float gx = x + text_advance(height) * (float)i;
    while (p && *p) {
      float px = 0, py = 0;
      int have = 0;
      while (*p && *p != '|') {
        char *end;
        // Table numbers are tenths of a unit: at height 48, u is 8 and "40" lands 32 px right of
        // the glyph's left edge.
        float ax = strtof(p, &end) / 10.0f;
        float ay = strtof(end, &end) / 10.0f;
        p = end;
        while (*p == ' ') p++;
        float qx = gx + ax * u, qy = y + ay * u;
        if (have) shape.segs.push_back(Seg{px, py, qx, qy, stroke * 0.5f});
        else shape.segs.push_back(Seg{qx, qy, qx, qy, stroke * 0.5f});
        px = qx;
        py = qy;
        have = 1;
        minx = fminf(minx, qx);
        maxx = fmaxf(maxx, qx);
        miny = fminf(miny, qy);
        maxy = fmaxf(maxy, qy);
      }
      if (*p == '|') p++;
    }
  }
  // Without a segment the bounds still hold their 1e9 start values, which must not reach the
  // conversion to int below.
  if (shape.segs.empty()) return;
  float m = stroke + 2;
  canvas_fill(c, text_sdf, &shape, (int)floorf(minx - m), (int)floorf(miny - m),
              (int)ceilf(maxx + m), (int)ceilf(maxy + m), col);
}

void draw_text_centred(Canvas *c, const char *text, float cx, float y, float height,
                       float stroke, RColor col) {
  draw_text(c, text, cx - 0.5f * text_width_px(text, height), y, height, stroke, col);
}
