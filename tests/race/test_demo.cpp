// Demo files on the starter pack, headless: a recorded robot race played back
// into replay slots, both kinds of seeking, the header's checks, damaged and
// short files, the older layout, and the time trial's last lap and ghost.
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/util/console.h"
#include "race/demo.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race_home.h"
#include "race_world.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/bike/bike_state.h"
#include "sim/sound/engine_sound.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/track.h"
#include "test_files.h"

namespace {


void write_file(const std::string &path, const std::string &data) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0777);
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// The same states, but for the dab bit: the dab amount eases in and out over
// frames, so after a jump it can differ for a moment.
bool same_pose(std::vector<uint8_t> a, std::vector<uint8_t> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 36; i < a.size(); i += BIKE_STATE_SIZE) a[i] &= ~8, b[i] &= ~8;
  return a == b;
}

const int kRiders = 40, kTicks = 384, kDrop = 32;

// One recorded race for the whole program: per tick and rider the frame and
// rider positions of the live robot, and the demo file.
struct Recording {
  std::string file, copy;
  std::vector<std::vector<double>> frame, rider;  // [tick][slot * 3 + k]
  bool done = false;
};
Recording rec;

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    race_world_open();
    time_trial = 0;
    shell_opts.accurate_skip = 0;
    cfg_track.current = track_index("rabbithill");
    ASSERT_GE(cfg_track.current, 0);
    home = fs_data_dir(0);
  }
  void TearDown() override {
    demo_play_close();
    demo_record_close();
    race_world_close();
    time_trial = 0;
    shell_opts.accurate_skip = 0;
  }
  int track_index(const char *folder) {
    for (int i = 0; i < track_list.count; i++)
      if (strcmp(track_list.names[i], folder) == 0) return i;
    return -1;
  }
  void record() {
    if (rec.done) return;
    int lineup[RIDER_SLOTS];
    for (int i = 0; i < RIDER_SLOTS; i++) lineup[i] = i < kRiders ? 2 : 0;
    race_tick = 5;
    race_start(lineup, 0, 1, 0, 1, 2);
    ASSERT_TRUE(demo_recording());
    gate_drop_tick = kDrop;  // a short wait at the gate, so the robots ride off
    robot_warmup_ticks = 0;
    auto note = [&]() {
      std::vector<double> f(kRiders * 3), r(kRiders * 3);
      for (int s = 0; s < kRiders; s++)
        for (int k = 0; k < 3; k++) {
          f[s * 3 + k] = dBodyGetPosition(rider_bike[s]->body[BIKE_FRAME])[k];
          r[s * 3 + k] = dBodyGetPosition(rider_bike[s]->body[BIKE_RIDER])[k];
        }
      rec.frame.push_back(f);
      rec.rider.push_back(r);
    };
    note();
    for (int t = 1; t <= kTicks; t++) {
      world_tick();
      ASSERT_EQ(race_tick, t);
      note();
    }
    std::string tmp = home + "demos/default.vldemo.tmp";
    struct stat st;
    EXPECT_EQ(stat(tmp.c_str(), &st), 0) << "written under a temporary name";
    demo_record_close();
    rec.file = home + "demos/default.vldemo";
    EXPECT_NE(stat(tmp.c_str(), &st), 0);
    rec.copy = home + "recorded.vldemo";
    write_file(rec.copy, test_file_bytes(rec.file));
    // the robots rode off
    double moved = 0;
    for (int s = 0; s < kRiders; s++)
      moved = fmax(moved, fabs(rec.frame[kTicks][s * 3 + 2] - rec.frame[0][s * 3 + 2]) +
                              fabs(rec.frame[kTicks][s * 3] - rec.frame[0][s * 3]));
    EXPECT_GT(moved, 5.0);
    rec.done = true;
  }
  // Race set-up playing `file` with every slot a replay slot.
  void play(const std::string &file) {
    int lineup[RIDER_SLOTS] = {0};
    race_demo_file = file.c_str();
    race_start(lineup, 1, 0, 0, 1, 2);
    race_demo_file = nullptr;
  }
  std::vector<uint8_t> packed_all() {
    std::vector<uint8_t> out;
    for (int s = 0; s < RIDER_SLOTS; s++) {
      if (!rider_bike[s]) continue;
      uint8_t st[BIKE_STATE_SIZE];
      bike_state_pack(rider_bike[s], st);
      out.insert(out.end(), st, st + BIKE_STATE_SIZE);
    }
    return out;
  }
  std::string home;
};

