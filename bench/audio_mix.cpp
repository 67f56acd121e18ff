// The sound hot paths: one mixed block of 40 looping engine voices at mixed rates
// (the readback mixer's 690 frames at 88320 Hz, the block queue's 344 at 22050 Hz),
// and the engine synthesiser filling 40 slots with 8820 samples each.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "platform/audio_local.h"
#include "sim/sound/engine_sound.h"

namespace {

void BM_Mix40Voices(benchmark::State &state) {
  int rate = (int)state.range(0), block = (int)state.range(1);
  Mixer m;
  memset(&m, 0, sizeof m);
  wexo_mixer_init(&m);
  std::vector<int32_t> left((size_t)block), right((size_t)block);
  std::vector<uint8_t> out((size_t)block * 2);
  m.left = left.data();
  m.right = right.data();
  m.output = out.data();
  m.stereo = 1;
  m.rate = rate;
  m.block = block;
  m.channel_budget = 16;
  std::vector<uint8_t> s(32768);
  for (int i = 0; i < 32768; i++) s[i] = (uint8_t)(128 + ((i * 37) % 101) - 50);
  std::vector<MixerVoice *> v;
  for (int i = 0; i < 40; i++) {
    v.push_back(wexo_voice_new(&m, 32768, s.data(), 0));
    wexo_voice_set_loop(v.back(), 1);
    wexo_voice_set_rate(v.back(), 30000 + 700 * i);
    wexo_voice_set_volume(v.back(), 4000 + 700 * i);
    wexo_voice_set_pan(v.back(), -30000 + 1500 * i);
    wexo_voice_play(v.back());
  }
  for (auto _ : state) {
    wexo_mix(&m);
    benchmark::DoNotOptimize(out.data());
  }
  for (MixerVoice *x : v) wexo_voice_free(x);
}
BENCHMARK(BM_Mix40Voices)->Args({88320, 690})->Args({22050, 344})->Unit(benchmark::kMicrosecond);

void BM_EngineSynthesis40Slots(benchmark::State &state) {
  // Built-in descriptions (no files): the per-sample cost is the same with any table.
  for (int i = 0; i < 40; i++) engine_sound_load(engine_sound_slot(i), nullptr, nullptr);
  static uint8_t bytes[8820];
  float rpm = 3000;
  for (auto _ : state) {
    for (int i = 0; i < 40; i++) engine_sound_synthesise(engine_sound_slot(i), 8820, rpm + 100 * i, 0.5f, bytes);
    rpm = rpm > 12000 ? 3000 : rpm + 50;
  }
}
BENCHMARK(BM_EngineSynthesis40Slots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
