// The software mixer and the readback driver: hand-computed blocks, the budget, the
// midpoint fade, one-shots, resampling, writes and the overflow and zero-length cases.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "platform/audio_local.h"

namespace {

// A stereo (or mono) mixer record of block frames at a rate, owning its buffers.
struct TestMixer {
  Mixer m;
  std::vector<int32_t> left, right;
  std::vector<uint8_t> out;
  TestMixer(int rate, int block, int stereo = 1, int budget = 16)
      : left((size_t)block), right((size_t)block), out((size_t)block * 2) {
    memset(&m, 0, sizeof m);
    wexo_mixer_init(&m);
    m.left = left.data();
    m.right = stereo ? right.data() : nullptr;
    m.output = out.data();
    m.stereo = stereo;
    m.rate = rate;
    m.block = block;
    m.channel_budget = budget;
  }
  // Left and right bytes of frame k.
  int l(int k) const { return m.stereo ? out[2 * k] : out[k]; }
  int r(int k) const { return out[2 * k + 1]; }
};

TEST(AudioMixer, GainTableSpotValues) {
  EXPECT_EQ(wexo_mixer_gain_entry(31, 255), 122);
  EXPECT_EQ(wexo_mixer_gain_entry(31, 0), -123);
  for (int g = 1; g <= 31; g++)
    for (int s : {127, 128, 129}) EXPECT_EQ(wexo_mixer_gain_entry(g, s), 0) << g << " " << s;
  EXPECT_EQ(wexo_mixer_gain_entry(15, 255), 59);
  EXPECT_EQ(wexo_mixer_gain_entry(15, 0), -59);
  EXPECT_EQ(wexo_mixer_gain_entry(0, 255), 0);
}

TEST(AudioMixer, GainsFromVolumeAndPan) {
  TestMixer t(8000, 8);
  uint8_t s[4] = {128, 128, 128, 128};
  MixerVoice *v = wexo_voice_new(&t.m, 4, s, 0);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->side[0].gain, 15);
  EXPECT_EQ(v->side[1].gain, 15);
  wexo_voice_set_pan(v, -40000);  // below the range: full left
  EXPECT_EQ(v->pan, -32768);
  EXPECT_EQ(v->side[0].gain, 31);
  EXPECT_EQ(v->side[1].gain, 0);
  wexo_voice_set_pan(v, 50000);
  EXPECT_EQ(v->pan, 32767);
  EXPECT_EQ(v->side[0].gain, 0);
  EXPECT_EQ(v->side[1].gain, 31);
  wexo_voice_free(v);

  TestMixer mono(8000, 8, 0);
  v = wexo_voice_new(&mono.m, 4, s, 0);
  wexo_voice_set_pan(v, 30000);  // mono output is always full left
  EXPECT_EQ(v->pan, -32768);
  EXPECT_EQ(v->side[0].gain, 31);
  wexo_voice_free(v);
}

// One voice per case, one 8-frame block at the output rate base, bytes worked out by
// hand from the gain table: gain 15 maps 255 to +59 and 0 to -59; gain 31 maps s to
// (s - 129) * 31 / 32. At 8192 Hz the step fraction is exact; at 8000 Hz
// floor(2^31 / 8000) * 2 falls short of 2^32 / 8000, so carries come one frame late.
struct VoiceCase {
  const char *what;
  std::vector<uint8_t> samples;
  int base, rate, volume, pan, loop;
  int left[8], right[8];
};

