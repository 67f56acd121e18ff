// Engine sound set-up and synthesis: pipe taps, ".braap" lines and the file search,
// SOUNDTABLE loading and its faults, and the synthesiser on the readback mixer with a
// bike of the ride harness (block size, firing rate, Doppler, distance and pan).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/util/console.h"
#include "platform/audio_local.h"
#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "sim/sound/engine_sound.h"
#include "world/scene/scene.h"

namespace {

// A temporary folder of small files given by name and content.
struct Files {
  std::string dir;
  Files() {
    char t[] = "/tmp/vl_sound_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Files() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str())) {
    }
  }
  std::string put(const std::string &name, const std::string &text) {
    std::string p = dir + "/" + name;
    FILE *f = fopen(p.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return p;
  }
  // n samples of a little-endian 16-bit ramp, plus an odd byte.
  std::string raw(const std::string &name, int n, int odd = 0) {
    std::string s;
    for (int i = 0; i < n; i++) {
      int16_t v = (int16_t)(i * 1000 - 16000);
      s += (char)(v & 0xFF);
      s += (char)((uint16_t)v >> 8);
    }
    if (odd) s += 'x';
    return put(name, s);
  }
};

std::string last_console_line() { return con_ring[(con_head + CON_LINES - 1) % CON_LINES]; }

EngineDesc fresh_desc() {
  EngineDesc d;
  memset(&d, 0, sizeof d);
  d.bias_count = d.scale_count = 1;
  d.scale[0] = 1;
  return d;
}

void read_desc(EngineDesc *d, const std::string &text) {
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  engine_sound_read_desc(d, &s);
}

TEST(EngineSoundPipe, Taps) {
  EngineDesc d = fresh_desc();
  engine_sound_pipe(&d, 5, 0.918207f, -0.85f, 0, 15);
  EXPECT_EQ(d.tap_offset[0], 32768 - 386);
  EXPECT_EQ(d.tap_offset[15], 32768 - 315);
  for (int i = 0; i < 16; i++) {
    EXPECT_FLOAT_EQ(d.tap_gain[i], -0.85f / 16) << i;
    if (i) {
  EXPECT_GE(d.tap_offset[i], d.tap_offset[i - 1]) << "delays shorten along the pipe";
}
  }
  // One tap only: the others keep their values.
  engine_sound_pipe(&d, 5, 1, -0.5f, 4, 4);
  EXPECT_EQ(d.tap_offset[4], 32768 - 386);
  EXPECT_FLOAT_EQ(d.tap_gain[4], -0.5f);
  EXPECT_FLOAT_EQ(d.tap_gain[3], -0.85f / 16);
  // A last tap below the first becomes the first; taps are clamped to 0..15.
  engine_sound_pipe(&d, 2, 0, 1, 20, 3);
  EXPECT_FLOAT_EQ(d.tap_gain[15], 1.0f);
  // Pipes longer than the ring or negative read the ring's ends, never past them.
  engine_sound_pipe(&d, 1e9f, 0, 1, 0, 0);
  EXPECT_EQ(d.tap_offset[0], 1);
  engine_sound_pipe(&d, -4, 0, 1, 0, 0);
  EXPECT_EQ(d.tap_offset[0], 32768);
}

TEST(EngineSoundDesc, Lines) {
  ride_data_folders(VL_GAME_DIR);
  EngineDesc d = fresh_desc();
  read_desc(&d, "pipe 3\nminrpm 1200 # idle\nlowtorque -4\nhightorque 6\n"
                "  bias 100 -100\nscale\t1.5 2 x 3\n  pipe 9\n#minrpm 5\nminrpmx 7\n");
  // "pipe" must start the line: the indented one is ignored. Only the length given.
  EngineDesc want = fresh_desc();
  engine_sound_pipe(&want, 3, 0.918207f, -0.85f, 0, 15);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(d.tap_offset[i], want.tap_offset[i]);
    EXPECT_FLOAT_EQ(d.tap_gain[i], want.tap_gain[i]);
  }
  EXPECT_FLOAT_EQ(d.minrpm, 1200);  // "minrpmx 7": no number right after the keyword
  EXPECT_FLOAT_EQ(d.lowtorque, -4);
  EXPECT_FLOAT_EQ(d.hightorque, 6);
  ASSERT_EQ(d.bias_count, 2);
  EXPECT_FLOAT_EQ(d.bias[0], 100);
  EXPECT_FLOAT_EQ(d.bias[1], -100);
  ASSERT_EQ(d.scale_count, 2);  // numbers up to the first that fails
  EXPECT_FLOAT_EQ(d.scale[1], 2);

