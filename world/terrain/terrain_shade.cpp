// Baked ground shading from the heights and the sun, and the deformation of
// the ground by roost and the editor.
#include <math.h>
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"

// Bakes an RGB byte triple per height vertex from the surrounding heights, the shared light and
// the shadow map, and changes heights and colours together when the ground is deformed.
// terrain_shade_vertex computes a fresh colour; terrain_reshade_rect stores it as is, while
// terrain_shade_adjust moves the stored colour relative to it. That difference holds the wear of
// the ground, so terrain_deform measures it before changing a height and puts it back afterwards.
// The tick only varies the rounding noise.
int32_t terrain_shade_tick;

// The lighting defaults until a track's lighting is read.
static float light_sun[3] = {0.57735026f, 0.57735026f, 0.57735026f};
static float light_colour[3] = {1.0f, 1.0f, 1.0f};
static float light_ambient[3] = {0.5f, 0.5f, 0.5f};

// Bytes already baked keep the old light until terrain_reshade_rect runs. The sun vector points
// towards the sun and needs unit length, since its dot product with the normal is used unscaled.
void terrain_set_light(const float sun[3], const float sun_colour[3], const float ambient[3]) {
  for (int c = 0; c < 3; c++) {
    light_sun[c] = sun[c];
    light_colour[c] = sun_colour[c];
    light_ambient[c] = ambient[c];
  }
}

// Consecutive entries, the last with the first, span one triangle with the centre. The opposite
// order would turn the normals downwards.
static const int RING[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

static float height_clamped(const Terrain *t, int i, int j) {
  int n = t->verts_per_side;
  return t->heights[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)];
}

// Averages the unit normals of the eight triangles around the vertex. Flat, unshadowed ground
// under the default light gives (0.577 + 0.5) * 0.5 * 255 = 137.4, stored as 137.
void terrain_shade_vertex(const Terrain *t, int i, int j, uint8_t out[3]) {
  int n = t->verts_per_side;
  i = clampi(i, 0, n - 1);
  j = clampi(j, 0, n - 1);
  float s = t->spacing;
  float h0 = height_clamped(t, i, j);
  float p[8][3];
  for (int k = 0; k < 8; k++) {
    int di = RING[k][0], dj = RING[k][1];
    p[k][0] = (float)di * s;
    p[k][1] = height_clamped(t, i + di, j + dj) - h0;
    p[k][2] = (float)dj * s;
  }
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 8; k++) {
    const float *a = p[k], *b = p[(k + 1) & 7];
    // b x a
    float c0 = b[1] * a[2] - b[2] * a[1];
    float c1 = b[2] * a[0] - b[0] * a[2];
    float c2 = b[0] * a[1] - b[1] * a[0];
    float l = sqrtf(c0 * c0 + c1 * c1 + c2 * c2);
    if (l > 0.0f) {
      sum[0] += c0 / l;
      sum[1] += c1 / l;
      sum[2] += c2 / l;
    }
  }
  float l = sqrtf(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  float lit = 0.0f;
  if (l > 0.0f) lit = (sum[0] * light_sun[0] + sum[1] * light_sun[1] + sum[2] * light_sun[2]) / l;
  lit = lit < 0.0f ? 0.0f : (lit > 1.0f ? 1.0f : lit);
  // NaN passes the clamp above because both of its comparisons are false.
  if (!(lit == lit)) lit = 0.0f;
  float shadow = t->shadows ? (float)t->shadows[(size_t)j * n + i] : 0.0f;
  lit = lit * (1.0f - shadow / 255.0f);
  for (int c = 0; c < 3; c++) {
    float v = nearbyintf((light_colour[c] * lit + light_ambient[c]) * 0.5f * 255.0f);
    if (!(v >= 0.0f)) v = 0.0f;  // NaN too
    if (v > 255.0f) v = 255.0f;
    out[c] = (uint8_t)v;
  }
}

// Corners are inclusive. A height change also alters the normals of the eight neighbours, so the
// rectangle must reach one vertex beyond the changed ones. Wear in the stored bytes is lost.
void terrain_reshade_rect(Terrain *t, int i0, int j0, int i1, int j1) {
  if (!t->heights || !t->shading) return;
  int n = t->verts_per_side;
  i0 = clampi(i0, 0, n - 1); i1 = clampi(i1, 0, n - 1);
  j0 = clampi(j0, 0, n - 1); j1 = clampi(j1, 0, n - 1);
  for (int j = j0; j <= j1; j++)
    for (int i = i0; i <= i1; i++) terrain_shade_vertex(t, i, j, &t->shading[((size_t)j * n + i) * 3]);
  ground_mark_dirty_rect(t, i0, j0, i1, j1);
}

