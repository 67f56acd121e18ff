// Height brushes: raise, lower, smooth, smudge, the gradient paints and snap.
// Every target is computed from the baseline (the heights at the last commit)
// and a point is only written when that takes it further from the baseline, so
// holding or sweeping the brush never accumulates beyond one stroke.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include "editor/editor_local.h"
#include "world/terrain/terrain.h"

// Index from a coordinate in grid cells, clamped to 0..n-1 (NaN counts as 0).
static int clamp_index(double v, int n) {
  if (!(v > 0.0)) return 0;
  if (v > (double)(n - 1)) return n - 1;
  return (int)v;
}

// Indices past the border read the nearest edge sample, so the smoothing window and the smudge
// samples can run over the border without checks of their own.
static float base_at(int i, int j) {
  int n = ed.terrain->verts_per_side;
  if (i < 0) i = 0;
  if (i > n - 1) i = n - 1;
  if (j < 0) j = 0;
  if (j > n - 1) j = n - 1;
  return ed.baseline[(size_t)j * n + i];
}

// Planar value over the cell triangles with the terrain's parity diagonals;
// (x0, z0) the cell's corner, d its width in grid cells, fx/fz the offsets.
static float cell_value(int x0, int z0, int d, float fx, float fz) {
  int x1 = x0 + d, z1 = z0 + d;
  int xa, xb, za = z0, zb = z1;
  float fd = (float)d;
  // The two bits compare the parity of the cell's column and row at width d. Equal parity mirrors
  // x and puts the right-angled corner (xa, za) at (x1, z0); otherwise it stays at (x0, z0).
  if ((x0 & d) == (z0 & d)) {
    xa = x1;
    xb = x0;
    fx = fd - fx;
  } else {
    xa = x0;
    xb = x1;
  }
  // Past the diagonal the opposite corner becomes the right-angled one and both offsets are
  // measured back from it: with d = 4, (3, 2) becomes (1, 2).
  if (fx + fz > fd) {
    int s = xa;
    xa = xb;
    xb = s;
    s = za;
    za = zb;
    zb = s;
    fx = fd - fx;
    fz = fd - fz;
  }
  float a = base_at(xa, za), bx = base_at(xb, za), bz = base_at(xa, zb);
  return a + (bx - a) * fx / fd + (bz - a) * fz / fd;
}

static int level_width(int level) {
  int shift = ed.terrain->levels - level;
  if (shift < 0) shift = 0;
  if (shift > 24) shift = 24;
  return 1 << shift;
}

float editor_base_height_level(int level, int i, int j) {
  if (!ed.terrain || !ed.baseline) return 0.0f;
  int d = level_width(level);
  // Masking with -d rounds down to a multiple of d, for negative indices as well: with d = 8, 13
  // gives 8 and -3 gives -8.
  int x0 = i & -d, z0 = j & -d;
  return cell_value(x0, z0, d, (float)(i - x0), (float)(j - z0));
}

static float clamp_cells(float v) {
  // The limit of 2^30 keeps the later int cast in range and leaves room to add a cell width of up
  // to 2^24; NaN becomes 0.
  if (!(v > -1073741824.0f)) return v != v ? 0.0f : -1073741824.0f;
  if (v > 1073741824.0f) return 1073741824.0f;
  return v;
}

float editor_base_height_at(int level, float x, float z) {
  if (!ed.terrain || !ed.baseline) return 0.0f;
  int d = level_width(level);
  float inv = 1.0f / ed.terrain->spacing;
  float u = clamp_cells(x * inv), v = clamp_cells(z * inv);
  int x0 = (int)floorf(u) & -d, z0 = (int)floorf(v) & -d;
  return cell_value(x0, z0, d, u - (float)x0, v - (float)z0);
}

static float strength_g(void) { return (float)pow(2.0, (double)(float)ed_strength.value); }

// Level shift: the coarse level whose cells are at least G wide.
static int level_shift(float g) {
  Terrain *t = ed.terrain;
  if (t->spacing >= g) return 0;
  // Finds the smallest c whose cells reach g, stopping at t->levels: spacing 1 and g 5 give c = 3,
  // cells 8 wide.
  int c = 1;
  while (c < t->levels && t->spacing * (float)(1 << c) < g) c++;
  return c;
}

