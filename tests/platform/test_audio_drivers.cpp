// The live audio drivers: the block-queue driver over a fake sink and over SDL's dummy
// output, the per-sound buffer driver's decibel arithmetic and mixing, and the front's
// driver choice.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_local.h"
#include "platform_test_util.h"

namespace {

void use_dummy_audio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

TEST(AudioWaveout, FragmentsAndMixahead) {
  EXPECT_EQ(wexo_waveout_fragment_frames(22050), 344);
  EXPECT_EQ(wexo_waveout_fragment_frames(44100), 689);
  EXPECT_EQ(wexo_waveout_mixahead(0), 1);
  EXPECT_EQ(wexo_waveout_mixahead(-20), 1);
  EXPECT_EQ(wexo_waveout_mixahead(125), 8);
  EXPECT_EQ(wexo_waveout_mixahead(1000), 32);
  EXPECT_EQ(wexo_waveout_rate_checked(44100), 44100);
  EXPECT_EQ(wexo_waveout_rate_checked(63), 22050);  // a fragment of 0 frames
  EXPECT_EQ(wexo_waveout_rate_checked(0), 22050);
  EXPECT_EQ(wexo_waveout_rate_checked(1000000), 22050);
}

// A sink that finishes fragments only when told to, on a virtual clock.
struct FakeSink {
  AudioSink base;
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> written{0};
  std::atomic<int> resets{0};
  std::atomic<int> auto_complete{0};
};

int fake_write(AudioSink *s, const uint8_t *, int) {
  FakeSink *f = (FakeSink *)s->ctx;
  f->written++;
  if (f->auto_complete) f->done = f->written.load();
  return 1;
}
int64_t fake_done(AudioSink *s, int64_t, int) { return ((FakeSink *)s->ctx)->done; }
void fake_reset(AudioSink *s) {
  FakeSink *f = (FakeSink *)s->ctx;
  f->resets++;
  f->done = f->written.load();
}
void fake_close(AudioSink *) {}

// The virtual clock stops once the watched sink has been reset three times, so a test
// thread that is slow to look sees the clock as it was then.
std::atomic<int64_t> virtual_ms{0};
FakeSink *watched;
void fake_sleep(int ms) {
  if (watched && watched->resets >= 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  virtual_ms += ms;
  std::this_thread::yield();
}

void short_sleep(int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

void fake_sink_init(FakeSink *f) {
  f->base.ctx = f;
  f->base.stereo = 1;
  f->base.write = fake_write;
  f->base.done = fake_done;
  f->base.reset = fake_reset;
  f->base.close = fake_close;
}

TEST(AudioWaveout, StalledDeviceTimesOutAboutOnceASecond) {
  platform_test_log();
  FakeSink sink;
  fake_sink_init(&sink);
  watched = &sink;
  WaveoutConfig c = {22050, 16, 125, &sink.base, fake_sleep};
  AudioDevice *d = wexo_waveout_open_with(&c);
  ASSERT_TRUE(d);
  // The device never finishes a fragment: 8 are queued, then the thread waits.
  while (sink.resets < 3) std::this_thread::yield();
  int64_t ms = virtual_ms.load();
  wexo_audio_close(d);  // not current: the front ignores it
  wexo_waveout_driver.close(d);
  watched = nullptr;
  // Each time-out waits 1005 virtual ms (67 sleeps of 15 ms) and resets the device.
  EXPECT_EQ(ms, 3 * 1005);
  std::string log = platform_test_log();
  EXPECT_GE(count_of(log, "Audio thread: Timeout on fragment"), 3);
  EXPECT_NE(log.find("Audio thread: Timeout on fragment 8\n"), std::string::npos);
  EXPECT_NE(log.find("Waveout mixahead: 125\n"), std::string::npos);
  EXPECT_NE(log.find("Audio thread end\n"), std::string::npos);
}

TEST(AudioWaveout, NeverMoreThanTheMixaheadQueued) {
  platform_test_log();
  FakeSink sink;
  fake_sink_init(&sink);
  WaveoutConfig c = {22050, 16, 47, &sink.base, short_sleep};  // 3 fragments
  AudioDevice *d = wexo_waveout_open_with(&c);
  ASSERT_TRUE(d);
  for (int step = 0; step < 200; step++) {
    while (sink.written - sink.done < 3) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_LE(sink.written - sink.done, 3);
    sink.done++;  // the device finishes one
  }
  WaveoutStats st;
  wexo_waveout_stats(d, &st);
  EXPECT_LE(st.max_queued, 3);
  EXPECT_GE(st.fragments, 200);
  wexo_waveout_driver.close(d);
  // A second close only logs.
  wexo_waveout_driver.close(d);
  EXPECT_NE(platform_test_log().find("Can't close audio, not open\n"), std::string::npos);
}

TEST(AudioWaveout, OneDeviceAtATime) {
  platform_test_log();
  FakeSink sink;
  fake_sink_init(&sink);
  sink.auto_complete = 1;
  WaveoutConfig c = {22050, 16, 125, &sink.base, fake_sleep};
  AudioDevice *d = wexo_waveout_open_with(&c);
  ASSERT_TRUE(d);
  EXPECT_EQ(wexo_waveout_open_with(&c), nullptr);
  EXPECT_NE(platform_test_log().find("Audio already open\n"), std::string::npos);
  wexo_waveout_driver.close(d);
}

// Streams a looping tone through a live driver on SDL's dummy output for a while,
// writing into it like the engine sound does. The full minute runs in bench/.
TEST(AudioWaveout, StreamsOnTheDummyOutputWithoutUnderruns) {
  use_dummy_audio();
  platform_test_log();
  AudioDevice *d = wexo_audio_open_choice(nullptr, 0, 1);
  ASSERT_TRUE(d) << SDL_GetError();
  EXPECT_EQ(wexo_audio_driver(), &wexo_waveout_driver);
  EXPECT_EQ(wexo_audio_open(nullptr), nullptr);  // a second open changes nothing
  std::vector<uint8_t> s(32768, 128);
  WexoSound *v = wexo_sound_new(d, 32768, s.data(), 0);
  ASSERT_TRUE(v);
  wexo_sound_set_loop(v, 1);
  wexo_sound_set_rate(v, 44100);
  wexo_sound_play(v);
  std::vector<uint8_t> chunk(512);
  for (int i = 0; i < 512; i++) chunk[i] = (uint8_t)(i & 32 ? 200 : 56);
  auto t0 = std::chrono::steady_clock::now();
  int positions_seen = 0, last = -1;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2500)) {
    int p = wexo_sound_position(v);
    if (p != last) positions_seen++;
    last = p;
    wexo_sound_write(v, 512, chunk.data(), p + 4410);
    wexo_sound_set_pan(v, (p % 2000) * 30 - 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  WaveoutStats st;
  wexo_waveout_stats(d, &st);
  wexo_sound_free(v);
  wexo_audio_close(d);
  EXPECT_EQ(wexo_current_audio(), nullptr);
  // 64 fragments a second, queued no further ahead than the mix-ahead.
  EXPECT_GE(st.fragments, 2 * 64);
  EXPECT_LE(st.fragments, 3 * 64);
  EXPECT_EQ(st.underruns, 0);
  EXPECT_EQ(st.timeouts, 0);
  EXPECT_LE(st.max_queued, 8);
  EXPECT_GT(positions_seen, 50);
  EXPECT_EQ(wexo_sample_blocks_live(), 0);
  std::string log = platform_test_log();
  EXPECT_NE(log.find("Found a dummy\n"), std::string::npos);
  EXPECT_NE(log.find("Waveout rate: 22050\n"), std::string::npos);
}

TEST(AudioDsnd, DecibelArithmetic) {
  // Table spot values: 2000 log10(k / 1024), truncated.
  const int spots[][2] = {{0, -10000}, {1, -6020}, {511, -603}, {512, -602}, {1023, 0}, {1024, 0}};
  for (auto &s : spots) EXPECT_EQ(wexo_dsnd_decibels(s[0] * 32), s[1]) << s[0];
  EXPECT_EQ(wexo_dsnd_decibels(40000), 0);
  EXPECT_EQ(wexo_dsnd_decibels(-1), -10000);
  int v, p;
  wexo_dsnd_settings(32767, 0, &v, &p);
  EXPECT_EQ(v, -603);
  EXPECT_EQ(p, 0);
  wexo_dsnd_settings(32767, -32767, &v, &p);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(p, -10000);
  wexo_dsnd_settings(32767, 32767, &v, &p);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(p, 10000);
  wexo_dsnd_settings(0, 0, &v, &p);
  EXPECT_EQ(v, -10000);
  float l, r;
  wexo_dsnd_gains(-10000, 0, &l, &r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
  wexo_dsnd_gains(-602, 0, &l, &r);
  EXPECT_NEAR(l, 0.5f, 0.001f);
  EXPECT_NEAR(r, 0.5f, 0.001f);
  wexo_dsnd_gains(0, -10000, &l, &r);  // full left
  EXPECT_EQ(l, 1.0f);
  EXPECT_EQ(r, 0.0f);
  wexo_dsnd_gains(0, 10000, &l, &r);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 1.0f);
}

TEST(AudioDsnd, BuffersPlayLoopAndTakeWritesWhilePlaying) {
  use_dummy_audio();
  AudioDevice *d = wexo_audio_open_choice(nullptr, 1, 1);
  ASSERT_TRUE(d) << SDL_GetError();
  ASSERT_EQ(wexo_audio_driver(), &wexo_dsnd_driver);
  // Stop the device's own callback so the test renders by hand.
  wexo_dsnd_pause(d, 1);
  std::vector<uint8_t> s(100, 192);  // +64 of 128
  WexoSound *fixed = wexo_sound_new(d, 100, s.data(), 22050);
  WexoSound *own = wexo_sound_new(d, 100, s.data(), 0);
  ASSERT_TRUE(fixed && own);
  EXPECT_EQ(wexo_sound_set_rate(fixed, 44100), 0);  // no frequency control
  EXPECT_EQ(wexo_sound_set_rate(own, 44100), 1);
  EXPECT_EQ(wexo_sound_set_rate(own, 50), 0);       // outside the buffer's range
  EXPECT_EQ(wexo_sound_set_rate(own, 500000), 0);
  EXPECT_EQ(wexo_dsnd_sounds_live(d), 2);
  wexo_sound_free(fixed);

  EXPECT_EQ(wexo_sound_position(own), 0);
  wexo_sound_set_loop(own, 1);
  wexo_sound_play(own);
  std::vector<int16_t> out(2 * 150);
  wexo_dsnd_render(d, out.data(), 150);
  // Full volume in the centre until a volume or pan is first set: 64/128 of full scale.
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], 16384);
  EXPECT_EQ(wexo_sound_position(own), 50);  // looped once at the device's rate
  std::vector<uint8_t> low(100, 64);
  wexo_sound_write(own, 100, low.data(), 0);
  wexo_sound_set_volume(own, 32767);
  wexo_sound_set_pan(own, -32767);  // full left at full volume
  wexo_dsnd_render(d, out.data(), 10);
  EXPECT_EQ(out[0], -16384);
  EXPECT_EQ(out[1], 0);
  wexo_sound_set_loop(own, 0);  // applies at the next play
  wexo_dsnd_render(d, out.data(), 100);
  EXPECT_EQ(wexo_sound_position(own), 60);
  wexo_sound_play(own);
  wexo_dsnd_render(d, out.data(), 150);
  EXPECT_EQ(out[2 * 120], 0);
  EXPECT_EQ(wexo_sound_position(own), 0);  // a one-shot stopped
  WexoSound *c = wexo_sound_clone(own);
  ASSERT_TRUE(c);
  wexo_sound_free(own);
  wexo_sound_free(c);
  EXPECT_EQ(wexo_dsnd_sounds_live(d), 0);
  wexo_audio_close(d);
}

TEST(AudioDsnd, StreamsOnTheDummyOutput) {
  use_dummy_audio();
  AudioDevice *d = wexo_audio_open_choice(nullptr, 1, 0);
  ASSERT_TRUE(d);
  std::vector<uint8_t> s(32768, 128);
  WexoSound *v = wexo_sound_new(d, 32768, s.data(), 0);
  wexo_sound_set_loop(v, 1);
  wexo_sound_set_volume(v, 20000);
  wexo_sound_play(v);
  std::vector<uint8_t> chunk(512, 200);
  auto t0 = std::chrono::steady_clock::now();
  int wraps = 0, last = 0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2000)) {
    int p = wexo_sound_position(v);
    if (p < last) wraps++;
    last = p;
    wexo_sound_write(v, 512, chunk.data(), p + 4410);
    wexo_sound_set_rate(v, 30000 + p % 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  int64_t frames = wexo_dsnd_frames_rendered(d);
  wexo_sound_free(v);
  EXPECT_EQ(wexo_dsnd_sounds_live(d), 0);
  wexo_audio_close(d);
  // SDL's dummy output pulls at its own rate: about two seconds at 44100 Hz.
  EXPECT_GT(frames, 44100 * 3 / 2);
  EXPECT_LT(frames, 44100 * 3);
  EXPECT_GE(wraps, 1);
}

TEST(AudioFront, DriverChoice) {
  use_dummy_audio();
  EXPECT_EQ(wexo_audio_open_choice(nullptr, 0, 0), nullptr);
  EXPECT_EQ(wexo_current_audio(), nullptr);
  EXPECT_EQ(wexo_sound_new(nullptr, 4, nullptr, 0), nullptr);
  EXPECT_EQ(wexo_sound_play(nullptr), 0);
  // Without SDL audio the buffer driver fails and the block queue is tried next.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_EQ(wexo_audio_open_choice(nullptr, 1, 1), nullptr);
  use_dummy_audio();
  AudioDevice *d = wexo_audio_open_choice(nullptr, 1, 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(wexo_audio_driver(), &wexo_dsnd_driver);
  EXPECT_EQ(wexo_audio_open_choice(nullptr, 1, 1), nullptr);
  EXPECT_EQ(wexo_audio_open_readback(nullptr, 88320, 690), nullptr);
  EXPECT_EQ(wexo_audio_read(d), nullptr);
  wexo_audio_close(d);
  d = wexo_audio_open_choice(nullptr, 0, 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(wexo_audio_driver(), &wexo_waveout_driver);
  wexo_audio_close(d);
}

}  // namespace