TEST_F(Demo, RecordedRobotRacePlaysBackWithinTheQuanta) {
  record();
  std::string text = test_file_bytes(rec.copy);
  ASSERT_EQ(text.compare(0, 5, "VL05 "), 0);
  DemoHeader *h = new DemoHeader;
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  ASSERT_TRUE(demo_header_read(&s, h));
  EXPECT_EQ(h->riders, kRiders);
  EXPECT_STREQ(h->track, "rabbithill");
  EXPECT_EQ(text.size(), (size_t)h->first_frame + (size_t)(kTicks + 1) * kRiders * BIKE_STATE_SIZE);
  delete h;

  play(rec.copy);
  ASSERT_TRUE(demo_playing());
  ASSERT_EQ(demo_play_rider_count(), kRiders);
  const double S = terrain->world_size;
  double worst_frame = 0, worst_rider = 0;
  for (int t = 0; t <= kTicks; t++) {
    if (t > 0) world_tick();
    ASSERT_EQ(race_tick, t);
    for (int s = 0; s < kRiders; s++) {
      ASSERT_TRUE(rider_bike[s]);
      ASSERT_EQ(rider_driver[s], DRIVER_STATES);
      for (int k = 0; k < 3; k++) {
        worst_frame = fmax(worst_frame, fabs(dBodyGetPosition(rider_bike[s]->body[BIKE_FRAME])[k] -
                                             rec.frame[t][s * 3 + k]));
        worst_rider = fmax(worst_rider, fabs(dBodyGetPosition(rider_bike[s]->body[BIKE_RIDER])[k] -
                                             rec.rider[t][s * 3 + k]));
      }
      EXPECT_EQ(demo_sound_presence[s], 1.0f);
      EXPECT_EQ(engine_sound_slot(s)->volume_factor, 1.0f);
    }
  }
  EXPECT_LE(worst_frame, S / 16777215.0);
  EXPECT_LE(worst_rider, S / 16777215.0 + 32.0 / 65535.0);
  // Past the end the riders keep their last state and fall silent.
  std::vector<uint8_t> last = packed_all();
  world_tick();
  EXPECT_EQ(packed_all(), last);
  EXPECT_EQ(demo_sound_presence[0], 0.0f);
  // the engine sound takes the presence as its volume factor
  EXPECT_EQ(engine_sound_slot(0)->volume_factor, 0.0f);
  EXPECT_EQ(engine_sound_slot(kRiders - 1)->volume_factor, 0.0f);
}

TEST_F(Demo, SeekingGivesWhatPlayingGives) {
  record();
  play(rec.copy);
  std::vector<std::vector<uint8_t>> played;
  played.push_back(packed_all());
  for (int t = 1; t <= kTicks; t++) {
    world_tick();
    played.push_back(packed_all());
  }
  // By file position: from tick T, s seconds on, tick b + 2 shows frame b + 1.
  struct {
    int from;
    float seconds;
  } cases[] = {{0, 1.0f}, {10, 1.5f}, {300, -1.0f}, {200, -2.0f}, {100, 0.01f}, {5, -1.0f}};
  for (const auto &c : cases) {
    play(rec.copy);
    while (race_tick < c.from) world_tick();
    demo_seek(c.seconds);
    int b = (int)(c.from + c.seconds * 128 - 2);
    if (b < 0) b = 0;
    ASSERT_EQ(race_tick, b + 2) << c.from << " " << c.seconds;
    EXPECT_TRUE(same_pose(packed_all(), played[b + 1])) << "seek from " << c.from << " by " << c.seconds;
    world_tick();
    EXPECT_TRUE(same_pose(packed_all(), played[b + 2]));
  }
  // Past the end of the file nothing happens.
  int at = race_tick;
  demo_seek(100.0f);
  EXPECT_EQ(race_tick, at);
  // Accurate: world ticks run to the target.
  shell_opts.accurate_skip = 1;
  play(rec.copy);
  while (race_tick < 20) world_tick();
  cfg_roost_density.value = 0.7;
  demo_seek(1.0f);
  EXPECT_EQ(race_tick, 148);
  EXPECT_TRUE(same_pose(packed_all(), played[148]));
  EXPECT_EQ(cfg_roost_density.value, 0.7);
  // Going back by file position still works with accurate seeking on.
  demo_seek(-0.5f);
  EXPECT_EQ(race_tick, 84);
  EXPECT_TRUE(same_pose(packed_all(), played[83]));
}