static void write_height(Terrain *t, size_t k, float v) {
  if (t->edit_lock) return;
  t->heights_modified = 1;
  if (v > t->max_height) t->max_height = v;
  if (v < t->min_height) t->min_height = v;
  t->heights[k] = v;
}

static void stroke_done(int i0, int j0, int i1, int j1) {
  Terrain *t = ed.terrain;
  ed.commit_pending = 1;
  editor_set_status("Update needed!");
  terrain_reshade_rect(t, i0, j0, i1, j1);
  t->height_generation++;
}

// Disc mean of the baseline around (i, j): window rows j+dy, |dy| < r, and
// columns i-w[|dy|]..i+w[|dy|], clamped at the border. Summed in double so a
// flat field gives its own height back exactly.
struct SmoothSum {
  double sum;
  int count;
  int last_i, last_j;
};

static float smooth_target(SmoothSum *s, const int *w, int r, int i, int j) {
  // One vertex further right, each row loses its old left end and gains a new right end: a
  // half-width of 3 at i = 10 drops column 6 and adds 13. The count stays the same because clamped
  // samples are counted too.
  if (s->last_j == j && s->last_i == i - 1) {
    for (int dy = 1 - r; dy <= r - 1; dy++) {
      int hw = w[abs(dy)];
      s->sum -= base_at(i - 1 - hw, j + dy);
      s->sum += base_at(i + hw, j + dy);
    }
  } else {
    s->sum = 0.0;
    s->count = 0;
    for (int dy = 1 - r; dy <= r - 1; dy++) {
      int hw = w[abs(dy)];
      for (int dx = -hw; dx <= hw; dx++) {
        s->sum += base_at(i + dx, j + dy);
        s->count++;
      }
    }
    if (s->count < 1) s->count = 1;
  }
  s->last_i = i;
  s->last_j = j;
  return (float)(s->sum / s->count);
}

