// Terrain level-of-detail mesh: the budgeted error pass over the quadtree, the
// per-frame split around the camera and the farthest-first walk that turns the
// active tree into crack-free triangle fans. The GL side is terrain_draw.cpp.
#include <limits.h>
#include <math.h>
#include <string.h>
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/terrain_lod_local.h"

// ---- error pass ------------------------------------------------------------------

static inline float height_of(const Terrain *t, int i, int j) { return t->heights[(int64_t)j * t->verts_per_side + i]; }

// Right-angle corner and leg directions of triangle `half` of node (l, x, z).
static void node_triangle(const Terrain *t, int l, int x, int z, int half, int *rx, int *rz, int *dx, int *dz, int *span) {
  int h = (t->verts_per_side - 1) >> (l + 1);
  int x0 = 2 * x * h, z0 = 2 * z * h, x1 = x0 + 2 * h, z1 = z0 + 2 * h;
  *span = 2 * h;
  if ((x & 1) == (z & 1)) {  // diagonal (x1, z0)-(x0, z1)
    if (half == 0) { *rx = x0; *rz = z0; *dx = 1; *dz = 1; }
    else { *rx = x1; *rz = z1; *dx = -1; *dz = -1; }
  } else {                   // diagonal (x0, z0)-(x1, z1)
    if (half == 0) { *rx = x1; *rz = z0; *dx = -1; *dz = 1; }
    else { *rx = x0; *rz = z1; *dx = 1; *dz = -1; }
  }
}

// Largest distance of row b's vertices from the triangle's plane.
static float row_deviation(const Terrain *t, int rx, int rz, int dx, int dz, int span, int b) {
  float h0 = height_of(t, rx, rz);
  float h1 = height_of(t, rx + dx * span, rz);
  float h2 = height_of(t, rx, rz + dz * span);
  float inv = 1.0f / (float)span;
  float vb = (float)b * inv * (h2 - h0);
  float worst = 0.0f;
  int j = rz + dz * b;
  for (int a = 0; a <= span - b; a++) {
    float plane = h0 + (float)a * inv * (h1 - h0) + vb;
    float d = fabsf(height_of(t, rx + dx * a, j) - plane);
    if (d > worst) worst = d;
  }
  return worst;
}

static const int kBorder[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};

// The node's error once its own deviation is known: self error, then at least
// the children's and, with a margin, the errors of the nodes around them (so an
// active node always has active neighbours one level up: no cracks).
static float node_error(const Terrain *t, int l, int x, int z, float deviation) {
  float tol = t->lod_tolerance;
  if (!(tol > 1e-6f)) tol = 1e-6f;  // "--detail 0" would make every error 0/0
  float diag = (float)((double)t->world_size * 0.7071067811865476);
  float e = deviation / tol + diag * ldexpf(1.0f, -l);
  e = e * e;
  if (l < t->levels) {
    const float *back = t->lod_error_back;
    int side = 1 << (l + 1);
    for (int c = 0; c < 4; c++) {
      float ce = back[terrain_node_index(l + 1, 2 * x + (c & 1), 2 * z + (c >> 1))];
      if (ce > e) e = ce;
    }
    float m = 0.0f;
    for (int k = 0; k < 8; k++) {
      int bx = 2 * x + kBorder[k][0], bz = 2 * z + kBorder[k][1];
      if (bx < 0 || bz < 0 || bx >= side || bz >= side) continue;
      float be = back[terrain_node_index(l + 1, bx, bz)];
      if (be > m) m = be;
    }
    float r = sqrtf(m) + t->world_size * ldexpf(1.0f, -(l + 1)) * 3.1622777f * 0.5004883f;
    if (r * r > e) e = r * r;
  }
  return e;
}

