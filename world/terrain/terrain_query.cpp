// Ground queries: height, normal, disc-averaged height, object orientation and
// the tile physics lookups. All of them walk the one triangle split.
#include <math.h>
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"

Terrain terrain_store;
Terrain *terrain = &terrain_store;

void terrain_init(Terrain *t) {
  t->render_method = 0;
  t->texture_dim = 128;
  t->camera_cell_x = t->camera_cell_z = -1000000;
  t->heights_modified = 0;
  t->edit_lock = 0;
}

// Cell coordinate of a world coordinate, kept where the clamped vertex
// indices come out the same (so huge or non-finite inputs stay defined).
static float cell_coord(const Terrain *t, float w) {
  float f = w * (1.0f / t->spacing);
  float hi = (float)t->verts_per_side;
  if (!(f >= -1.0f)) return -1.0f;  // NaN lands here too
  if (f > hi) return hi;
  return f;
}

// floorf for the cell coordinates (-1 .. verts_per_side), without the call.
static inline int floor_cell(float f) {
  int i = (int)f;
  return (float)i > f ? i - 1 : i;
}

// Inlined into the height query, which roost clods and robots ask for often.
static inline void pick_triangle(const Terrain *t, float x, float z, TerrainTri *tri) {
  float fx = cell_coord(t, x), fz = cell_coord(t, z);
  int i = floor_cell(fx), j = floor_cell(fz);
  float u = fx - (float)i, v = fz - (float)j;
  int c[3][2];
  if (((i + j) & 1) == 0) {
    if (v <= u) {  // {(i,j), (i+1,j), (i+1,j+1)}, right angle at (i+1,j)
      c[0][0] = i + 1; c[0][1] = j; c[1][0] = i; c[1][1] = j; c[2][0] = i + 1; c[2][1] = j + 1;
      tri->a = 1.0f - u; tri->b = v;
    } else {       // {(i,j), (i,j+1), (i+1,j+1)}, right angle at (i,j+1)
      c[0][0] = i; c[0][1] = j + 1; c[1][0] = i + 1; c[1][1] = j + 1; c[2][0] = i; c[2][1] = j;
      tri->a = u; tri->b = 1.0f - v;
    }
  } else {
    if (u + v <= 1.0f) {  // {(i,j), (i+1,j), (i,j+1)}, right angle at (i,j)
      c[0][0] = i; c[0][1] = j; c[1][0] = i + 1; c[1][1] = j; c[2][0] = i; c[2][1] = j + 1;
      tri->a = u; tri->b = v;
    } else {              // {(i+1,j+1), (i,j+1), (i+1,j)}, right angle at (i+1,j+1)
      c[0][0] = i + 1; c[0][1] = j + 1; c[1][0] = i; c[1][1] = j + 1; c[2][0] = i + 1; c[2][1] = j;
      tri->a = 1.0f - u; tri->b = 1.0f - v;
    }
  }
  int n = t->verts_per_side;
  for (int k = 0; k < 3; k++) {
    tri->ci[k] = c[k][0];
    tri->cj[k] = c[k][1];
    int ci = clampi(c[k][0], 0, n - 1), cj = clampi(c[k][1], 0, n - 1);
    tri->h[k] = t->heights[(size_t)cj * n + ci];
  }
}

int terrain_pick_triangle(const Terrain *t, float x, float z, TerrainTri *tri) {
  pick_triangle(t, x, z, tri);
  return 1;
}

float terrain_height(const Terrain *t, float x, float z) {
  if (!t->heights) return 0.0f;
  TerrainTri tri;
  pick_triangle(t, x, z, &tri);
  return tri.h[0] + tri.a * (tri.h[1] - tri.h[0]) + tri.b * (tri.h[2] - tri.h[0]);
}

void terrain_normal_at(const Terrain *t, float x, float z, float out[3]) {
  if (!t->heights) {
    out[0] = 0.0f; out[1] = 1.0f; out[2] = 0.0f;
    return;
  }
  TerrainTri tri;
  terrain_pick_triangle(t, x, z, &tri);
  float s = t->spacing;
  // Edges from the right-angle corner: e1 along x, e2 along z (world units).
  float e1x = (float)(tri.ci[1] - tri.ci[0]) * s, e1y = tri.h[1] - tri.h[0];
  float e2y = tri.h[2] - tri.h[0], e2z = (float)(tri.cj[2] - tri.cj[0]) * s;
  // e1 x e2 with e1 = (e1x, e1y, 0), e2 = (0, e2y, e2z)
  float nx = e1y * e2z, ny = -e1x * e2z, nz = e1x * e2y;
  if (ny < 0.0f) { nx = -nx; ny = -ny; nz = -nz; }
  out[0] = nx; out[1] = ny; out[2] = nz;
}

static float vertex_height(const Terrain *t, int i, int j) {
  int n = t->verts_per_side;
  return t->heights[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)];
}

// floor/ceil of a world coordinate in cells, limited only so that the int
// conversion is defined: a disc far outside still walks its own cells (whose
// clamped vertices repeat the edge), and the radius limit bounds the walk.
static const float CELL_LIMIT = 1073741824.0f;  // 2^30
static int cell_floor(const Terrain *t, float w) {
  float f = floorf(w / t->spacing);
  if (!(f >= -CELL_LIMIT)) return (int)-CELL_LIMIT;
  return f > CELL_LIMIT ? (int)CELL_LIMIT : (int)f;
}
static int cell_ceil(const Terrain *t, float w) {
  float f = ceilf(w / t->spacing);
  if (!(f >= -CELL_LIMIT)) return (int)-CELL_LIMIT;
  return f > CELL_LIMIT ? (int)CELL_LIMIT : (int)f;
}