  // Only a soundtable line (that fails here): no echo, bias {0}, scale {1}.
  d = fresh_desc();
  d.bias_count = 0;
  d.scale_count = 0;
  engine_sound_pipe(&d, 5, 0.918207f, -0.85f, 0, 15);
  read_desc(&d, "soundtable @no/such.table\n");
  for (int i = 0; i < 16; i++) EXPECT_EQ(d.tap_gain[i], 0.0f);
  EXPECT_EQ(d.bias_count, 1);
  EXPECT_EQ(d.bias[0], 0.0f);
  EXPECT_EQ(d.scale_count, 1);
  EXPECT_EQ(d.scale[0], 1.0f);
  EXPECT_EQ(last_console_line(), "Error reading '@no/such.table'");
  EXPECT_EQ(d.table, nullptr);  // the table stays as it was

  // A list of more than 100 numbers keeps 100; "biased" is no bias line.
  std::string many = "bias";
  for (int i = 0; i < 130; i++) many += " " + std::to_string(i);
  d = fresh_desc();
  read_desc(&d, many + "\nbiased 5\nscale nan 3\n");
  EXPECT_EQ(d.bias_count, 100);
  EXPECT_EQ(d.bias[99], 99.0f);
  EXPECT_EQ(d.scale_count, 1);  // nothing readable: {1}
  EXPECT_EQ(d.scale[0], 1.0f);
}

TEST(EngineSoundTable, LoadsCellsAndCachesSamples) {
  ride_data_folders(VL_GAME_DIR);
  Files f;
  std::string a = f.raw("a.raw", 40), b = f.raw("b.raw", 30, 1);
  std::string text = "SOUNDTABLE 2 1\n1000 5000\n0.5\n3 7 -2 -1 4 " + a + "\n-1 2.9 " + b + "\n";
  std::string tpath = f.put("t.table", text);
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  SoundTable *t = sound_table_read(&s, "t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows, 2);
  EXPECT_EQ(t->cols, 1);
  EXPECT_EQ(t->cells[0].rpm_key, 1000.0f);
  EXPECT_EQ(t->cells[1].rpm_key, 5000.0f);
  EXPECT_EQ(t->cells[1].load_key, 0.5f);
  ASSERT_EQ(t->cells[0].remap_count, 3);
  EXPECT_EQ(t->cells[0].cycles, 4);
  EXPECT_EQ(t->cells[0].remap[0], 3);
  EXPECT_EQ(t->cells[0].remap[1], 3);  // 7 mod 4
  EXPECT_EQ(t->cells[0].remap[2], 2);  // -2 mod 4, never negative
  EXPECT_EQ(t->cells[1].cycles, 2);    // truncated
  EXPECT_EQ(t->cells[0].count, 40);
  EXPECT_EQ(t->cells[1].count, 30);    // the odd byte is dropped
  EXPECT_FLOAT_EQ(t->cells[0].data[0], -16000 / 32768.0f);
  EXPECT_FLOAT_EQ(t->cells[0].data[39], (39 * 1000 - 16000) / 32768.0f);
  // Samples are cached by name: a second table shares them even after the file is gone.
  unlink(a.c_str());
  Stream s2;
  fs_open_memory(&s2, text.data(), (int32_t)text.size());
  SoundTable *t2 = sound_table_read(&s2, "t");
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->cells[0].data, t->cells[0].data);
  sound_table_free(t);
  sound_table_free(t2);

  // Named by two descriptions, a table is read once.
  std::string braap = "soundtable " + tpath + "\n";
  EngineDesc d1 = fresh_desc(), d2 = fresh_desc();
  read_desc(&d1, braap);
  unlink(tpath.c_str());
  read_desc(&d2, braap);
  ASSERT_TRUE(d1.table);
  EXPECT_EQ(d1.table, d2.table);
}