TEST_F(Demo, SeekingBackBelowGateStampsReopensTheRace) {
  record();
  play(rec.copy);
  while (race_tick < 250) world_tick();
  for (int s = 0; s < 3; s++) {
    Bike *b = rider_bike[s];
    bike_progress_truncate(b, 0);
    bike_gate_tick_set(b, 0, 40);
    bike_gate_tick_set(b, 1, 150 + s);
    bike_gate_tick_set(b, 3, 240);  // gate 2 missed (-1)
    b->gates_passed = 4;
    b->finished = 1;
  }
  results_final = 1;
  demo_seek(-1.0f);  // b = 250 - 128 - 2 = 120
  EXPECT_EQ(race_tick, 122);
  EXPECT_EQ(results_final, 0);
  for (int s = 0; s < 3; s++) {
    EXPECT_EQ(bike_gates_passed(rider_bike[s]), 1) << s;
    EXPECT_EQ(rider_bike[s]->finished, 0);
  }
  // A stamp at or below b stays.
  bike_gate_tick_set(rider_bike[0], 1, 100);
  rider_bike[0]->gates_passed = 2;
  demo_seek(-0.1f);
  EXPECT_EQ(bike_gates_passed(rider_bike[0]), 2);
}

TEST_F(Demo, SeekingNeedsOnlyReplayRidersAndNoRecording) {
  record();
  play(rec.copy);
  while (race_tick < 30) world_tick();
  rider_driver[5] = DRIVER_ROBOT;
  demo_seek(1.0f);
  EXPECT_EQ(race_tick, 30);
  rider_driver[5] = DRIVER_STATES;
  demo_seek(1.0f);
  EXPECT_EQ(race_tick, 158);
}

// A short or damaged file ends playback cleanly.
TEST_F(Demo, TruncatedAndDamagedFilesEndCleanly) {
  record();
  std::string text = test_file_bytes(rec.copy);
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  DemoHeader *h = new DemoHeader;
  ASSERT_TRUE(demo_header_read(&s, h));
  size_t frame = (size_t)kRiders * BIKE_STATE_SIZE;
  std::string cut = text.substr(0, h->first_frame + 10 * frame + frame / 2 + 7);
  std::string damaged = text.substr(0, h->first_frame);
  uint32_t x = 12345;
  for (size_t i = 0; i < 40 * frame; i++) {
    x = x * 1103515245u + 12345u;
    damaged += (char)(i % 3 == 0 ? 0xFF : (x >> 16));
  }
  delete h;
  std::string f1 = home + "cut.vldemo", f2 = home + "damaged.vldemo";
  write_file(f1, cut);
  write_file(f2, damaged);
  play(f1);
  ASSERT_TRUE(demo_playing());
  for (int t = 0; t < 20; t++) world_tick();
  EXPECT_EQ(demo_sound_presence[0], 0.0f);
  EXPECT_EQ(demo_sound_presence[kRiders - 1], 0.0f);
  play(f2);
  for (int t = 0; t < 45; t++) {
    world_tick();
    for (int r = 0; r < kRiders; r++)
      for (int b = 0; b < BIKE_BODY_COUNT; b++) {
        const dReal *p = dBodyGetPosition(rider_bike[r]->body[b]);
        const dReal *q = dBodyGetQuaternion(rider_bike[r]->body[b]);
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        ASSERT_TRUE(std::isfinite(q[0]) && fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1) < 1e-6);
      }
  }
}

std::string state_bytes(double x) {
  uint8_t s[BIKE_STATE_SIZE];
  memset(s, 0, sizeof s);
  uint32_t q = (uint32_t)(x * 16777215.0);
  s[0] = (uint8_t)q, s[1] = (uint8_t)(q >> 8), s[2] = (uint8_t)(q >> 16);
  s[3] = s[4] = s[5] = 0x40;
  s[6] = s[7] = s[8] = 0x80;
  s[9] = s[10] = 0xFF;                 // w = 1
  s[11] = s[13] = s[15] = 0xFF, s[12] = s[14] = s[16] = 0x7F;  // x, y, z ~ 0
  s[17] = s[18] = s[19] = 128;
  return std::string((const char *)s, sizeof s);
}

