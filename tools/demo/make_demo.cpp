// Records the starter pack's demo: a race of the game's own robots on the starter
// track, set up and run headless by the game's race code, written as
// "<game folder>/demos/default.vldemo". Deterministic: a fixed robot order and
// gate drop (race tick 0 at set-up), no window, no sound.
//
//   vl_demo_maker GAME_FOLDER
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <ode/ode.h>

#include "core/files/files.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/track.h"

static int no_desc(const char *, char *, int) { return 0; }

// Without a GL context the bikes hold no textures, so the recorded rider lines name
// none and every rider would replay in the default kit. Each robot's own texture
// names (from its row, found by its number) fill the empty fields; the frames after
// the header are kept byte for byte.
static std::string with_robot_textures(const std::string &demo) {
  size_t at = demo.find('\n');
  int riders = 0;
  if (at == std::string::npos || sscanf(demo.c_str(), "VL05 %d", &riders) != 1) return demo;
  size_t track_end = demo.find('\n', at + 1);
  if (track_end == std::string::npos) return demo;
  std::string out = demo.substr(0, track_end + 1);
  at = track_end + 1;
  for (int r = 0; r < riders; r++) {
    size_t e1 = demo.find('\n', at), e2 = e1 == std::string::npos ? e1 : demo.find('\n', e1 + 1);
    if (e2 == std::string::npos) return demo;
    std::string line = demo.substr(at, e1 - at), number = demo.substr(e1 + 1, e2 - e1 - 1);
    std::string field[5];
    size_t f = 0, k = 0;
    for (; k < 5; k++) {
      size_t bar = line.find('|', f);
      field[k] = line.substr(f, bar == std::string::npos ? std::string::npos : bar - f);
      if (bar == std::string::npos) break;
      f = bar + 1;
    }
    if (k != 4) return demo;  // not the five fields this recorder writes
    for (int i = 0; i < ROBOT_RIDER_COUNT; i++) {
      const RobotRiderIdentity *robot = robot_rider(i);
      if (!robot || number != robot->number) continue;
      // model | gear | bike graphics | wheels | helmet
      const char *names[5] = {nullptr, robot->gear, robot->graphics, robot->wheels, robot->helmet};
      for (int n = 1; n < 5; n++)
        if (field[n].empty() && names[n]) field[n] = names[n];
      break;
    }
    out += field[0] + "|" + field[1] + "|" + field[2] + "|" + field[3] + "|" + field[4] + "\n" + number + "\n";
    at = e2 + 1;
  }
  return out + demo.substr(at);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s GAME_FOLDER\n", argv[0]);
    return 2;
  }
  const char *game = argv[1];
  char home[] = "/tmp/vl_demo_XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", game, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  dInitODE2(0);
  world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  const char *const *files = fs_list_files();
  int n = 0;
  while (files && files[n]) n++;
  if (!shell_build_track_list(&track_list, files, n, no_desc)) return 1;
  cfg_track.current = -1;
  for (int i = 0; i < track_list.count; i++)
    if (strcmp(track_list.names[i], "rabbithill") == 0) cfg_track.current = i;
  if (cfg_track.current < 0) {
    fprintf(stderr, "the starter track is not in %s\n", game);
    return 1;
  }
  race_slots_reset();
  int lineup[RIDER_SLOTS] = {0};
  const int robots = 8;
  for (int i = 0; i < robots; i++) lineup[i] = 2;
  race_tick = 0;
  race_start(lineup, 0, 1, 0, 1, 2);
  if (!track_loaded() || !demo_recording()) {
    fprintf(stderr, "the race did not start recording\n");
    return 1;
  }
  // One lap; at most 3 minutes of race, and 5 s past the first finisher.
  int first_done = -1;
  for (int t = 0; t < 180 * 128; t++) {
    world_tick();
    int done = 0;
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (rider_bike[i] && rider_bike[i]->finished) done++;
    if (done && first_done < 0) first_done = race_tick;
    if (done == robots || (first_done >= 0 && race_tick - first_done > 5 * 128)) break;
  }
  int ticks = race_tick;
  demo_record_close();
  std::string from = std::string(home) + "/Vorlane/demos/default.vldemo";
  std::string dir = std::string(game) + "/demos", to = dir + "/default.vldemo", tmp = to + ".tmp";
  mkdir(dir.c_str(), 0755);
  FILE *in = fopen(from.c_str(), "rb"), *out = in ? fopen(tmp.c_str(), "wb") : nullptr;
  int ok = in && out;
  std::string demo;
  char buf[65536];
  size_t got;
  while (ok && (got = fread(buf, 1, sizeof buf, in)) > 0) demo.append(buf, got);
  if (in && ferror(in)) ok = 0;
  demo = with_robot_textures(demo);
  if (ok) ok = fwrite(demo.data(), 1, demo.size(), out) == demo.size();
  if (in) fclose(in);
  if (out && fclose(out) != 0) ok = 0;
  if (ok && rename(tmp.c_str(), to.c_str()) != 0) ok = 0;
  unlink(from.c_str());
  if (!ok) {
    unlink(tmp.c_str());
    fprintf(stderr, "could not write %s\n", to.c_str());
    return 1;
  }
  printf("Recorded %d robots for %.1f s into %s\n", robots, ticks / 128.0, to.c_str());
  return 0;
}