TEST(AudioMixer, BlocksForATableOfVoices) {
  const std::vector<uint8_t> ramp = {136, 144, 152, 160, 168, 176, 184, 192};
  std::vector<uint8_t> sixteen;
  for (int i = 0; i < 16; i++) sixteen.push_back((uint8_t)(129 + 8 * i));
  const VoiceCase cases[] = {
      {"square, centred", {255, 255, 255, 255, 0, 0, 0, 0}, 8192, 8192, 32767, 0, 1,
       {187, 187, 187, 187, 69, 69, 69, 69}, {187, 187, 187, 187, 69, 69, 69, 69}},
      {"full left", {200, 200}, 8192, 8192, 32767, -32768, 1,
       {196, 196, 196, 196, 196, 196, 196, 196}, {128, 128, 128, 128, 128, 128, 128, 128}},
      {"full right", {200, 200}, 8192, 8192, 32767, 32767, 1,
       {128, 128, 128, 128, 128, 128, 128, 128}, {196, 196, 196, 196, 196, 196, 196, 196}},
      {"twice the rate skips every other sample", ramp, 8192, 16384, 32767, 0, 1,
       {131, 138, 146, 153, 131, 138, 146, 153}, {131, 138, 146, 153, 131, 138, 146, 153}},
      {"half the rate doubles each sample", ramp, 8192, 4096, 32767, 0, 1,
       {131, 131, 135, 135, 138, 138, 142, 142}, {131, 131, 135, 135, 138, 138, 142, 142}},
      {"half the rate at 8000 Hz: late carries", ramp, 8000, 4000, 32767, 0, 1,
       {131, 131, 131, 135, 135, 138, 138, 142}, {131, 131, 131, 135, 135, 138, 138, 142}},
      {"one and a half: the fraction carries", sixteen, 8192, 12288, 32767, -32768, 1,
       {128, 135, 151, 159, 174, 182, 197, 205}, {128, 128, 128, 128, 128, 128, 128, 128}},
      {"half volume", {255, 255}, 8192, 8192, 16384, 0, 1,
       {155, 155, 155, 155, 155, 155, 155, 155}, {159, 159, 159, 159, 159, 159, 159, 159}},
      {"one-shot of three samples", {255, 255, 255}, 8192, 8192, 32767, 0, 0,
       {187, 187, 187, 128, 128, 128, 128, 128}, {187, 187, 187, 128, 128, 128, 128, 128}},
      {"looping three samples", {255, 0, 128}, 8192, 8192, 32767, -32768, 1,
       {250, 5, 128, 250, 5, 128, 250, 5}, {128, 128, 128, 128, 128, 128, 128, 128}},
      {"volume 0 is never heard", {255, 255}, 8192, 8192, 0, 0, 1,
       {128, 128, 128, 128, 128, 128, 128, 128}, {128, 128, 128, 128, 128, 128, 128, 128}},
  };
  for (const VoiceCase &c : cases) {
    TestMixer t(c.base, 8);
    MixerVoice *v = wexo_voice_new(&t.m, (int)c.samples.size(), c.samples.data(), 0);
    ASSERT_TRUE(v) << c.what;
    wexo_voice_set_rate(v, c.rate);
    wexo_voice_set_volume(v, c.volume);
    wexo_voice_set_pan(v, c.pan);
    wexo_voice_set_loop(v, c.loop);
    wexo_voice_play(v);
    wexo_mix(&t.m);
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(t.l(k), c.left[k]) << c.what << " frame " << k;
      EXPECT_EQ(t.r(k), c.right[k]) << c.what << " frame " << k;
    }
    wexo_voice_free(v);
  }
  EXPECT_EQ(wexo_sample_blocks_live(), 0);
}

TEST(AudioMixer, BudgetHearsTheFirstSidesInListOrder) {
  TestMixer t(8000, 3, 1, 16);
  std::vector<MixerVoice *> v;
  uint8_t quiet[4] = {133, 133, 133, 133};  // +1 per side at gain 15
  uint8_t loud[4] = {255, 255, 255, 255};
  for (int i = 0; i < 20; i++) {
    // The first voice played ends at the list's tail: loud, but over the budget.
    v.push_back(wexo_voice_new(&t.m, 4, i == 0 ? loud : quiet, 0));
    wexo_voice_set_loop(v.back(), 1);
    wexo_voice_play(v.back());
  }
  wexo_mix(&t.m);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(t.l(k), 136);
    EXPECT_EQ(t.r(k), 136);
  }
  // Every voice advanced, heard or not.
  for (MixerVoice *x : v) EXPECT_EQ(wexo_voice_position(x), 3);
  for (MixerVoice *x : v) wexo_voice_free(x);
}

TEST(AudioMixer, SilentVoicesKeepTheirPosition) {
  TestMixer t(8000, 8);
  std::vector<uint8_t> s(100, 255);
  MixerVoice *v = wexo_voice_new(&t.m, 100, s.data(), 0);
  wexo_voice_set_volume(v, 0);
  wexo_voice_play(v);
  wexo_mix(&t.m);
  EXPECT_EQ(v->side[0].gain, 0);
  EXPECT_EQ(wexo_voice_position(v), 8);
  for (int k = 0; k < 8; k++) EXPECT_EQ(t.l(k), 128);
  wexo_voice_set_rate(v, 24000);  // three samples a frame while silent
  wexo_mix(&t.m);
  EXPECT_EQ(wexo_voice_position(v), 32);
  wexo_voice_free(v);
}