void terrain_shade_adjust(Terrain *t, int i, int j, float factor, const float target[3]) {
  if (!t->heights || !t->shading) return;
  int n = t->verts_per_side;
  i = clampi(i, 0, n - 1);
  j = clampi(j, 0, n - 1);
  uint8_t fresh[3];
  terrain_shade_vertex(t, i, j, fresh);
  uint8_t *stored = &t->shading[((size_t)j * n + i) * 3];
  // Rounds up with a chance equal to the fraction, so tiny changes still add up over many calls: f
  // = -0.52 gives -1 about half the time and otherwise 0. A whole f is applied exactly.
  uint32_t seed = (uint32_t)i + (uint32_t)terrain_shade_tick + (uint32_t)j;
  uint32_t bits = ((seed * 1103515245u + 12345u) >> 16) & 0xFFFu;
  float r = (float)bits / 4095.0f;
  for (int c = 0; c < 3; c++) {
    float dev = (float)stored[c] - (float)fresh[c];
    float f = (target[c] - dev) * factor;
    float fl = floorf(f);
    if (!(fl > -1024.0f && fl < 1024.0f)) continue;  // NaN or far beyond a byte
    int step = (int)fl + (r < f - fl ? 1 : 0);
    stored[c] = (uint8_t)clampi((int)stored[c] + step, 0, 255);
  }
}

void terrain_deform(Terrain *t, float x, float z, float amount) {
  if (amount == 0.0f || !t->heights || !t->shading) return;
  float inv = 1.0f / t->spacing;
  float fx = x * inv, fz = z * inv;
  if (!(fabsf(fx) < 1e8f && fabsf(fz) < 1e8f)) return;
  int bi = (int)floorf(fx), bj = (int)floorf(fz);
  float w[4][4], total = 0.0f;
  for (int b = 0; b < 4; b++)
    for (int a = 0; a < 4; a++) {
      float dx = fx - (float)(bi - 1 + a), dz = fz - (float)(bj - 1 + b);
      float d = sqrtf(dx * dx + dz * dz), tt = d * 0.5f;
      // Smooth falloff to zero at two cells. For a point on a vertex the weights are 1 there, 0.5
      // beside it and 0.207 diagonally, 3.83 in total, so that vertex takes 26% of amount.
      w[b][a] = d <= 2.0f ? 1.0f - 3.0f * tt * tt + 2.0f * tt * tt * tt : 0.0f;
      total += w[b][a];
    }
  if (!(total > 0.0f)) return;
  int n = t->verts_per_side;
  for (int b = 0; b < 4; b++)
    for (int a = 0; a < 4; a++) {
      int i = bi - 1 + a, j = bj - 1 + b;
      float wn = w[b][a] / total;
      // Read before the height moves, because the new height changes the fresh colours of this
      // whole 3x3 block.
      float dev[3][3][3];
      for (int q = 0; q < 3; q++)
        for (int p = 0; p < 3; p++) {
          int vi = clampi(i - 1 + p, 0, n - 1), vj = clampi(j - 1 + q, 0, n - 1);
          uint8_t fresh[3];
          terrain_shade_vertex(t, vi, vj, fresh);
          const uint8_t *st = &t->shading[((size_t)vj * n + vi) * 3];
          for (int c = 0; c < 3; c++) dev[q][p][c] = (float)st[c] - (float)fresh[c];
        }
      if (i >= 0 && i < n && j >= 0 && j < n && !t->edit_lock) {
        float h = t->heights[(size_t)j * n + i] + amount * wn;
        t->heights_modified = 1;
        // The mesh walk culls nodes by this range, so it must cover the new height; it only widens
        // here.
        if (h > t->max_height) t->max_height = h;
        if (h < t->min_height) t->min_height = h;
        t->heights[(size_t)j * n + i] = h;
      }
      for (int q = 0; q < 3; q++)
        for (int p = 0; p < 3; p++) terrain_shade_adjust(t, i - 1 + p, j - 1 + q, 1.0f, dev[q][p]);
      static const float dug[3] = {-32.0f, -64.0f, -64.0f};
      terrain_shade_adjust(t, i, j, wn / 16.0f, dug);
    }
}