float terrain_height_disc(const Terrain *t, float x, float z, float r) {
  if (!t->heights) return 0.0f;
  // a disc without a defined centre or size has no average: the point's height
  if (!isfinite(x) || !isfinite(z) || !isfinite(r)) return terrain_height(t, x, z);
  if (r > t->world_size) r = t->world_size;  // bounds the walk; the edges repeat beyond
  float s = t->spacing;
  int i0 = cell_floor(t, x - r), i1 = cell_ceil(t, x + r);
  int j0 = cell_floor(t, z - r), j1 = cell_ceil(t, z + r);
  float r2 = r * r, outer = (r + s) * (r + s);
  float sum = 0.0f, wsum = 0.0f;
  for (int j = j0; j <= j1; j++) {
    float dz = (float)j * s - z;
    for (int i = i0; i <= i1; i++) {
      float dx = (float)i * s - x;
      float d2 = dx * dx + dz * dz, w;
      if (d2 < r2) w = 1.0f;
      else if (d2 < outer) w = (r + s - sqrtf(d2)) / s;
      else continue;
      sum += w * vertex_height(t, i, j);
      wsum += w;
    }
  }
  if (wsum == 0.0f) return vertex_height(t, i0, j0);
  return sum / wsum;
}

static void normalise3(float v[3]) {
  float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f) { v[0] /= l; v[1] /= l; v[2] /= l; }
}

static void cross3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void terrain_object_matrix(float out[9], float x, float z, float yaw) {
  if (yaw >= 3.25f) {
    for (int k = 0; k < 9; k++) out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  float up[3] = {0.0f, 1.0f, 0.0f};
  if (yaw > -6.2831855f && terrain->heights) {
    float h0 = terrain_height(terrain, x, z);
    float h1 = terrain_height(terrain, x + 1.0f, z);
    float h2 = terrain_height(terrain, x, z + 1.0f);
    up[0] = -(h1 - h0);
    up[2] = -(h2 - h0);
    normalise3(up);
  }
  float x0[3] = {cosf(yaw), 0.0f, -sinf(yaw)};
  float zaxis[3], xaxis[3];
  cross3(x0, up, zaxis);
  normalise3(zaxis);
  cross3(up, zaxis, xaxis);
  normalise3(up);
  for (int r = 0; r < 3; r++) {
    out[r * 3 + 0] = xaxis[r];
    out[r * 3 + 1] = up[r];
    out[r * 3 + 2] = zaxis[r];
  }
}

int terrain_tile_at(const Terrain *t, float x, float z) {
  if (!t->tile_map || t->levels <= 0) return 0;
  int side = 1 << t->levels;
  float s = 1.0f / t->spacing;
  float fx = x * s * 0.5f, fz = z * s * 0.5f;
  // truncation toward zero, then clamped; the float limits keep the cast defined
  int tx = fx >= (float)side ? side - 1 : (fx > 0.0f ? (int)fx : 0);
  int tz = fz >= (float)side ? side - 1 : (fz > 0.0f ? (int)fz : 0);
  return t->tile_map[(size_t)tz * side + tx];
}

float terrain_tile_friction(const Terrain *t, int tile, float k) {
  if (tile < 0 || tile >= TERRAIN_MAX_TILES) return 1.0f;
  const float *S = t->friction_speed[tile], *V = t->friction_value[tile];
  int i = 0;
  while (i < TERRAIN_TILE_POINTS && S[i] != 0.0f && !(S[i] * S[i] > k)) i++;
  if (i == 0) return V[0];
  if (i == TERRAIN_TILE_POINTS || S[i] == 0.0f) return V[i - 1];
  float a = S[i - 1] * S[i - 1], b = S[i] * S[i];
  float f = (k - a) / (b - a);
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  return V[i - 1] + f * (V[i] - V[i - 1]);
}

void terrain_tile_roll_resist(const Terrain *t, int tile, float w, float out[2]) {
  if (tile < 0 || tile >= TERRAIN_MAX_TILES) {
    out[0] = 5.0f; out[1] = 15.0f;
    return;
  }
  const float *P = t->roll_speed[tile];
  const float (*AB)[2] = t->roll_value[tile];
  int j = 0;
  while (j < TERRAIN_TILE_POINTS && P[j] != 0.0f && !(w < P[j])) j++;
  if (j == 0) {
    out[0] = AB[0][0]; out[1] = AB[0][1];
  } else if (j < TERRAIN_TILE_POINTS && P[j] != 0.0f) {
    float f = (w - P[j - 1]) / (P[j] - P[j - 1]);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    out[0] = AB[j - 1][0] + f * (AB[j][0] - AB[j - 1][0]);
    out[1] = AB[j - 1][1] + f * (AB[j][1] - AB[j - 1][1]);
  } else {
    out[0] = AB[j - 1][0]; out[1] = AB[j - 1][1];
  }
}

float terrain_friction_at(const Terrain *t, float x, float z, float speed_sq) {
  return terrain_tile_friction(t, terrain_tile_at(t, x, z), speed_sq);
}

void terrain_roll_resist_at(const Terrain *t, float x, float z, float speed, float out[2]) {
  terrain_tile_roll_resist(t, terrain_tile_at(t, x, z), speed, out);
}
