// Robots on the starter track with the pack's riding lines: the lines files
// round-trip, their skills are in order, and a robot rides a lap on its own.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "race/race.h"
#include "race/robot/autopilot.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"

#include "sim/ride_harness.cpp"

namespace {

std::string slurp(const std::string &path) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  char buf[65536];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) fclose(f);
  return out;
}

// Starter-track sections: 20 gates in each lap list.
const int kFirst = 20, kNormal = 20;

int normal_lap_ticks(void) {
  int sum = 0;
  for (int r = kFirst; r < kFirst + kNormal; r++) {
    int best = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (line_slots[r][i].count > 0 && (!best || line_slots[r][i].section_time < best)) best = line_slots[r][i].section_time;
    sum += best;
  }
  return sum;
}

TEST(PackLines, EverySkillFileReadsBackToItsOwnBytesAndFasterSkillsHaveFasterLaps) {
  ride_data_folders(VL_GAME_DIR);
  int lap[3];
  for (int skill = 0; skill < 3; skill++) {
    std::string path = std::string(VL_GAME_DIR) + "/rabbithill/" + lines_file_name(skill);
    std::string text = slurp(path);
    ASSERT_FALSE(text.empty()) << path;
    lines_create("rabbithill", kFirst, kNormal);
    ASSERT_EQ(lines_load(skill), 1) << path;
    EXPECT_EQ(lines_skill, skill);
    std::string again = std::string("/tmp/vl_packlines_") + std::to_string(getpid());
    ASSERT_EQ(lines_save_path(again.c_str()), 1);
    EXPECT_TRUE(slurp(again) == text) << path;
    unlink(again.c_str());
    // every row has lines and every skill's pick tables name a line of the row
    int rows = lines_rows();
    for (int r = 0; r < rows; r++) {
      EXPECT_GT(line_slots[r][0].count, 1) << r;
      for (int t = 0; t < 3; t++) EXPECT_NE(line_picks[t * rows + r], 0) << "row " << r << " type " << t;
    }
    lap[skill] = normal_lap_ticks();
    lines_free();
  }
  EXPECT_GT(lap[0], lap[1]);
  EXPECT_GT(lap[1], lap[2]);
}

void robot_tick(void) {
  for (int i = 0; i < ride_bike_count(); i++) bike_collide_terrain(ride_bike(i));
  dWorldStep(world, 1.0 / 128.0);
  dJointGroupEmpty(contact_group);
  for (int i = 0; i < ride_bike_count(); i++) {
    autopilot_step(ride_bike(i));
    bike_physics_step(ride_bike(i), 1);
  }
  race_tick++;
}

TEST(RobotRide, ARobotRidesALapOfTheStarterTrackOnItsOwn) {
  ride_data_folders(VL_GAME_DIR);
  ride_begin();
  ASSERT_TRUE(ride_load_track("@rabbithill"));
  lines_create("rabbithill", kFirst, kNormal);
  ASSERT_EQ(lines_load(2), 1);
  // starting gate 4 of the grid
  Bike *b = ride_add_bike("crf250(2009)", 290.300018f, 887.351929f, -1.562470f);
  b->personality = 2;
  // a short warm-up: a bike standing still is not held up in this harness
  int warmup = robot_warmup_ticks;
  robot_warmup_ticks = 64;
  gate_drop_tick = 128;
  double dist = 0;
  float last[3] = {290.3f, 0, 887.35f};
  int recoveries = 0, sections_at_60 = 0;
  for (int t = 0; t < 128 * 70; t++) {
    robot_tick();
    if (b->recovery_counter) recoveries++;
    if (t % 32 == 0) {
      const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
      dist += hypot(p[0] - last[0], p[2] - last[2]);
      last[0] = (float)p[0], last[2] = (float)p[2];
    }
    if (t == 128 * 60) sections_at_60 = b->followed_section;
    ASSERT_TRUE(ride_finite(b)) << t;
  }
  // the loop is about 2600 ft: a lap in about a minute, never lost
  EXPECT_GT(dist, 2600.0);
  EXPECT_GE(sections_at_60, 20);
  EXPECT_EQ(recoveries, 0);
  robot_warmup_ticks = warmup;
  lines_free();
  ride_end();
}

}  // namespace