TEST(EngineSoundTable, DamagedTablesFail) {
  ride_data_folders(VL_GAME_DIR);
  Files f;
  std::string a = f.raw("a.raw", 10), empty = f.put("empty.raw", "x");
  struct Case {
    std::string text, message;
  } cases[] = {
      {"SOUNDTABL 1 1\n0\n0\n-1 1 " + a, ""},
      {"SOUNDTABLE 0 1\n0\n-1 1 " + a, ""},
      {"SOUNDTABLE 1 -2\n0\n0\n-1 1 " + a, ""},
      {"SOUNDTABLE 100000 100000\n", ""},
      {"SOUNDTABLE 1 1\n0\n", ""},
      {"SOUNDTABLE 1 1\n0\n0\n1 x -1 1 " + a, "(0, 0) Bad remap entry"},
      {"SOUNDTABLE 1 1\n0\n0\n-1 1", "(0, 0) Error reading ''"},
      {"SOUNDTABLE 1 1\n0\n0\n-1 0 " + a, "(0, 0) Error reading '" + a + "'"},
      {"SOUNDTABLE 1 1\n0\n0\n-1 -3 " + a, "(0, 0) Error reading '" + a + "'"},
      {"SOUNDTABLE 1 2\n0\n0 1\n-1 1 " + a + " -1 1 " + f.dir + "/none.raw",
       "(0, 1) Error reading '" + f.dir + "/none.raw'"},
      {"SOUNDTABLE 1 1\n0\n0\n-1 1 " + empty, "(0, 0) Error reading '" + empty + "'"},
  };
  for (const Case &c : cases) {
    con_print("-");
    Stream s;
    fs_open_memory(&s, c.text.data(), (int32_t)c.text.size());
    EXPECT_EQ(sound_table_read(&s, "bad"), nullptr) << c.text;
    if (!c.message.empty()) {
  EXPECT_EQ(last_console_line(), c.message) << c.text;
}
  }
}