int terrain_update_errors(Terrain *t, int budget) {
  if (!t->heights || !t->lod_error || !t->lod_error_back) return 1;
  int L = t->levels;
  if (t->pass_generation >= 0) {
    if (t->pass_generation == t->height_generation) return 1;
    t->pass_generation = -t->height_generation;
    t->pass_level = L;
    t->pass_x = t->pass_z = t->pass_half = t->pass_row = 0;
    t->pass_max = 0.0f;
  }
  t->pass_budget = budget;
  for (;;) {
    int l = t->pass_level, x = t->pass_x, z = t->pass_z;
    for (; t->pass_half < 2; t->pass_half++, t->pass_row = 0) {
      int rx, rz, dx, dz, span;
      node_triangle(t, l, x, z, t->pass_half, &rx, &rz, &dx, &dz, &span);
      if (t->pass_row == 0) t->pass_budget -= 10;
      while (t->pass_row <= span) {
        float d = row_deviation(t, rx, rz, dx, dz, span, t->pass_row);
        if (d > t->pass_max) t->pass_max = d;
        t->pass_row++;
        t->pass_budget -= span - t->pass_row;
        if (t->pass_budget < 0 && t->pass_row <= span) return 0;
      }
      if (t->pass_budget < 0 && t->pass_half == 0) {
        t->pass_half = 1;
        t->pass_row = 0;
        return 0;
      }
    }
    t->lod_error_back[terrain_node_index(l, x, z)] = node_error(t, l, x, z, t->pass_max);
    t->pass_max = 0.0f;
    t->pass_half = t->pass_row = 0;
    int side = 1 << l;
    if (++t->pass_x >= side) {
      t->pass_x = 0;
      if (++t->pass_z >= side) {
        t->pass_z = 0;
        if (--t->pass_level < 0) break;
      }
    }
    if (t->pass_budget < 0) return 0;
  }
  float *sw = t->lod_error;
  t->lod_error = t->lod_error_back;
  t->lod_error_back = sw;
  t->pass_level = L;
  t->pass_x = t->pass_z = t->pass_half = t->pass_row = 0;
  t->pass_generation = -t->pass_generation;
  return 1;
}

void terrain_background_step(Terrain *t) {
  terrain_update_errors(t, 1000);
  ground_update_shading_textures(t, 1);
}

void terrain_background_finish(Terrain *t) {
  terrain_update_errors(t, INT_MAX);
  ground_update_shading_textures(t, 1);
  t->camera_cell_x = -1000000;
}

// ---- split -------------------------------------------------------------------------

// Camera cell of a coordinate; far-off or broken cameras stay in a sane range
// (the texture windows clamp to the field anyway).
static int camera_cell(float v, float inv) {
  float f = floorf(v * inv);
  if (!(f > -999999.0f)) return -999999;
  if (f > 999999.0f) return 999999;
  return (int)f;
}

static void set_active(Terrain *t, int64_t n) { t->lod_active[n >> 5] |= 1u << (n & 31); }

static void split_nodes(Terrain *t, int l, int x, int z) {
  int h = (t->verts_per_side - 1) >> (l + 1);
  float cx = (float)((2 * x + 1) * h) * t->spacing - t->camera_pos[0];
  float cz = (float)((2 * z + 1) * h) * t->spacing - t->camera_pos[2];
  int64_t n = terrain_node_index(l, x, z);
  if (!(cx * cx + cz * cz < t->lod_error[n])) return;
  set_active(t, n);
  if (l == t->levels) return;
  for (int c = 0; c < 4; c++) split_nodes(t, l + 1, 2 * x + (c & 1), 2 * z + (c >> 1));
}

void terrain_lod_prepare(Terrain *t) {
  int L = t->levels;
  float inv = 1.0f / t->spacing;
  t->camera_cell_x = camera_cell(t->camera_pos[0], inv);
  t->camera_cell_z = camera_cell(t->camera_pos[2], inv);
  t->ground_polygons = 0;
  t->view_octant = (t->view_dir[0] >= 0.0f ? 1 : 0) | (t->view_dir[1] >= 0.0f ? 2 : 0) | (t->view_dir[2] >= 0.0f ? 4 : 0);

  int64_t nodes = terrain_node_count(L);
  memset(t->lod_active, 0, (size_t)((nodes + 31) / 32) * 4);
  // nodes larger than one shading block are always refined
  int64_t always = terrain_node_index(L - 6 + 1, 0, 0);
  for (int64_t n = 0; n < always; n++) set_active(t, n);

  // the nodes under the texture windows, each level ringed by the next coarser one
  int plx = 0, phx = 0, plz = 0, phz = 0, have_prev = 0;
  for (int l = L; l >= 1; l--) {
    int tl = L - l;
    if (tl >= GROUND_BLOCK_LEVEL) break;
    int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
    int lx = ox, hx = ox + 4, lz = oz, hz = oz + 4;
    if (have_prev) {
      if (2 * ox == plx) lx--;
      if (2 * (ox + 4) == phx) hx++;
      if (2 * oz == plz) lz--;
      if (2 * (oz + 4) == phz) hz++;
    }
    int side = 1 << l;
    lx = clampi(lx, 0, side); hx = clampi(hx, 0, side);
    lz = clampi(lz, 0, side); hz = clampi(hz, 0, side);
    for (int z = lz; z < hz; z++)
      for (int x = lx; x < hx; x++) set_active(t, terrain_node_index(l, x, z));
    plx = lx; phx = hx; plz = lz; phz = hz;
    have_prev = 1;
  }
  split_nodes(t, 0, 0, 0);
}

// ---- walk --------------------------------------------------------------------------

