// A minute of streaming through each live driver on SDL's dummy output (or the output
// SDL_AUDIODRIVER names): 40 looping engine voices written ahead of their play
// positions every 16 ms, as the engine sound does, with rate, volume and pan changes.
// Reports fragments, underruns, time-outs and the queue depth, and fails on an underrun,
// a time-out or a sample block left alive. VL_STREAM_SECONDS sets the length (60).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio_local.h"

static int stream(int dsnd, int seconds) {
  AudioDevice *d = wexo_audio_open_choice(nullptr, dsnd, !dsnd);
  if (!d) {
    fprintf(stderr, "%s: no device\n", dsnd ? "buffers" : "block queue");
    return 1;
  }
  std::vector<uint8_t> silence(32768, 128), chunk(700);
  std::vector<WexoSound *> v;
  for (int i = 0; i < 40; i++) {
    v.push_back(wexo_sound_new(d, 32768, silence.data(), 0));
    wexo_sound_set_loop(v.back(), 1);
    wexo_sound_play(v.back());
  }
  auto t0 = std::chrono::steady_clock::now();
  int frame = 0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(seconds)) {
    for (int i = 0; i < 40; i++) {
      for (size_t k = 0; k < chunk.size(); k++) chunk[k] = (uint8_t)(128 + ((k * (i + 3) + frame) % 61) - 30);
      int p = wexo_sound_position(v[i]);
      wexo_sound_write(v[i], (int)chunk.size(), chunk.data(), p + 4410);
      wexo_sound_set_rate(v[i], 30000 + (frame * 13 + i * 500) % 30000);
      wexo_sound_set_volume(v[i], (frame * 7 + i * 800) % 32768);
      wexo_sound_set_pan(v[i], (frame * 11 + i * 1500) % 65535 - 32767);
    }
    frame++;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  int fail = 0;
  if (dsnd) {
    long long frames = (long long)wexo_dsnd_frames_rendered(d);
    printf("buffers: %d s, %lld frames rendered (%.3f s at 44100 Hz), %d frames of writes\n", seconds, frames,
           frames / 44100.0, frame);
    if (frames < 44100LL * seconds * 9 / 10) fail = 1;
  } else {
    WaveoutStats st;
    wexo_waveout_stats(d, &st);
    printf("block queue: %d s, %lld fragments (%.3f s), %lld underruns, %lld time-outs, at most %d queued\n",
           seconds, (long long)st.fragments, st.fragments / 64.0, (long long)st.underruns, (long long)st.timeouts,
           st.max_queued);
    if (st.underruns || st.timeouts || st.max_queued > 8) fail = 1;
  }
  for (WexoSound *s : v) wexo_sound_free(s);
  if (dsnd && wexo_dsnd_sounds_live(d) != 0) fail = 1;
  wexo_audio_close(d);
  if (wexo_sample_blocks_live() != 0) fail = 1;
  return fail;
}

int main() {
  if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  const char *s = getenv("VL_STREAM_SECONDS");
  int seconds = s ? atoi(s) : 60;
  if (seconds < 1) seconds = 1;
  int fail = stream(0, seconds);
  fail |= stream(1, seconds);
  printf(fail ? "FAIL\n" : "ok\n");
  return fail;
}