TEST(AudioMixer, GainChangeWaitsForTheMidpoint) {
  TestMixer t(8000, 64);
  std::vector<uint8_t> sine(64);
  for (int i = 0; i < 64; i++) sine[i] = (uint8_t)lrint(128 + 100 * sin(2 * M_PI * i / 32));
  MixerVoice *v = wexo_voice_new(&t.m, 64, sine.data(), 0);
  wexo_voice_set_loop(v, 1);
  wexo_voice_set_pan(v, -32768);  // left gain 31
  wexo_voice_play(v);
  wexo_mix(&t.m);                 // 64 frames: back at sample 0
  wexo_voice_set_volume(v, 16384);  // left gain 15
  EXPECT_EQ(v->side[0].gain, 15);
  wexo_mix(&t.m);
  // Samples 0..16 lie at or above 128 (0 and 16 are 128): they keep gain 31; from
  // sample 17, the first below the midpoint, gain 15 applies.
  ASSERT_EQ(sine[16], 128);
  ASSERT_LT(sine[17], 128);
  for (int k = 0; k < 64; k++) {
    int g = k < 17 ? 31 : 15;
    EXPECT_EQ(t.l(k), 128 + wexo_mixer_gain_entry(g, sine[k])) << k;
  }
  wexo_voice_free(v);
}

TEST(AudioMixer, OneShotStopsInTheBlockItEnds) {
  TestMixer t(22050, 344);
  std::vector<uint8_t> s(100, 200);
  MixerVoice *v = wexo_voice_new(&t.m, 100, s.data(), 0);
  wexo_voice_play(v);
  EXPECT_EQ(wexo_voice_position(v), 0);  // restart pending
  wexo_mix(&t.m);
  EXPECT_FALSE(v->flags & VOICE_PLAYING);
  EXPECT_EQ(wexo_voice_position(v), 0);
  EXPECT_NE(t.l(99), 128);
  EXPECT_EQ(t.l(100), 128);
  for (int g = 0; g < 32; g++) EXPECT_EQ(t.m.lists[0][g], nullptr);
  wexo_voice_free(v);
}

TEST(AudioMixer, ResamplesWithoutFiltering) {
  TestMixer t(22050, 8);
  std::vector<uint8_t> s(22050);
  for (int i = 0; i < 22050; i++) s[i] = (uint8_t)(i * 7);
  MixerVoice *v = wexo_voice_new(&t.m, 22050, s.data(), 11025);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->block->length, 44100);
  for (int k = 0; k < 44100; k++) ASSERT_EQ(v->block->samples[k], s[k / 2]) << k;
  wexo_voice_free(v);
}

TEST(AudioMixer, WritesWrapAndKeepOnlyTheLastBlock) {
  TestMixer t(22050, 8);
  std::vector<uint8_t> silence(32768, 128), data(40000);
  for (int i = 0; i < 40000; i++) data[i] = (uint8_t)(i % 251);
  MixerVoice *v = wexo_voice_new(&t.m, 32768, silence.data(), 0);
  wexo_voice_write(v, 40000, data.data(), 0);
  // The last 32768 samples land from (0 + 40000 - 32768) = 7232 on, wrapping.
  for (int k = 0; k < 32768; k++) ASSERT_EQ(v->block->samples[(7232 + k) % 32768], data[7232 + k]) << k;
  // A negative position wraps from the end; nothing is written before the block.
  uint8_t three[3] = {1, 2, 3};
  wexo_voice_write(v, 3, three, -1);
  EXPECT_EQ(v->block->samples[32767], 1);
  EXPECT_EQ(v->block->samples[0], 2);
  EXPECT_EQ(v->block->samples[1], 3);
  EXPECT_EQ(wexo_voice_write(v, 0, three, 5), 1);
  EXPECT_EQ(wexo_voice_write(v, -4, three, 5), 1);
  wexo_voice_free(v);
}

TEST(AudioMixer, AccumulatorClamps) {
  TestMixer t(8000, 2, 1, 16);
  uint8_t hi[2] = {255, 255}, lo[2] = {0, 0};
  MixerVoice *a = wexo_voice_new(&t.m, 2, hi, 0), *b = wexo_voice_clone(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->block, b->block);
  for (MixerVoice *v : {a, b}) {
    wexo_voice_set_pan(v, -32768);
    wexo_voice_set_loop(v, 1);
    wexo_voice_play(v);
  }
  MixerVoice *c = wexo_voice_new(&t.m, 2, lo, 0), *d = wexo_voice_new(&t.m, 2, lo, 0);
  for (MixerVoice *v : {c, d}) {
    wexo_voice_set_pan(v, 32767);
    wexo_voice_set_loop(v, 1);
    wexo_voice_play(v);
  }
  wexo_mix(&t.m);
  EXPECT_EQ(t.l(0), 255);  // 244
  EXPECT_EQ(t.r(0), 0);    // -246
  for (MixerVoice *v : {a, b, c, d}) wexo_voice_free(v);
  EXPECT_EQ(wexo_sample_blocks_live(), 0);
}

