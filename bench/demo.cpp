// Demo benchmarks on the starter pack, headless:
//  - what demo writing adds to the 40-robot race tick (the same race with and
//    without recording, and the cost of one frame written);
//  - a seek by file position anywhere in a 5-minute 40-rider demo (the recorded
//    race's frames repeated to 5 minutes);
//  - accurate seeking (world ticks run to the target) as a multiple of real time.
//
//   bench_demo [--seconds N]   (race seconds of each timed race, default 20)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "race/demo.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike_state.h"

#include "race/race_harness.cpp"

namespace {

double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void start(int record, int play) {
  static char name[] = "rabbithill";
  static char *names[1] = {name}, *display[1] = {name};
  track_list.names = names;
  track_list.display = display;
  track_list.count = 1;
  cfg_track.current = 0;
  int lineup[RIDER_SLOTS];
  for (int i = 0; i < RIDER_SLOTS; i++) lineup[i] = play ? 0 : 2;
  race_tick = 0;
  race_start(lineup, play, record, 0, 3, 2);
}

// Mean ms of a world tick over `ticks` ticks of the 40-robot race.
double race_ms(int record, int ticks) {
  start(record, 0);
  double sum = 0;
  for (int t = 0; t < ticks; t++) {
    double a = now();
    world_tick();
    sum += now() - a;
  }
  return sum * 1000.0 / ticks;
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 20;
  for (int i = 1; i + 1 < argc; i++)
    if (!strcmp(argv[i], "--seconds")) seconds = atof(argv[++i]);
  race_harness_begin(VL_GAME_DIR);
  int ticks = (int)(seconds * 128);
  double plain = race_ms(0, ticks);
  double recorded = race_ms(1, ticks);
  // One frame by itself, many times over, into the open recording.
  double a = now();
  const int frames = 2000;
  for (int i = 0; i < frames; i++) demo_record_frame();
  double frame_ms = (now() - a) * 1000.0 / frames;
  demo_record_close();
  printf("race tick, 40 robots: %.3f ms without recording, %.3f ms recording (%+.1f%%)\n", plain, recorded,
         (recorded / plain - 1) * 100);
  printf("one demo frame written (40 states, flushed): %.4f ms = %.2f%% of the tick\n", frame_ms,
         frame_ms / plain * 100);

  // A 5-minute demo: the recorded frames repeated.
  std::string path = std::string(fs_data_dir(0)) + "demos/default.vldemo";
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return 1;
  std::string text;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  fclose(f);
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  static DemoHeader h;
  if (!demo_header_read(&s, &h)) return 1;
  size_t frame = (size_t)h.riders * BIKE_STATE_SIZE;
  std::string body = text.substr(h.first_frame);
  size_t have = body.size() / frame, want = 300 * 128;
  std::string big = text.substr(0, h.first_frame);
  for (size_t k = 0; k < want; k++) big.append(body, (k % have) * frame, frame);
  std::string big_path = std::string(fs_data_dir(0)) + "five_minutes.vldemo";
  f = fopen(big_path.c_str(), "wb");
  fwrite(big.data(), 1, big.size(), f);
  fclose(f);
  printf("5-minute demo: %d riders, %zu frames, %.1f MB\n", h.riders, want, big.size() / 1048576.0);

  race_demo_file = big_path.c_str();
  start(0, 1);
  std::vector<double> ms;
  uint32_t x = 1;
  for (int i = 0; i < 400; i++) {
    x = x * 1103515245u + 12345u;
    double target = (double)((x >> 8) % (want - 4));
    float s_off = (float)((target - race_tick) / 128.0);
    double t0 = now();
    demo_seek(s_off);
    ms.push_back((now() - t0) * 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  printf("seek by file position: mean %.3f ms, p99 %.3f ms, worst %.3f ms over %zu seeks\n", sum / ms.size(),
         ms[ms.size() * 99 / 100], ms.back(), ms.size());

  shell_opts.accurate_skip = 1;
  start(0, 1);
  double t0 = now();
  int from = race_tick;
  demo_seek(60.0f);
  double wall = now() - t0;
  printf("accurate seek: %.1f s of demo in %.2f s = %.1f x real time\n", (race_tick - from) / 128.0, wall,
         (race_tick - from) / 128.0 / wall);
  demo_play_close();
  race_harness_end();
  return 0;
}