// The older layout: 26 bytes a state; an unmatched recorded rider is skipped by 26.
TEST_F(Demo, OlderLayoutPlaysAndUnmatchedRidersAreSkipped) {
  std::string d = "VL04 2 0 1\nrabbithill\ncrf250(2009)||||\n1\nkx250f(2009)||||\n2\n";
  for (int f = 0; f < 20; f++) {
    std::string a = state_bytes(0.3 + f * 0.001).substr(0, 26), b = state_bytes(0.7).substr(0, 26);
    a[23] = b[23] = 1;
    d += a + b;
  }
  std::string file = home + "old.vldemo";
  write_file(file, d);
  play(file);
  ASSERT_TRUE(demo_playing());
  EXPECT_EQ(gate_drop_tick, 1792) << "a missing drop tick";
  ASSERT_TRUE(rider_bike[0] && rider_bike[1]);
  EXPECT_STREQ(bike_model_name(rider_bike[1]), "kx250f(2009)");
  // Only one replay slot left: the second recorded rider is read past.
  bike_free(rider_bike[1]);
  rider_bike[1] = nullptr;
  const double S = terrain->world_size;
  for (int t = 1; t < 20; t++) {
    world_tick();
    EXPECT_NEAR(dBodyGetPosition(rider_bike[0]->body[BIKE_FRAME])[0], (0.3 + t * 0.001) * S, 1e-3) << t;
    EXPECT_EQ(bike_gear_get(rider_bike[0]), 1);
  }
}

// More recorded riders than replay slots: the first ones play, the rest are skipped.
TEST_F(Demo, MoreRecordedRidersThanSlots) {
  std::string d = "VL05 3 0 1 10\nrabbithill\n";
  for (int r = 0; r < 3; r++) d += "crf250(2009)||||\n" + std::to_string(r + 1) + "\n";
  for (int f = 0; f < 10; f++)
    for (int r = 0; r < 3; r++) d += state_bytes(0.1 + 0.2 * r + 0.001 * f);
  std::string file = home + "three.vldemo";
  write_file(file, d);
  play(file);
  bike_free(rider_bike[2]);
  rider_bike[2] = nullptr;
  const double S = terrain->world_size;
  for (int t = 1; t < 10; t++) {
    world_tick();
    EXPECT_NEAR(dBodyGetPosition(rider_bike[0]->body[BIKE_FRAME])[0], (0.1 + 0.001 * t) * S, 1e-3);
    EXPECT_NEAR(dBodyGetPosition(rider_bike[1]->body[BIKE_FRAME])[0], (0.3 + 0.001 * t) * S, 1e-3);
  }
}

TEST(DemoHeaderRead, Cases) {
  std::string riders3 = "VL05 3 0 5 1500\nrabbithill\n"
                        "crf250(2009)|@g.png|@b.png|@w.png|@h.png\n123456\n"
                        "kx250f(2009)||@b2.png\n7\n"
                        "rmz250(2009)\n\n";
  std::string long_line(1022, 'a');
  struct Case {
    std::string text;
    int ok;
  } cases[] = {
    {riders3, 1},
    {riders3 + "frames", 1},
    {"VL04 0 0\nrabbithill\n", 1},
    {"VL05 0 1000 3 0\n" + long_line + "\n", 1},        // 1023 bytes with its line feed
    {"VL05 0 1000 3 0\n" + long_line + "a\n", 0},       // 1024
    {"XL05 0 0 1 0\nrabbithill\n", 0},
    {"VL06 0 0 1 0\nrabbithill\n", 0},
    {"VL05 0\nrabbithill\n", 0},                         // fewer than three numbers
    {"VL05 41 0 1 0\nrabbithill\n", 0},
    {"VL05 -1 0 1 0\nrabbithill\n", 0},
    {"VL05 0 0 1 0\nrabbithill", 0},                     // no line feed
    {"VL05 1 0 1 0\nrabbithill\ncrf250(2009)\n", 0},     // a rider line short
    {"VL05 2 0 1 0\nrabbithill\na\n1\n", 0},             // a rider short
    {"VL05 0 999999999 1 0\nrabbithill\n", 0},
    {"VL05 0 0 1001 0\nrabbithill\n", 0},
    {"", 0},
  };
  DemoHeader *h = new DemoHeader;
  for (const Case &c : cases) {
    Stream s;
    fs_open_memory(&s, c.text.data(), (int32_t)c.text.size());
    EXPECT_EQ(demo_header_read(&s, h), c.ok) << c.text.substr(0, 40);
  }
  Stream s;
  fs_open_memory(&s, riders3.data(), (int32_t)riders3.size());
  ASSERT_TRUE(demo_header_read(&s, h));
  EXPECT_EQ(h->first_frame, (int)riders3.size());
  EXPECT_EQ(h->version, 5);
  EXPECT_EQ(h->riders, 3);
  EXPECT_EQ(h->race_ticks, 0);
  EXPECT_EQ(h->laps, 5);
  EXPECT_EQ(h->drop_tick, 1500);
  EXPECT_STREQ(h->rider[0].number, "123");
  EXPECT_STREQ(h->rider[0].gear, "@g.png");
  EXPECT_STREQ(h->rider[0].graphics, "@b.png");
  EXPECT_STREQ(h->rider[0].wheels, "@w.png");
  EXPECT_STREQ(h->rider[0].helmet, "@h.png");
  EXPECT_FALSE(h->rider[1].has[0]);
  EXPECT_TRUE(h->rider[1].has[1]);
  EXPECT_FALSE(h->rider[1].has[2]);
  EXPECT_STREQ(h->rider[2].bike, "rmz250(2009)");
  EXPECT_STREQ(h->rider[2].number, "");
  delete h;
}