TEST(EngineSoundLoad, FileSearchAndClassFiles) {
  ride_data_folders(VL_GAME_DIR);
  Files f;
  f.put("crf250.braap", "minrpm 1234\n");
  EngineSound *r = engine_sound_slot(3);
  // crf250-red-2009 -> crf250-red -> crf250, each with ".braap", in the same folder.
  engine_sound_load(r, nullptr, (f.dir + "/crf250-red-2009.png").c_str());
  EXPECT_EQ(r->desc.minrpm, 1234.0f);
  EXPECT_EQ(r->desc.firing_factor, 0.5f);  // no bike: the four-stroke
  EXPECT_EQ(r->voice, nullptr);            // no audio device
  EXPECT_EQ(r->write_position, 11025);
  EXPECT_EQ(r->previous_rpm, 1000.0f);
  f.put("crf250-red.braap", "minrpm 2222\n");
  engine_sound_load(r, nullptr, (f.dir + "/crf250-red-2009.png").c_str());
  EXPECT_EQ(r->desc.minrpm, 2222.0f);
  // No "." in the file part: no attempt; the built-in pipe stays.
  engine_sound_load(r, nullptr, (f.dir + "/crf250").c_str());
  EXPECT_EQ(r->desc.minrpm, 1000.0f);
  EXPECT_EQ(r->desc.tap_offset[0], 32768 - 386);
  EXPECT_STREQ(r->desc.table->name, "default_four_stroke");

  // A bike without a texture name (an incomplete pack) goes to its class file.
  struct ClassCase {
    const char *cls;
    float factor, hightorque, rows;
  } classes[] = {{"250f", 0.5f, 2.5f, 9}, {"125", 1, 3.5f, 9}, {"50", 1, 1.5f, 9}};
  for (const ClassCase &c : classes) {
    Bike *b = (Bike *)calloc(1, sizeof(Bike));
    b->model.model_class = c.cls;
    engine_sound_load(r, b, nullptr);
    EXPECT_EQ(r->desc.firing_factor, c.factor) << c.cls;
    EXPECT_EQ(r->desc.hightorque, c.hightorque) << c.cls;
    ASSERT_TRUE(r->desc.table) << c.cls;
    EXPECT_EQ(r->desc.table->rows, c.rows) << c.cls;
    EXPECT_EQ(std::string(r->desc.table->name), std::string("@sounds/engine_") + c.cls + ".table");
    EXPECT_GT(r->desc.bias_count, 1) << c.cls;
    EXPECT_NE(r->desc.tap_gain[0], 0.0f) << c.cls;
    for (const EngineVoice &v : r->voices) EXPECT_EQ(v.data, r->desc.table->cells[0].data);
    free(b);
  }
  // Another class: the built-in four-stroke without a file.
  Bike *b = (Bike *)calloc(1, sizeof(Bike));
  b->model.model_class = "500";
  engine_sound_load(r, b, nullptr);
  EXPECT_STREQ(r->desc.table->name, "default_four_stroke");
  free(b);
}

// The synthesiser on the readback mixer with a bike standing on the flat field.
struct EngineRender : ::testing::Test {
  AudioDevice *dev = nullptr;
  Bike *bike = nullptr;
  EngineSound *r = nullptr;
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
    bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
    dev = wexo_audio_open_readback(nullptr, 88320, 690);
    ASSERT_TRUE(dev && bike);
    r = engine_sound_slot(0);
    engine_sound_load(r, bike, nullptr);
    camera(1024, 3, 1034);
  }
  void TearDown() override {
    engine_sound_free(0);
    wexo_audio_close(dev);
    ride_end();
  }
  void camera(float x, float y, float z) {
    float eye[3] = {x, y, z}, rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    scene_draw(eye, rot, -1);
  }
  void rpm(float v) { bike->engine_speed = v * 2 * (float)M_PI / 60; }
  MixerVoice *voice() { return (MixerVoice *)r->voice; }
  // Plays n blocks of the readback mixer.
  void play(int n) {
    for (int i = 0; i < n; i++) wexo_audio_read(dev);
  }
};

TEST_F(EngineRender, BlockSizeIsCappedAndTheWriterCatchesUp) {
  ASSERT_TRUE(r->voice);
  EXPECT_EQ(voice()->volume, 0);  // set up silent, looping, playing
  EXPECT_TRUE(voice()->flags & VOICE_LOOP);
  rpm(6000);
  engine_sound_render(bike, r, 0, 1);
  // From 11025 with the player at 0: 26153 samples wanted, 8820 written.
  EXPECT_EQ(r->write_position, 11025 + 8820);
  for (int i = 0; i < 40; i++) {
    play(8);  // 8 ticks at 44100 Hz: about 2756 voice samples
    engine_sound_render(bike, r, 0, 1);
  }
  int p = wexo_sound_position(r->voice);
  int ahead = (r->write_position - p + 32768) % 32768;
  EXPECT_EQ(ahead, 4410);
}