TEST(AudioMixer, RefusesEmptyAndOversizedVoicesAndBoundsRates) {
  TestMixer t(88320, 690);
  uint8_t s[4] = {128, 128, 128, 128};
  EXPECT_EQ(wexo_voice_new(&t.m, 0, s, 0), nullptr);
  EXPECT_EQ(wexo_voice_new(&t.m, -3, s, 0), nullptr);
  EXPECT_EQ(wexo_voice_new(&t.m, 1, s, 200000), nullptr);  // 1 * 88320 / 200000 = 0
  EXPECT_EQ(wexo_voice_new(&t.m, 4, s, -1), nullptr);
  // 32767 samples at 22050 for 88320 Hz output: the product overflows 32 bits.
  std::vector<uint8_t> big(32767, 128);
  MixerVoice *v = wexo_voice_new(&t.m, 32767, big.data(), 22050);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->block->length, (int)(32767LL * 88320 / 22050));
  wexo_voice_free(v);
  // The engine voice at the recording rate: a slow rate near the end of the block.
  std::vector<uint8_t> eng(32768, 200);
  v = wexo_voice_new(&t.m, 32768, eng.data(), 0);
  wexo_voice_set_loop(v, 1);
  wexo_voice_set_rate(v, 0);  // raised to 1 Hz instead of dividing by zero
  EXPECT_EQ(v->rate, 1u);
  wexo_voice_set_rate(v, 44100);
  wexo_voice_play(v);
  for (int i = 0; i < 200; i++) {
    wexo_mix(&t.m);
    ASSERT_LT(wexo_voice_position(v), 32768);
  }
  // 200 blocks of 690 frames at 44100 / 88320 of a sample a frame with the truncated
  // fraction 2144494800 / 2^32: 68903 samples, wrapped at 32768.
  EXPECT_EQ(wexo_voice_position(v), 68903 % 32768);
  wexo_voice_set_rate(v, 2000000000);
  EXPECT_EQ(v->rate, (uint32_t)WEXO_VOICE_MAX_RATE);
  wexo_mix(&t.m);
  EXPECT_LT(wexo_voice_position(v), 32768);
  wexo_voice_free(v);
}

TEST(AudioReadback, BlocksThroughTheFrontFunctions) {
  AudioDevice *d = wexo_audio_open_readback(nullptr, 88320, 690);
  ASSERT_TRUE(d);
  EXPECT_EQ(wexo_current_audio(), d);
  EXPECT_EQ(wexo_audio_open_readback(nullptr, 88320, 690), nullptr);  // one at a time
  EXPECT_EQ(wexo_audio_open(nullptr), nullptr);
  const uint8_t *b = wexo_audio_read(d);
  ASSERT_TRUE(b);
  for (int i = 0; i < 1380; i++) ASSERT_EQ(b[i], 128);
  std::vector<uint8_t> s(1000, 255);
  WexoSound *snd = wexo_sound_new(d, 1000, s.data(), 0);
  ASSERT_TRUE(snd);
  wexo_sound_set_pan(snd, 32767);
  wexo_sound_play(snd);
  b = wexo_audio_read(d);
  EXPECT_EQ(b[0], 128);        // left
  EXPECT_EQ(b[1], 128 + 122);  // right, interleaved
  EXPECT_EQ(wexo_sound_position(snd), 690);
  EXPECT_EQ(wexo_audio_update(d), 1);
  wexo_sound_free(snd);
  wexo_audio_close(d);
  EXPECT_EQ(wexo_current_audio(), nullptr);
  EXPECT_EQ(wexo_audio_read(d), nullptr);
  EXPECT_EQ(wexo_audio_open_readback(nullptr, 88320, 0), nullptr);
  EXPECT_EQ(wexo_audio_open_readback(nullptr, 100, 690), nullptr);
  EXPECT_EQ(wexo_sample_blocks_live(), 0);
}

}  // namespace