void editor_stroke(float cx, float cz) {
  Terrain *t = ed.terrain;
  if (!t || !ed.baseline) return;
  int mode = ed.mode;
  float ux = 0.0f, uz = 0.0f;
  if (mode == ED_SMUDGE) {
    float vx = ed.smudge_anchor[0] - cx, vz = ed.smudge_anchor[1] - cz;
    float len = sqrtf(vx * vx + vz * vz);
    // Below one foot of travel the anchor stays put, so small movements add up. After that (ux,
    // uz) points from the cursor back along the drag and the anchor trails one foot behind: anchor
    // (0, 0) and cursor (5, 0) give (-1, 0) and a new anchor at (4, 0).
    if (!(len >= 1.0f)) return;
    ux = vx / len;
    uz = vz / len;
    ed.smudge_anchor[0] = cx + ux;
    ed.smudge_anchor[1] = cz + uz;
  }
  int n = t->verts_per_side;
  float sp = t->spacing;
  float k = editor_feet_per_pixel();
  float radius = (float)ed_radius.value;
  float outer = radius * k;
  float inner = radius * (float)ed_focus.value * k;
  float g = strength_g();
  int i0 = clamp_index(floor(((double)cx - outer) / sp), n);
  int i1 = clamp_index(ceil(((double)cx + outer) / sp), n);
  int j0 = clamp_index(floor(((double)cz - outer) / sp), n);
  int j1 = clamp_index(ceil(((double)cz + outer) / sp), n);

  int r = 1;
  int *w = nullptr;
  if (mode == ED_SMOOTH) {
    r = (int)g;
    if (r < 1) r = 1;
    if (r > 1024) r = 1024;
    w = (int *)xmalloc(sizeof(int) * (size_t)r);
    // Half-widths of a disc by row distance: r = 3 gives 3, 2, 2.
    for (int d = 0; d < r; d++) w[d] = (int)sqrt((double)(r * r - d * d));
  }
  SmoothSum ss = {0.0, 1, -10, -10};
  float s = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
  int sub = ed_submode.current;

  for (int j = j0; j <= j1; j++) {
    for (int i = i0; i <= i1; i++) {
      float px = (float)i * sp, pz = (float)j * sp;
      float dx = px - cx, dz = pz - cz;
      float d = sqrtf(dx * dx + dz * dz);
      if (!(d < outer)) continue;
      float wt;
      if (d < inner) {
        wt = 1.0f;
      } else {
        float u = (d - inner) / (outer - inner);
        // Smooth falloff from 1 at the inner radius to 0 at the outer, 0.5 halfway. Getting here
        // means inner <= d < outer, so the divisor is positive.
        wt = 1.0f - 3.0f * u * u + 2.0f * u * u * u;
      }
      size_t idx = (size_t)j * n + i;
      float base = ed.baseline[idx];
      float target;
      switch (mode) {
        case ED_RAISE: target = base + g; break;
        case ED_LOWER: target = base - g; break;
        case ED_SMOOTH: target = smooth_target(&ss, w, r, i, j); break;
        case ED_SMUDGE: {
          double sum = 0.0;
          int count = 0;
          float limit = g * sp;
          // Averages samples half a cell apart over g cells back along the drag: g = 4 takes 8 of
          // them.
          for (float tt = 0.0f; tt < limit; tt += sp * 0.5f) {
            sum += editor_base_height_at(t->levels, px + ux * tt, pz + uz * tt);
            count++;
          }
          target = count ? (float)(sum / count) : base;
          break;
        }
        case ED_GRAD_LINEAR_PAINT: target = editor_gradient_linear(px, pz); break;
        case ED_GRAD_LINEAR_ADD: target = base + editor_gradient_linear(px, pz); break;
        case ED_GRAD_RADIAL_PAINT: target = editor_gradient_radial(px, pz); break;
        case ED_GRAD_RADIAL_ADD: target = base + editor_gradient_radial(px, pz); break;
        default: target = base; break;
      }
      float v = base + (target - base) * wt;
      float cur = t->heights[idx];
      // Compares distances without regard to side: base 10 and current 12 reject 11, while 13 or 6
      // is accepted.
      if (!(fabsf(v - base) > fabsf(cur - base))) continue;
      float res = v;
      if (mode >= ED_GRAD_LINEAR_PAINT) {
        // The mode test relies on the order of the mode values. Gradient modes approach v in
        // shares of the capped strength: base 0, v 8 and s 0.25 go 2, 4, 6, 8 over successive
        // calls, and fminf or fmaxf stops them at v.
        float step = (v - base) * s;
        float moved = cur + step;
        res = step >= 0.0f ? fminf(v, moved) : fmaxf(v, moved);
      }
      // A blocked direction writes the baseline itself, which takes back an earlier change at this
      // vertex.
      if (sub == ED_SUB_RAISE_ONLY && res < base) res = base;
      if (sub == ED_SUB_LOWER_ONLY && res > base) res = base;
      write_height(t, idx, res);
    }
  }
  free(w);
  stroke_done(i0, j0, i1, j1);
}

void editor_snap(float cx, float cz) {
  Terrain *t = ed.terrain;
  if (!t || !ed.baseline) return;
  int n = t->verts_per_side;
  float sp = t->spacing;
  int c = level_shift(strength_g());
  int d = 1 << c;
  int ci = (int)clamp_cells(floorf(cx / sp)) & -d;
  int cj = (int)clamp_cells(floorf(cz / sp)) & -d;
  int i0 = clamp_index(ci, n), j0 = clamp_index(cj, n);
  int i1 = clamp_index((double)i0 + d, n), j1 = clamp_index((double)j0 + d, n);
  // level_width turns this level back into the width d. Heights come from the baseline, so
  // vertices written early in the loop don't affect later ones.
  int level = t->levels - c;
  for (int j = j0; j <= j1; j++)
    for (int i = i0; i <= i1; i++)
      write_height(t, (size_t)j * n + i, editor_base_height_level(level, i, j));
  // One vertex wider than the written area on each side, so the slopes bordering it are reshaded
  // too.
  stroke_done(i0 - 1, j0 - 1, i1 + 1, j1 + 1);
}
