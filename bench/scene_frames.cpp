// Frames per second of the race on screen: the starter track with a grid of robots,
// set up by the game's own race set-up, drawn by the game's scene from a chase camera
// behind the leader, in a window (run it under Xvfb: bench/scene_frames.sh). The
// world advances two ticks a frame (a 64 Hz pace) whatever the drawing speed; frames
// are not locked to any rate. Prints frames per second and the peak resident memory.
//
//   bench_scene_frames [--frames N] [--robots N] [--width W] [--height H] [--shots DIR]
//                      [--lod-scale S]
// --shots writes the first, middle and last frame as PNG files into DIR (not counted in
// the frame times); the buffer swaps are timed where they happen, at the frame's end and
// at the next frame's start; --lod-scale
// replaces the default model level-of-detail scale (0.000001: full meshes at any distance).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/gl/gl.h"
#include "core/model/model.h"
#include "core/image/image.h"
#include "core/ui/text.h"
#include "core/texture/texture.h"
#include "platform/wexo.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"

#include "race/race_harness.cpp"

namespace {

double clock_secs(clockid_t c) {
  struct timespec t;
  clock_gettime(c, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
double now(void) { return clock_secs(CLOCK_MONOTONIC); }

long peak_rss_kb(void) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
  fclose(f);
  return kb;
}

// 10 ft behind the bike along its travel, 5 ft up, looking at it.
void chase(Bike *b, float cam[3], float rot[9]) {
  const dReal *p = dBodyGetPosition(bike_frame_body(b));
  const dReal *v = dBodyGetLinearVel(bike_frame_body(b));
  const dReal *R = dBodyGetRotation(bike_frame_body(b));
  float h[3] = {(float)v[0], 0, (float)v[2]};
  if (h[0] * h[0] + h[2] * h[2] < 25) h[0] = (float)-R[2], h[2] = (float)-R[10];
  float hl = sqrtf(h[0] * h[0] + h[2] * h[2]);
  if (!(hl > 1e-4f)) h[0] = 1, h[2] = 0, hl = 1;
  float P[3] = {(float)p[0], (float)p[1], (float)p[2]};
  cam[0] = P[0] - h[0] / hl * 10;
  cam[2] = P[2] - h[2] / hl * 10;
  cam[1] = fmaxf(P[1] + 5, terrain_height(terrain, cam[0], cam[2]) + 5);
  float f[3] = {P[0] - cam[0], P[1] - cam[1], P[2] - cam[2]};
  float fl = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (int i = 0; i < 3; i++) f[i] /= fl;
  float r[3] = {-f[2], 0, f[0]};
  float rl = sqrtf(r[0] * r[0] + r[2] * r[2]);
  r[0] /= rl, r[2] /= rl;
  float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  for (int i = 0; i < 3; i++) rot[i * 3 + 0] = r[i], rot[i * 3 + 1] = u[i], rot[i * 3 + 2] = -f[i];
}

void save_shot(const std::string &dir, const char *name, int w, int h) {
  std::vector<uint8_t> px((size_t)w * h * 3), flip(px.size());
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  (void)flip;  // the writer takes rows bottom-up, as GL reads them
  pngio_write_rgb((dir + "/" + name).c_str(), px.data(), w, h);
}

}  // namespace

int main(int argc, char **argv) {
  int frames = 600, robots = 40, W = 1280, H = 720;
  std::string shots;
  float lod_scale = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--frames")) frames = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--robots")) robots = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--width")) W = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--height")) H = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--shots")) shots = argv[i + 1];
    else if (!strcmp(argv[i], "--lod-scale")) lod_scale = (float)atof(argv[i + 1]);
  }
  race_harness_begin(VL_GAME_DIR);
  WexoWindow *w = wexo_gl_open("Vorlane", W, H, 24, 8, 24, 0, 0);
  FrameInfo *fi = nullptr;
  for (int i = 0; w && i < 200 && !fi; i++) {
    wexo_pump_messages(w);
    fi = wexo_gl_begin_frame(w);
    if (!fi) wexo_sleep(0, 10000);
  }
  if (!fi || !wexo_gl_ready()) {
    fprintf(stderr, "no GL window (run under a display)\n");
    return 1;
  }
  gl_ext_init();
  shell_derive_render_values();  // the default detail settings
  if (lod_scale > 0) model_lod_scale = lod_scale;
  if (getenv("VL_BENCH_NO_SHADERS")) gl_has_fragment_shader = gl_has_vertex_shader = 0;
  if (gl_has_fragment_shader && !shaders_init()) gl_has_fragment_shader = gl_has_vertex_shader = 0;
  glClearColor(0.196f, 0.6f, 0.8f, 0.0f);
  glEnable(GL_CULL_FACE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  fonts_load();
  wexo_gl_end_frame(w);
  if (race_harness_start("rabbithill", robots, 3, 1, 0) < 0) {
    fprintf(stderr, "the track did not load\n");
    return 1;
  }
  // ride to just after the drop, so the grid is racing
  while (race_tick < gate_drop_tick + 3 * 128) world_tick();

  int drawn = 0;
  // processor time as well as wall time: on a shared machine the wall times swing with
  // the load, the processor time of this thread and of the renderer's threads much less
  double tick_secs = 0, draw_secs = 0, swap_secs = 0, draw_cpu = 0, shot_secs = 0, shot_cpu = 0;
  long bikes_in_view = 0, by_distance[4] = {0, 0, 0, 0};  // under 16, 32, 64 ft, farther
  double t0 = now(), cpu0 = clock_secs(CLOCK_PROCESS_CPUTIME_ID);
  for (int f = 0; f < frames; f++) {
    wexo_pump_messages(w);
    double b0 = now();
    fi = wexo_gl_begin_frame(w);
    swap_secs += now() - b0;  // the swap queued by the last frame happens here
    if (!fi) continue;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_projection(fi->width, fi->height);
    race_results_update();
    int slot = standings_count > 0 ? standings_live[0].slot : 0;
    if (!rider_bike[slot]) slot = 0;
    if (rider_bike[slot]) {
      float cam[3], rot[9];
      chase(rider_bike[slot], cam, rot);
      double a = now(), ac = clock_secs(CLOCK_THREAD_CPUTIME_ID);
      scene_draw(cam, rot, -1);
      draw_secs += now() - a;
      draw_cpu += clock_secs(CLOCK_THREAD_CPUTIME_ID) - ac;
      for (int i = 0; i < RIDER_SLOTS; i++) {
        if (!rider_bike[i]) continue;
        const dReal *p = dBodyGetPosition(bike_frame_body(rider_bike[i]));
        float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
        if (!scene_sphere_in_view(cam, rot, overlay_half_width, overlay_half_height, c, 8.0f)) continue;
        bikes_in_view++;
        float d = sqrtf((c[0] - cam[0]) * (c[0] - cam[0]) + (c[1] - cam[1]) * (c[1] - cam[1]) +
                        (c[2] - cam[2]) * (c[2] - cam[2]));
        by_distance[d < 16 ? 0 : d < 32 ? 1 : d < 64 ? 2 : 3]++;
      }
    }
    if (!shots.empty() && (f == 0 || f == frames / 2 || f == frames - 1)) {
      char name[64];
      snprintf(name, sizeof name, "bench_frame_%04d.png", f);
      double a = now(), ac = clock_secs(CLOCK_PROCESS_CPUTIME_ID);
      save_shot(shots, name, fi->width, fi->height);
      shot_secs += now() - a;  // reading back and writing a PNG is not part of a frame
      shot_cpu += clock_secs(CLOCK_PROCESS_CPUTIME_ID) - ac;
    }
    double s0 = now();
    int swapped = wexo_gl_end_frame(w);
    swap_secs += now() - s0;
    if (!swapped) break;
    drawn++;
    double a = now();
    world_tick();
    world_tick();
    tick_secs += now() - a;
  }
  double secs = now() - t0 - shot_secs, cpu = clock_secs(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - shot_cpu;
  printf("%d frames at %dx%d with %d robots in %.2f s: %.1f frames per second\n", drawn, W, H, robots, secs,
         secs > 0 ? drawn / secs : 0.0);
  printf("last frame: %d model triangles, %d billboards, %d ground fan vertices\n", (int)model_triangles_drawn,
         scene_billboards_drawn, terrain ? (int)terrain->ground_polygons : 0);
  printf("world ticks took %.2f s of it, scene_draw %.2f s, buffer swaps %.2f s\n", tick_secs, draw_secs,
         swap_secs);
  double per = drawn > 0 ? 1.0 / drawn : 0.0;
  printf("processor time a frame: %.1f ms in scene_draw's thread, %.1f ms in all threads\n", draw_cpu * per * 1e3,
         cpu * per * 1e3);
  printf("bikes in view: %.1f a frame (%.1f within 16 ft, %.1f within 32, %.1f within 64, %.1f farther)\n",
         bikes_in_view * per, by_distance[0] * per, by_distance[1] * per, by_distance[2] * per, by_distance[3] * per);
  printf("peak resident memory: %.1f MB\n", peak_rss_kb() / 1024.0);
  printf("processors: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
  race_harness_end();
  wexo_gl_close(w);
  return 0;
}