TEST_F(Demo, OnlyInstalledTracksAndSafeTextureNames) {
  std::string bad = "VL05 0 0 1 0\n../../somewhere\n";
  std::string file = home + "bad_track.vldemo";
  write_file(file, bad);
  char track[256] = "x";
  EXPECT_EQ(demo_play_open(file.c_str(), track, sizeof track), 0);
  EXPECT_STREQ(track, "");
  EXPECT_EQ(demo_play_rider_count(), 0);
  EXPECT_FALSE(demo_playing());
  EXPECT_EQ(demo_play_open((home + "missing.vldemo").c_str(), track, sizeof track), 0);

  std::string d = "VL05 1 0 1 10\nrabbithill\ncrf250(2009)|/etc/passwd|@../../x.png||@crf250.png\n5\n" +
                  state_bytes(0.4);
  file = home + "names.vldemo";
  write_file(file, d);
  play(file);
  ASSERT_TRUE(rider_bike[0]);
  Bike *plain = bike_create(world, "crf250(2009)", 9, "5", nullptr, nullptr, nullptr, nullptr);
  const char *got = bike_rider_texture_name(rider_bike[0]), *want = bike_rider_texture_name(plain);
  EXPECT_STREQ(got ? got : "", want ? want : "");
  got = bike_bike_texture_name(rider_bike[0]), want = bike_bike_texture_name(plain);
  EXPECT_STREQ(got ? got : "", want ? want : "");
  bike_free(plain);
}

