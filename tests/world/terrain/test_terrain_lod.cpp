// The level-of-detail mesh without GL: the error pass (budgeted equals one-shot,
// edits during a pass), errors against detail, the split around the camera, and
// the fans the walk emits: watertight at every level boundary, counted, culled.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "shell/shell.h"
#include "terrain_fixture.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/terrain_lod_local.h"

namespace {

uint32_t mix(uint32_t a) {
  a ^= a >> 16; a *= 0x7feb352dU; a ^= a >> 15; a *= 0x846ca68bU; a ^= a >> 16;
  return a;
}

// Rolling ground with bumps and a few sharp ridges (pseudo-random, fixed seed).
float bumpy(int i, int j) {
  float h = 6.0f * sinf(i * 0.05f) * cosf(j * 0.07f) + 3.0f * sinf((i + 2 * j) * 0.13f);
  h += (float)(mix((uint32_t)(i * 7919 + j * 104729)) & 1023) / 1023.0f * 0.6f;
  if ((i / 16 + j / 24) % 5 == 0) h += 2.5f;
  return h;
}

struct LodField {
  Terrain *t;
  explicit LodField(int levels, float (*f)(int, int), float tol = 0.02f) {
    t = field_make(levels, 4.0f, f);
    int64_t nodes = terrain_node_count(levels);
    t->lod_active = (uint32_t *)calloc((size_t)((nodes + 31) / 32), 4);
    t->lod_error = (float *)calloc((size_t)nodes, sizeof(float));
    t->lod_error_back = (float *)calloc((size_t)nodes, sizeof(float));
    t->lod_tolerance = tol;
    t->pass_level = levels;
    t->render_method = 1;
    EXPECT_EQ(terrain_update_errors(t, INT_MAX), 1);
  }
  ~LodField() {
    free(t->lod_active);
    free(t->lod_error);
    free(t->lod_error_back);
    FieldDeleter()(t);
  }
  void camera(float x, float y, float z, float dx, float dy, float dz) {
    t->camera_pos[0] = x; t->camera_pos[1] = y; t->camera_pos[2] = z;
    float l = sqrtf(dx * dx + dy * dy + dz * dz);
    t->view_dir[0] = dx / l; t->view_dir[1] = dy / l; t->view_dir[2] = dz / l;
  }
};

float flat(int, int) { return 3.0f; }

struct Tri {
  int c[3], r[3];
};
void collect(Terrain *, const TerrainFan *f, void *user) {
  auto *out = (std::vector<Tri> *)user;
  for (int k = 1; k + 1 < f->count; k++)
    out->push_back(Tri{{f->col[0], f->col[k], f->col[k + 1]}, {f->row[0], f->row[k], f->row[k + 1]}});
}
std::vector<Tri> draw(Terrain *t) {
  std::vector<Tri> tris;
  terrain_lod_prepare(t);
  terrain_lod_walk(t, collect, &tris);
  return tris;
}

// Every triangle edge is matched by the same edge the other way round in a
// neighbour, unless it lies on the field border; the areas add up to the field.
// A T-junction at a level boundary leaves an edge without a partner.
std::string mesh_faults(const Terrain *t, const std::vector<Tri> &tris) {
  std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> edges;
  int64_t area2 = 0;
  for (const Tri &tr : tris) {
    int64_t a = (int64_t)(tr.c[1] - tr.c[0]) * (tr.r[2] - tr.r[0]) - (int64_t)(tr.c[2] - tr.c[0]) * (tr.r[1] - tr.r[0]);
    if (a == 0) return "degenerate triangle";
    area2 += a < 0 ? -a : a;
    for (int k = 0; k < 3; k++) edges[{{tr.c[k], tr.r[k]}, {tr.c[(k + 1) % 3], tr.r[(k + 1) % 3]}}]++;
  }
  int last = t->verts_per_side - 1;
  for (const auto &e : edges) {
    if (e.second != 1) return "edge drawn twice the same way";
    auto a = e.first.first, b = e.first.second;
    bool border = (a.first == b.first && (a.first == 0 || a.first == last)) ||
                  (a.second == b.second && (a.second == 0 || a.second == last));
    if (border) continue;
    if (!edges.count({b, a})) {
      char msg[128];
      snprintf(msg, sizeof msg, "crack at edge (%d,%d)-(%d,%d)", a.first, a.second, b.first, b.second);
      return msg;
    }
  }
  if (area2 != 2LL * last * last) return "triangles overlap or leave holes (area " + std::to_string(area2 / 2) + ")";
  return "";
}

TEST(TerrainLod, BudgetedPassGivesTheSameErrorsAsOneShot) {
  LodField one(7, bumpy);
  int64_t nodes = terrain_node_count(7);
  std::vector<float> want(one.t->lod_error, one.t->lod_error + nodes);
  for (int budget : {1, 37, 1000}) {
    LodField f(7, bumpy);
    f.t->height_generation = 2;  // start a second pass in slices
    int calls = 0;
    while (!terrain_update_errors(f.t, budget)) calls++;
    EXPECT_GT(calls, budget == 1000 ? 10 : 1000) << budget;
    for (int64_t n = 0; n < nodes; n++) ASSERT_EQ(f.t->lod_error[n], want[n]) << "budget " << budget << " node " << n;
    EXPECT_EQ(f.t->pass_generation, 2);
    EXPECT_EQ(terrain_update_errors(f.t, 1), 1);  // current: nothing to do
  }
}

TEST(TerrainLod, EditDuringAPassIsPickedUpByTheNextPass) {
  LodField f(7, flat);
  float before = f.t->lod_error[terrain_node_index(7, 10, 10)];
  f.t->height_generation = 2;
  EXPECT_EQ(terrain_update_errors(f.t, 5000), 0);
  // a spike in node (7, 10, 10) while the pass runs
  int n = f.t->verts_per_side;
  f.t->heights[21 * n + 21] += 5.0f;
  f.t->height_generation = 3;
  int r = 0;
  while (!(r = terrain_update_errors(f.t, 5000))) {}
  EXPECT_EQ(f.t->pass_generation, 2) << "the running pass finishes as the generation it started with";
  EXPECT_EQ(terrain_update_errors(f.t, 1), 0) << "a new pass starts";
  EXPECT_EQ(f.t->pass_generation, -3);
  while (!terrain_update_errors(f.t, 5000)) {}
  EXPECT_EQ(f.t->pass_generation, 3);
  EXPECT_GT(f.t->lod_error[terrain_node_index(7, 10, 10)], before * 100.0f);
}

TEST(TerrainLod, FlatFieldErrorsDependOnDistanceAlone) {
  LodField f(7, flat);
  float w = f.t->world_size;
  float diag = (float)((double)w * 0.7071067811865476);
  // finest level: the self error only
  float e = diag * ldexpf(1.0f, -7);
  EXPECT_EQ(f.t->lod_error[terrain_node_index(7, 5, 9)], e * e);
  // every level: one value for all its nodes (except at the border, where
  // fewer neighbours raise it), shrinking with detail
  float prev = INFINITY;
  for (int l = 0; l <= 7; l++) {
    float v = f.t->lod_error[terrain_node_index(l, (1 << l) / 2, (1 << l) / 2)];
    EXPECT_LT(v, prev) << l;
    prev = v;
  }
}

// The tables for the record: errors per level, triangles per tolerance and distance.
TEST(TerrainLod, ErrorDecreasesWithDetailAndTrianglesFollowTheTolerance) {
  std::string path = std::string(VL_BINARY_DIR) + "/terrain_lod_tables.txt";
  FILE *out = fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  LodField f(8, bumpy);
  fprintf(out, "level  min error      max error      (levels 8, bumpy field, tolerance 0.02)\n");
  float prev_max = INFINITY;
  for (int l = 0; l <= 8; l++) {
    float lo = INFINITY, hi = 0.0f;
    for (int z = 0; z < (1 << l); z++)
      for (int x = 0; x < (1 << l); x++) {
        int64_t n = terrain_node_index(l, x, z);
        float e = f.t->lod_error[n];
        if (e < lo) lo = e;
        if (e > hi) hi = e;
        if (l < 8) {  // a node's error covers its children's
          for (int c = 0; c < 4; c++) {
            ASSERT_GE(e, f.t->lod_error[terrain_node_index(l + 1, 2 * x + (c & 1), 2 * z + (c >> 1))]);
          }
        }
      }
    fprintf(out, "%5d  %-13.6g  %-13.6g\n", l, lo, hi);
    EXPECT_LT(hi, prev_max) << l;
    prev_max = hi;
  }
  // rougher ground, larger errors at the finest level
  LodField smooth(8, flat);
  EXPECT_GT(f.t->lod_error[terrain_node_index(8, 40, 40)], smooth.t->lod_error[terrain_node_index(8, 40, 40)]);

  fprintf(out, "\ntolerance  height  triangles  (camera over the field centre looking down)\n");
  float c = f.t->world_size * 0.5f;
  int prev = 0;
  for (float tol : {0.2f, 0.05f, 0.02f, 0.005f, 0.001f}) {
    LodField g(8, bumpy, tol);
    g.camera(c, 40.0f, c, 0, -1, 0);
    size_t tris = draw(g.t).size();
    EXPECT_EQ((size_t)g.t->ground_polygons, tris);
    fprintf(out, "%9.3f  %6.0f  %9zu\n", tol, 40.0f, tris);
    EXPECT_GT((int)tris, prev) << tol;
    prev = (int)tris;
  }
  fclose(out);
}

TEST(TerrainLod, MeshIsWatertightAtEveryLevelBoundary) {
  for (int levels : {7, 8}) {
    for (float tol : {0.1f, 0.02f, 0.003f}) {
      LodField f(levels, bumpy, tol);
      float w = f.t->world_size;
      const float spots[][3] = {{0.5f, 30, 0.5f},    {0.1f, 10, 0.2f}, {0.0f, 5, 0.0f},  {1.0f, 8, 1.0f},
                                {0.73f, 200, 0.31f}, {0.5f, 3000, 0.5f}, {-1.0f, 50, 0.4f}, {0.99f, 12, 0.02f}};
      for (const auto &s : spots) {
        f.camera(s[0] * w, s[1] + 20.0f, s[2] * w, 0, -1, 0);  // looking down: nothing culled
        std::vector<Tri> tris = draw(f.t);
        std::string fault = mesh_faults(f.t, tris);
        EXPECT_EQ(fault, "") << "levels " << levels << " tol " << tol << " at " << s[0] << "," << s[2];
      }
    }
  }
}

TEST(TerrainLod, FarAboveTheFieldTheWindowsStillRefineAroundTheCamera) {
  LodField f(7, bumpy);
  f.camera(300.0f, 50000.0f, 700.0f, 0, -1, 0);
  terrain_lod_prepare(f.t);
  int cx = f.t->camera_cell_x, cz = f.t->camera_cell_z;
  EXPECT_EQ(cx, 75);
  EXPECT_EQ(cz, 175);
  // the finest node under the camera and its neighbours are active
  for (int dz = -1; dz <= 1; dz++)
    for (int dx = -1; dx <= 1; dx++)
      EXPECT_TRUE(terrain_node_active(f.t, terrain_node_index(7, cx / 2 + dx, cz / 2 + dz))) << dx << "," << dz;
  // far from the camera the finest level is not refined
  EXPECT_FALSE(terrain_node_active(f.t, terrain_node_index(7, 120, 10)));
  EXPECT_EQ(mesh_faults(f.t, draw(f.t)), "");
}

void collect_nodes(Terrain *t, const TerrainFan *f, void *user) {
  auto *out = (std::vector<std::pair<int, int>> *)user;  // column range of the fan's node
  int h = (t->verts_per_side - 1) >> (f->level + 1);
  out->push_back({2 * f->x * h, 2 * f->x * h + 2 * h});
}

TEST(TerrainLod, NodesBehindTheCameraAreNotDrawn) {
  LodField f(7, bumpy);
  float w = f.t->world_size;
  for (int dir : {1, -1}) {
    f.camera(w * 0.5f + 10.0f, 20.0f, w * 0.5f, (float)dir, 0, 0);  // looking along the x axis
    std::vector<std::pair<int, int>> nodes;
    terrain_lod_prepare(f.t);
    terrain_lod_walk(f.t, collect_nodes, &nodes);
    ASSERT_GT(nodes.size(), 50u);
    float cam_col = f.t->camera_pos[0] / f.t->spacing;
    int ahead = 0;
    for (const auto &n : nodes) {
      if (dir > 0) ASSERT_GE((float)n.second, cam_col) << "a node wholly behind the camera";
      else ASSERT_LE((float)n.first, cam_col) << "a node wholly behind the camera";
      if (dir > 0 ? n.first >= cam_col : n.second <= cam_col) ahead++;
    }
    EXPECT_GT(ahead, (int)nodes.size() / 2);
  }
}

TEST(TerrainLod, WindowOriginsAndTextureLevelsStayInsideTheField) {
  LodField f(7, bumpy);
  for (int cell : {-1000000, -999999, -300, -1, 0, 1, 63, 128, 200, 255, 256, 257, 5000, 999999}) {
    for (int tl = 0; tl < 6; tl++) {
      int o = ground_window_origin(f.t, tl, cell);
      EXPECT_GE(o, 0) << cell << " level " << tl;
      EXPECT_LE(o + 4, 1 << (7 - tl)) << cell << " level " << tl;
    }
  }
  // a window centred on the camera: level 0 over cell 100 starts two slots before it
  EXPECT_EQ(ground_window_origin(f.t, 0, 100), 48);
  // with every slot ready, a finest node near the camera uses level 0; the
  // camera far outside the field draws with in-range textures only
  memset(f.t->slot_state, 0, sizeof f.t->slot_state);
  for (int tl = 0; tl < 6; tl++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) f.t->slot_state[tl][i][j] = 1;
  int saved = ground_texture_first_level;
  ground_texture_first_level = 0;
  f.camera(400.0f, 30.0f, 400.0f, 0, -1, 0);
  terrain_lod_prepare(f.t);
  EXPECT_EQ(terrain_node_texture_level(f.t, 7, 50, 50), 0);
  // at levels 7 the level-5 window spans the whole field
  EXPECT_EQ(terrain_node_texture_level(f.t, 7, 0, 0), 5);
  for (float far : {-1e7f, 1e7f, NAN}) {
    f.camera(far, 30.0f, far, 0, -1, 0);
    std::vector<Tri> tris = draw(f.t);
    EXPECT_EQ(mesh_faults(f.t, tris), "") << far;
  }
  ground_texture_first_level = 6;  // shading blocks only
  f.camera(400.0f, 30.0f, 400.0f, 0, -1, 0);
  terrain_lod_prepare(f.t);
  EXPECT_EQ(terrain_node_texture_level(f.t, 7, 50, 50), 6);
  ground_texture_first_level = saved;
}

}  // namespace
