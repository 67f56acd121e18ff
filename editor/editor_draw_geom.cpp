// The shapes of the editor's top view, as plain numbers: rings, the arrow symbol,
// the Snap cell, the profile graph, the panel's row positions. The drawing file turns
// them into GL primitives; tests read them directly.
#include <math.h>
#include "editor/editor_local.h"
#include "world/terrain/terrain.h"

float editor_symbol_scale(void) {
  float v = (float)((double)editor_visible_height() * 0.01);
  return v > 1.0f ? v : 1.0f;
}

float editor_terrain_height(float x, float z) {
  if (!ed.terrain || !ed.terrain->heights) return 0.0f;
  return terrain_height(ed.terrain, x, z);
}

void editor_ring_vertices(float x, float z, float radius, float width,
                          float out[ED_RING_VERTICES][2]) {
  float r0 = radius - width * 0.5f, r1 = radius + width * 0.5f;
  for (int k = 0; k <= 64; k++) {
    // the last pair repeats the first exactly, so the strip closes without a seam
    float a = (float)(k % 64) * (float)(2.0 * M_PI / 64.0);
    float s = sinf(a), c = cosf(a);
    out[2 * k][0] = x + r0 * s;
    out[2 * k][1] = z + r0 * c;
    out[2 * k + 1][0] = x + r1 * s;
    out[2 * k + 1][1] = z + r1 * c;
  }
}

int editor_arrow_quads(float a, float b, float w, float q[3][4][2]) {
  float h = w * 0.5f;
  // shaft from the near ring to where the far ring's outline begins
  float s0 = -a, s1 = a - b;
  float shaft[4][2] = {{-h, s0}, {h, s0}, {h, s1}, {-h, s1}};
  // chevron: the tip on the axis at the shaft's end, arms back at 45 degrees; a band of
  // width w at 45 degrees spans w * sqrt(2) along the axis
  float tip = a - b, along = w * (float)M_SQRT2, arm = b * 0.25f;
  for (int side = 0; side < 2; side++) {
    float sx = side ? 1.0f : -1.0f;
    float (*c)[2] = q[1 + side];
    c[0][0] = 0, c[0][1] = tip;
    c[1][0] = sx * arm, c[1][1] = tip + arm;
    c[2][0] = sx * arm, c[2][1] = tip + arm + along;
    c[3][0] = 0, c[3][1] = tip + along;
  }
  for (int k = 0; k < 4; k++) {
    q[0][k][0] = shaft[k][0];
    q[0][k][1] = shaft[k][1];
  }
  return 3;
}

float editor_cursor_cell(float cx, float cz, float *x0, float *z0) {
  float d = 1.0f, g = (float)pow(2.0, (double)(float)ed_strength.value);
  int levels = 0;
  if (ed.terrain) {
    d = ed.terrain->spacing;
    levels = ed.terrain->levels;
  }
  // as Snap picks its coarse level: no coarser than the whole field
  for (int c = 0; c < levels && d < g; c++) d *= 2.0f;
  *x0 = floorf(cx / d) * d;
  *z0 = floorf(cz / d) * d;
  return d;
}

// Samples of one Curve segment: every 0.25 ft, but never an unbounded count from a
// hand-edited profile.
static int curve_samples(float d0, float d1) {
  float n = (d1 - d0) / 0.25f;
  if (!(n > 0.0f)) return 1;
  if (n > 65536.0f) return 65536;
  int k = (int)ceilf(n);
  return k < 1 ? 1 : k;
}

int editor_profile_graph_vertices(int i, int n, float (*out)[2]) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return 0;
  int count = g->points.count < g->types.count ? g->points.count : g->types.count;
  if (i < 0 || i >= count) return 0;
  const ProfilePoint *p = (const ProfilePoint *)g->points.data;
  const uint8_t *ty = (const uint8_t *)g->types.data;
  int made = 0;
  auto put = [&](float dist, float height) {
    if (made < n && out) {
      out[made][0] = dist;
      out[made][1] = -height;
    }
    made++;
  };
  if (i == count - 1 || ty[i] != ED_SEG_CURVE) {
    put(p[i].dist, p[i].height);  // a Line goes straight on to the next point
    return made;
  }
  float d0 = p[i].dist, d1 = p[i + 1].dist, dd = d1 - d0;
  int k = curve_samples(d0, d1);
  for (int s = 0; s < k; s++) {
    float t = d0 + 0.25f * (float)s;
    put(t, dd > 0.0f ? editor_profile_hermite(i, (t - d0) / dd) : p[i].height);
  }
  return made;
}