TEST_F(EngineRender, FiresAtTheEngineRateWithFloors) {
  struct Case {
    float rpm, minrpm, factor, want_hz;
  } cases[] = {
      {6000, 1000, 0.5f, 50},       // four-stroke: every second revolution
      {500, 1000, 0.5f, 1000 / 120.0f},  // below minrpm: fires at minrpm
      {200, 100, 0.5f, 5},          // the 5 Hz floor
      {9000, 1000, 1, 150},         // two-stroke
  };
  for (const Case &c : cases) {
    engine_sound_load(r, bike, nullptr);
    r->desc.minrpm = c.minrpm;
    r->desc.firing_factor = c.factor;
    r->desc.bias[0] = 0;
    r->desc.bias_count = 1;
    r->desc.scale[0] = 1;
    r->desc.scale_count = 1;
    rpm(c.rpm);
    r->previous_rpm = c.rpm;
    engine_sound_render(bike, r, 0, 1);
    EXPECT_NEAR(r->firing_frequency, c.want_hz, 1e-3) << c.rpm;
    // 8820 samples at the firing rate: the cycle count is the number of phase wraps.
    int32_t A = (int32_t)lrint(c.want_hz / 44100.0 * 16777216.0);
    int64_t phase = (int64_t)lrint(10.0 / 44100.0 * 16777216.0);  // the first cycle comes at 10 Hz
    int fired = 0;
    int64_t acc = 0;
    for (int k = 0; k < 8820; k++) {
      acc += fired ? A : phase;
      if (acc > 0xFFFFFF) {
        fired++;
        acc -= 0x1000000;
      }
    }
    EXPECT_EQ(r->cycle, fired) << c.rpm;
  }
}

TEST_F(EngineRender, BiasListAlternatesPerFiring) {
  r->desc.bias[0] = 100;
  r->desc.bias[1] = -100;
  r->desc.bias_count = 2;
  r->desc.scale[0] = 1;  // the class file's own spread off
  r->desc.scale_count = 1;
  r->desc.minrpm = 0;
  r->previous_rpm = 6000;
  rpm(6000);
  // Until the writer is 4410 samples ahead it writes 8820 at a time; then one firing
  // at most per tick: follow the firing frequency cycle by cycle.
  for (int i = 0; i < 200; i++) {
    play(1);
    engine_sound_render(bike, r, 0, 1);
  }
  std::vector<float> seen;
  for (int i = 0; i < 6; i++) {
    int before = r->cycle;
    while (r->cycle == before) {
      play(1);
      engine_sound_render(bike, r, 0, 1);
    }
    seen.push_back(r->firing_frequency);
  }
  for (float f : seen)
    EXPECT_TRUE(fabsf(f - 6100 / 120.0f) < 1e-3f || fabsf(f - 5900 / 120.0f) < 1e-3f) << f;
  EXPECT_NE(seen[0], seen[1]);
}

TEST_F(EngineRender, OneCellTableWeightsSumToOne) {
  Files f;
  std::string a = f.raw("one.raw", 64);
  std::string t = f.put("one.table", "SOUNDTABLE 1 1 3000 0.5 -1 1 " + a + "\n");
  EngineDesc &d = r->desc;
  read_desc(&d, "soundtable " + t + "\nbias 0\nscale 1\n");
  ASSERT_EQ(d.table->rows, 1);
  rpm(4000);
  r->previous_rpm = 4000;
  engine_sound_render(bike, r, 0, 1);
  ASSERT_GT(r->cycle, 0);
  float sum = 0;
  for (const EngineVoice &v : r->voices) {
    EXPECT_EQ(v.data, d.table->cells[0].data);
    sum += v.weight;
  }
  EXPECT_FLOAT_EQ(sum, 1.0f);
  // One cycle of 64 samples per firing period at 4000 rpm (33.3 Hz).
  EXPECT_EQ(r->voices[0].step, (int32_t)(4000 * 0.5f / 60 / 44100.0 * 64 * 1024));
}