int terrain_node_texture_level(const Terrain *t, int l, int x, int z) {
  int L = t->levels;
  int tl = ground_texture_first_level > L - l ? ground_texture_first_level : L - l;
  if (tl < 0) tl = 0;
  for (; tl < GROUND_BLOCK_LEVEL; tl++) {
    int xs = (x << (L - l)) >> tl, zs = (z << (L - l)) >> tl;
    int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
    if (xs < ox || xs >= ox + 4 || zs < oz || zs >= oz + 4) continue;
    if (t->slot_state[tl][zs - oz][xs - ox] == 1) return tl;
  }
  return GROUND_BLOCK_LEVEL;
}

// Around the centre: edges at even, corners at odd indices.
static const int kDir[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
// First ring direction of each child's quadrant (child 0 = (2x, 2z), 1 = (2x+1, 2z), ...).
static const int kQuadStart[4] = {0, 6, 2, 4};
static const int kChildOrder[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};

struct WalkCtx {
  TerrainFanSink sink;
  void *user;
};

// Whether the edge midpoint in direction k is emitted: the same-level neighbour
// there is refined, or there is none.
static int edge_emitted(const Terrain *t, int l, int x, int z, int k) {
  int nx = x + kDir[k][0], nz = z + kDir[k][1], side = 1 << l;
  if (nx < 0 || nz < 0 || nx >= side || nz >= side) return 1;
  return terrain_node_active(t, terrain_node_index(l, nx, nz));
}

static void fan_add(TerrainFan *f, int cx, int cz, int h, int k) {
  f->col[f->count] = cx + kDir[k][0] * h;
  f->row[f->count] = cz + kDir[k][1] * h;
  f->count++;
}

static void fan_emit(Terrain *t, TerrainFan *f, WalkCtx *w) {
  if (f->count < 3) return;
  t->ground_polygons += f->count - 2;
  w->sink(t, f, w->user);
}

static void walk_node(Terrain *t, int l, int x, int z, WalkCtx *w) {
  int L = t->levels;
  int h = (t->verts_per_side - 1) >> (l + 1);
  int x0 = 2 * x * h, z0 = 2 * z * h;
  float sp = t->spacing;
  int oct = t->view_octant;
  float fx = (float)((oct & 1) ? x0 + 2 * h : x0) * sp - t->camera_pos[0];
  float fy = ((oct & 2) ? t->max_height : t->min_height) - t->camera_pos[1];
  float fz = (float)((oct & 4) ? z0 + 2 * h : z0) * sp - t->camera_pos[2];
  if (fx * t->view_dir[0] + fy * t->view_dir[1] + fz * t->view_dir[2] < 0.0f) return;

  int cx = x0 + h, cz = z0 + h;
  TerrainFan f;
  f.level = l;
  f.x = x;
  f.z = z;
  f.tex_level = terrain_node_texture_level(t, l, x, z);
  int edges[8];
  for (int k = 0; k < 8; k += 2) edges[k] = edge_emitted(t, l, x, z, k);

  int child_active[4] = {0, 0, 0, 0}, any = 0;
  if (l < L)
    for (int c = 0; c < 4; c++) {
      child_active[c] = terrain_node_active(t, terrain_node_index(l + 1, 2 * x + (c & 1), 2 * z + (c >> 1)));
      any |= child_active[c];
    }
  if (!any) {
    f.count = 0;
    f.col[0] = cx;
    f.row[0] = cz;
    f.count = 1;
    for (int k = 0; k < 8; k++)
      if ((k & 1) || edges[k]) fan_add(&f, cx, cz, h, k);
    f.col[f.count] = f.col[1];
    f.row[f.count] = f.row[1];
    f.count++;
    fan_emit(t, &f, w);
    return;
  }
  int q = (cx <= t->camera_cell_x ? 1 : 0) | (cz <= t->camera_cell_z ? 2 : 0);
  for (int k = 3; k >= 0; k--) {
    int c = kChildOrder[q][k];
    if (child_active[c]) {
      walk_node(t, l + 1, 2 * x + (c & 1), 2 * z + (c >> 1), w);
      continue;
    }
    // this node's quadrant: edge, corner, edge; across an omitted edge the
    // neighbouring quadrant is inactive too, and this fan reaches its corner
    int s = kQuadStart[c];
    f.col[0] = cx;
    f.row[0] = cz;
    f.count = 1;
    if (edges[s]) fan_add(&f, cx, cz, h, s);
    fan_add(&f, cx, cz, h, s + 1);
    if (edges[(s + 2) & 7]) fan_add(&f, cx, cz, h, (s + 2) & 7);
    else fan_add(&f, cx, cz, h, (s + 3) & 7);
    fan_emit(t, &f, w);
  }
}

void terrain_lod_walk(Terrain *t, TerrainFanSink sink, void *user) {
  if (!t->heights || !t->lod_active) return;
  WalkCtx w = {sink, user};
  walk_node(t, 0, 0, 0, &w);
}
