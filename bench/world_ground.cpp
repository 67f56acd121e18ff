// The ground's per-frame costs on the starter track: composing the whole set of
// ground textures in software (portable arithmetic, packed loops in SSE2 and in
// their plain form), the level-of-detail update of one frame, the background
// error step, and the terrain drawn at 1280 x 720 with a GL context (run under
// xvfb-run -s '-screen 0 1920x1080x24'; skipped without a display).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/gl/gl.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/ground_local.h"
#include "world/terrain/ground_mmx.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_lod_local.h"

namespace {

void use_game_folder() {
  static int done;
  if (done) return;
  done = 1;
  std::string home = "/tmp/vl_bench_ground_home";
  std::string cmd = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
  if (system(cmd.c_str()) != 0) abort();
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
}

// The starter track loaded headless with software composition at side dim.
Terrain *track(int dim) {
  use_game_folder();
  static int loaded_dim;
  if (loaded_dim != dim) {
    if (loaded_dim) terrain_free(terrain);
    ground_texture_size = dim;
    if (!terrain_load(terrain, "@rabbithill", 1)) abort();
    loaded_dim = dim;
  }
  return terrain;
}

void chase_camera(Terrain *t, float along) {
  t->camera_pos[0] = 240.0f + along;
  t->camera_pos[2] = 900.0f;
  t->camera_pos[1] = terrain_height(t, t->camera_pos[0], t->camera_pos[2]) + 7.0f;
  float d[3] = {1.0f, -0.13f, 0.02f}, l = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; k++) t->view_dir[k] = d[k] / l;
}

// Every window slot of the six levels and every shading block, as the first
// frames after a jump compose them. Arg 0: texture side; arg 1: 0 portable,
// 1 packed loops with SSE2, 2 packed loops in plain form.
void BM_ComposeFullGroundSet(benchmark::State &state) {
  int dim = (int)state.range(0), mode = (int)state.range(1);
  Terrain *t = track(dim);
  ground_detect_mmx();
  int sse2 = ground_sse2;
  ground_mmx = mode != 0;
  ground_sse2 = mode == 1 ? sse2 : 0;
  chase_camera(t, 0.0f);
  t->camera_cell_x = (int)(t->camera_pos[0] / t->spacing);
  t->camera_cell_z = (int)(t->camera_pos[2] / t->spacing);
  std::vector<uint8_t> out((size_t)dim * dim * 3);
  int m = 1 << (t->levels - 6), textures = 0;
  for (auto _ : state) {
    textures = 0;
    for (int tl = 0; tl < TERRAIN_TEX_LEVELS; tl++) {
      int ox = ground_window_origin(t, tl, t->camera_cell_x), oz = ground_window_origin(t, tl, t->camera_cell_z);
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++, textures++) ground_compose_pixels(t, (ox + j) << tl, (oz + i) << tl, 1 << tl, out.data());
    }
    for (int k = 0; k < m * m; k++, textures++) ground_compose_pixels(t, (k % m) * 64, (k / m) * 64, 64, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["textures"] = textures;
  ground_mmx = 0;
  ground_sse2 = sse2;
}
BENCHMARK(BM_ComposeFullGroundSet)
    ->ArgsProduct({{64, 128, 256}, {0, 1, 2}})
    ->ArgNames({"dim", "mode"})
    ->Unit(benchmark::kMillisecond);

void count_fan(Terrain *, const TerrainFan *f, void *user) { *(int *)user += f->count; }

// One frame's mesh update: active bits, split and the walk that emits fans
// (the GL calls left out), for a camera moving along the start straight.
void BM_LodUpdatePerFrame(benchmark::State &state) {
  Terrain *t = track(64);
  float along = 0.0f;
  int vertices = 0;
  for (auto _ : state) {
    chase_camera(t, along);
    along = along > 300.0f ? 0.0f : along + 1.5f;
    vertices = 0;
    terrain_lod_prepare(t);
    terrain_lod_walk(t, count_fan, &vertices);
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["triangles"] = t->ground_polygons;
  state.counters["fan_vertices"] = vertices;
}
BENCHMARK(BM_LodUpdatePerFrame)->Unit(benchmark::kMicrosecond);

// The background slice of the error pass (1000 cost units), and the whole pass.
void BM_ErrorPassBackgroundStep(benchmark::State &state) {
  Terrain *t = track(64);
  for (auto _ : state) {
    if (terrain_update_errors(t, 1000)) t->height_generation++;
  }
  while (!terrain_update_errors(t, 1 << 30)) {}
}
BENCHMARK(BM_ErrorPassBackgroundStep)->Unit(benchmark::kMicrosecond);

void BM_ErrorPassFull(benchmark::State &state) {
  Terrain *t = track(64);
  for (auto _ : state) {
    t->height_generation++;
    terrain_update_errors(t, 2147483647);
  }
}
BENCHMARK(BM_ErrorPassFull)->Unit(benchmark::kMillisecond);

// The terrain on its own at 1280 x 720: each iteration is one frame (ground
// textures updated, terrain drawn, buffers swapped) with the camera riding
// along the start straight. Arg: render method.
void BM_TerrainDraw1280x720(benchmark::State &state) {
  use_game_folder();
  static WexoWindow *win;
  setenv("VL_NO_DIALOGS", "1", 1);
  if (!win) win = wexo_gl_open("bench", 1280, 720, 24, 0, 24, 0, 0);
  if (!win) {
    state.SkipWithError("no display for a GL window");
    return;
  }
  gl_ext_init();
  terrain_free(terrain);
  ground_texture_size = 128;
  ground_texture_first_level = 1;
  if (!terrain_load(terrain, "@rabbithill", (int)state.range(0))) {
    state.SkipWithError("track did not load");
    return;
  }
  Terrain *t = terrain;
  float along = 0.0f;
  int width = 0, height = 0;
  for (auto _ : state) {
    FrameInfo *fi = wexo_gl_begin_frame(win);
    if (!fi) continue;
    width = fi->width;
    height = fi->height;
    window_width = width;
    window_height = height;
    chase_camera(t, along);
    along = along > 300.0f ? 0.0f : along + 1.5f;
    ground_update_textures(t);
    glViewport(0, 0, width, height);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float hh = 0.25f * tanf(0.5236f), hw = hh * (float)width / (float)height;
    glFrustum(-hw, hw, -hh, hh, 0.25, 5000.0);
    const float *e = t->camera_pos, *f = t->view_dir;
    float s[3] = {-f[2], 0, f[0]}, sl = sqrtf(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl; s[2] /= sl;
    float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    float m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                   -(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]), -(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]),
                   f[0] * e[0] + f[1] * e[1] + f[2] * e[2], 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    terrain_draw(t);
    wexo_gl_end_frame(win);
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["width"] = width;
  state.counters["height"] = height;
  state.counters["triangles"] = t->ground_polygons;
  terrain_free(t);
}
BENCHMARK(BM_TerrainDraw1280x720)->Arg(1)->Arg(2)->Arg(3)->ArgName("method")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