TEST_F(EngineRender, DistanceDopplerAndPan) {
  const dReal *p = dBodyGetPosition(bike_frame_body(bike));
  struct Case {
    const char *what;
    float dx, dz, vx, vz, listener_vz;
    int rate, pan_sign;
    float volume_at;  // expected 32767 / max(1, 1 + (d - 1) / 48)
  } cases[] = {
      {"right of the camera", -20, 0, 0, 0, 0, 44100, 1, 20},
      {"left of the camera", 40, 0, 0, 0, 0, 44100, -1, 40},
      {"in front, approaching", 0, -30, 0, -200, 0, 0, 0, 30},
      {"within 1/32 ft", 0.01f, 0, 0, 0, 0, 44100, 0, 0},
      {"approaching at 7/8 of the speed of sound", 0, -30, 0, -1100, 0, 5512, 0, 30},
      {"camera following at the bike's speed", 0, -30, 0, -200, -200, 44100, 0, 30},
  };
  for (const Case &c : cases) {
    // The camera sits at the bike plus (dx, 0, dz); its right axis is +x.
    camera((float)p[0] + c.dx, (float)p[1], (float)p[2] + c.dz);
    dBodySetLinearVel(bike_frame_body(bike), c.vx, 0, c.vz);
    listener_velocity[2] = c.listener_vz;
    engine_sound_render(bike, r, 0, 1);
    MixerVoice *v = voice();
    if (c.rate) {
      EXPECT_EQ((int)v->rate, c.rate) << c.what;
    } else {
      // a = 1 - 200 / 1140.63, b = 1: the pitch rises by b / a.
      EXPECT_NEAR((int)v->rate, 44100 / (1 - 200 / 1140.63), 2) << c.what;
    }
    if (c.pan_sign > 0) {
  EXPECT_EQ(v->pan, 32767) << c.what;
}
    if (c.pan_sign < 0) {
  EXPECT_EQ(v->pan, -32767) << c.what;
}
    if (c.pan_sign == 0) {
  EXPECT_EQ(v->pan, 0) << c.what;
}
    float d = c.volume_at;
    int want = (int)(32767 / fmaxf(1, 1 + (d - 1) / 48));
    EXPECT_NEAR(v->volume, want, 1) << c.what;
  }
  dBodySetLinearVel(bike_frame_body(bike), 0, 0, 0);
  listener_velocity[2] = 0;
}

TEST_F(EngineRender, VolumeFactorZeroSilencesButKeepsSynthesising) {
  rpm(6000);
  r->volume_factor = 0;
  engine_sound_render(bike, r, 0, 1);
  EXPECT_EQ(voice()->volume, 0);
  EXPECT_GT(r->cycle, 0);
  // The voice holds the synthesised samples: not all silence.
  int moving = 0;
  for (int k = 11025; k < 11025 + 8820; k++) moving += voice()->block->samples[k] != 127;
  EXPECT_GT(moving, 1000);
  r->volume_factor = 1;
  engine_sound_render(bike, r, 0, 0.5f);
  const dReal *p = dBodyGetPosition(bike_frame_body(bike));
  double d = sqrt(pow(1024 - p[0], 2) + pow(3 - p[1], 2) + pow(1034 - p[2], 2));
  EXPECT_NEAR(voice()->volume, 0.5 * 32767 / (1 + (d - 1) / 48), 1);
}

TEST_F(EngineRender, RunawayRpmStaysBounded) {
  for (float v : {NAN, INFINITY, -5e6f, 1e9f}) {
    bike->engine_speed = v;
    engine_sound_render(bike, r, 0, 1);
    EXPECT_TRUE(isfinite(r->firing_frequency));
    EXPECT_GE(r->firing_frequency, 5.0f);
    EXPECT_LE(r->firing_frequency, 10000.0f);
    for (const EngineVoice &x : r->voices) EXPECT_GE(x.step, 0);
    play(4);
  }
}

}  // namespace