// Writing: the header a reader takes back, fields that would break a line dropped.
TEST_F(Demo, RecordingHeaderStaysReadable) {
  int lineup[RIDER_SLOTS] = {2, 2};
  race_start(lineup, 0, 1, 0, 3, 2);
  ASSERT_TRUE(demo_recording());
  demo_record_close();
  std::string text = test_file_bytes(home + "demos/default.vldemo");
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  DemoHeader *h = new DemoHeader;
  ASSERT_TRUE(demo_header_read(&s, h));
  EXPECT_EQ(h->riders, 2);
  EXPECT_EQ(h->laps, 3);
  EXPECT_EQ(h->drop_tick, gate_drop_tick);
  EXPECT_STREQ(h->rider[0].bike, bike_model_name(rider_bike[0]));
  EXPECT_STREQ(h->rider[1].number, bike_plate_text(rider_bike[1]));
  EXPECT_EQ(text.size(), (size_t)h->first_frame + 2 * BIKE_STATE_SIZE) << "frame 0 at set-up";
  delete h;
  // A "namedemo" name moves the finished recording into the demos folder.
  demo_name_set("mine.vldemo");
  race_start(lineup, 0, 1, 0, 3, 2);
  demo_record_close();
  struct stat st;
  EXPECT_EQ(stat((home + "demos/mine.vldemo").c_str(), &st), 0);
  EXPECT_STREQ(demo_name_get(), "");
  // The same name again: the first demo is kept, the new one stays the default demo,
  // and the console says it was not moved.
  off_t first_size = st.st_size;
  demo_name_set("mine.vldemo");
  race_start(lineup, 0, 1, 0, 3, 2);
  world_tick();
  demo_record_close();
  ASSERT_EQ(stat((home + "demos/mine.vldemo").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, first_size);
  EXPECT_EQ(stat((home + "demos/default.vldemo").c_str(), &st), 0);
  EXPECT_STREQ(con_line_back(1), "Can't move the demo to demos/mine.vldemo");
}

// The time trial: lap 1 is an out lap; each lap is recorded as "lastlap", the
// fastest kept as "fastlap" and raced as a ghost in slot 1.
class TimeTrial : public Demo {
 protected:
  static void through(Bike *b, int p) {
    const TimingGate &g = gate_table[race_gate_of(p)];
    float l = sqrtf(g.dir[0] * g.dir[0] + g.dir[2] * g.dir[2]);
    const dReal *w = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]);
    float x = (float)(g.pos[0] + 2 * g.dir[0] / l), z = (float)(g.pos[2] + 2 * g.dir[2] / l);
    // kept at the same height over the ground, at rest, so the world step leaves it there
    float dy = terrain_height(terrain, x, z) - terrain_height(terrain, (float)w[0], (float)w[2]);
    bike_translate(b, (float)(x - w[0]), dy, (float)(z - w[2]));
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodySetLinearVel(b->body[i], 0, 0, 0);
      dBodySetAngularVel(b->body[i], 0, 0, 0);
    }
  }
  // Rides the player through the gates from its next one to the end of the lap,
  // `every` ticks a gate, in world ticks. Returns the lap's ticks.
  void lap(int every, int ghost_gates_at_end = -1) {
    Bike *p = rider_bike[0];
    int F = first_lap_count, N = normal_lap_count;
    int target = bike_gates_passed(p) < F ? F : F + N;
    for (int guard = 0; bike_gates_passed(p) < target; guard++) {
      ASSERT_LT(guard, 1000) << "stuck at gate " << bike_gates_passed(p);
      for (int i = 0; i < every; i++) {
        if (ghost_gates_at_end >= 0 && rider_bike[1] && bike_gates_passed(p) == target - 1 && i == every - 1)
          for (int g = bike_gates_passed(rider_bike[1]); g < ghost_gates_at_end; g++)
            bike_gate_tick_set(rider_bike[1], g, race_tick), rider_bike[1]->gates_passed = g + 1;
        if (i == every - 1) through(p, bike_gates_passed(p));
        int before = bike_gates_passed(p);
        world_tick();
        if (bike_gates_passed(p) < before) return;  // the lap end put it back at the lap line
      }
    }
  }
  std::string dir() { return home + "rabbithill/"; }
};

TEST_F(TimeTrial, LastLapFastLapAndGhost) {
  race_start(nullptr, 0, 0, 0, 1000, 2);
  ASSERT_TRUE(time_trial);
  ASSERT_TRUE(race_has_gates());
  remove((dir() + "fastlap.vldemo").c_str());
  remove((dir() + "lastlap.vldemo").c_str());
  int N = normal_lap_count;
  struct stat st;
  // The gates before the start count as passed, so none is taken again from behind.
  for (int g = 0; g < bike_gates_passed(rider_bike[0]); g++) bike_gate_tick_set(rider_bike[0], g, race_tick);

  // Out lap: nothing to copy yet, no ghost, the first last-lap recording starts.
  lap(10);
  EXPECT_TRUE(demo_recording());
  EXPECT_FALSE(demo_playing());
  EXPECT_EQ(rider_bike[1], nullptr);
  EXPECT_NE(stat((dir() + "fastlap.vldemo").c_str(), &st), 0);
  EXPECT_EQ(bike_gates_passed(rider_bike[0]), first_lap_count) << "the lap line passed again";

  // Lap 2: the first timed lap becomes the fast lap and its ghost.
  lap(20);
  int L1 = last_lap_ticks;
  EXPECT_GT(L1, 0);
  EXPECT_EQ(best_lap_ticks, L1);
  std::string fast1 = test_file_bytes(dir() + "fastlap.vldemo");
  ASSERT_FALSE(fast1.empty());
  EXPECT_EQ(fast1, test_file_bytes(dir() + "lastlap.vldemo"));
  ASSERT_TRUE(demo_playing());
  ASSERT_TRUE(rider_bike[1]);
  EXPECT_EQ(rider_driver[1], DRIVER_STATES);
  EXPECT_EQ(demo_play_rider_count(), 1);
  // The ghost follows the recorded lap.
  for (int i = 0; i < 5; i++) world_tick();
  DemoHeader *h = new DemoHeader;
  Stream s;
  fs_open_memory(&s, fast1.data(), (int32_t)fast1.size());
  ASSERT_TRUE(demo_header_read(&s, h));
  // The lap end opens the ghost; each tick after it reads one frame.
  uint8_t frame[BIKE_STATE_SIZE], now[BIKE_STATE_SIZE];
  memcpy(frame, fast1.data() + h->first_frame + 4 * BIKE_STATE_SIZE, BIKE_STATE_SIZE);
  bike_state_pack(rider_bike[1], now);
  for (int at = 0; at < 9; at += 3) {
    long x = frame[at] | frame[at + 1] << 8 | frame[at + 2] << 16, y = now[at] | now[at + 1] << 8 | now[at + 2] << 16;
    EXPECT_LE(labs(x - y), 1) << "ghost position at frame 4";
  }
  delete h;

  // Lap 3, slower, and the ghost got round first: the fast lap stays.
  lap(30, 1000);
  EXPECT_GT(last_lap_ticks, L1);
  EXPECT_EQ(best_lap_ticks, L1);
  EXPECT_EQ(test_file_bytes(dir() + "fastlap.vldemo"), fast1);

  // Lap 4, faster, ahead of the ghost: replaced.
  lap(12);
  int L3 = last_lap_ticks;
  EXPECT_LT(L3, L1);
  EXPECT_EQ(best_lap_ticks, L3);
  std::string fast3 = test_file_bytes(dir() + "fastlap.vldemo");
  EXPECT_NE(fast3, fast1);
  EXPECT_EQ(fast3, test_file_bytes(dir() + "lastlap.vldemo"));
  EXPECT_NEAR((double)L3, 12.0 * N, 12.0);
  EXPECT_NE(stat((dir() + "fastlap.vldemo.tmp").c_str(), &st), 0);
}

// The pack's demo was recorded without a window, where bikes hold no textures: its
// rider lines must still name each robot's own kit, or every rider replays in the
// default one.
TEST(PackDemo, RiderLinesNameTheRobotsTextures) {
  std::string text = test_file_bytes(std::string(VL_GAME_DIR) + "/demos/default.vldemo");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < 2 + 2 * 40) {
    size_t e = text.find('\n', at);
    if (e == std::string::npos) break;
    lines.push_back(text.substr(at, e - at));
    at = e + 1;
  }
  int riders = 0;
  ASSERT_EQ(sscanf(lines[0].c_str(), "VL05 %d", &riders), 1);
  ASSERT_GT(riders, 0);
  ASSERT_GE((int)lines.size(), 2 + 2 * riders);
  int with_gear = 0;
  for (int r = 0; r < riders; r++) {
    const std::string &line = lines[2 + 2 * r], &number = lines[3 + 2 * r];
    const RobotRiderIdentity *robot = nullptr;
    for (int i = 0; i < ROBOT_RIDER_COUNT && !robot; i++)
      if (number == robot_rider(i)->number) robot = robot_rider(i);
    ASSERT_NE(robot, nullptr) << "rider " << r << " number " << number;
    std::vector<std::string> f;
    size_t from = 0, bar;
    while ((bar = line.find('|', from)) != std::string::npos) f.push_back(line.substr(from, bar - from)), from = bar + 1;
    f.push_back(line.substr(from));
    ASSERT_EQ(f.size(), 5u) << line;
    const char *want[4] = {robot->gear, robot->graphics, robot->wheels, robot->helmet};
    for (int k = 0; k < 4; k++) EXPECT_EQ(f[1 + k], want[k] ? want[k] : "") << "rider " << number << ": " << line;
    with_gear += robot->gear != nullptr;
  }
  EXPECT_GT(with_gear, 0) << "no recorded robot has a kit of its own";
}

}  // namespace
