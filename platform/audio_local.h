// State shared by the audio files of the platform library: the driver table, the
// software mixer, the block-queue driver and the per-sound buffer driver. Nothing
// outside platform/ (and its tests) includes this.
#ifndef PLATFORM_AUDIO_LOCAL_H
#define PLATFORM_AUDIO_LOCAL_H

#include "platform/wexo.h"

#include <atomic>
#include <mutex>
#include <thread>

// Bounds on what callers and options may ask for.
enum {
  WEXO_AUDIO_MIN_RATE = 8000,
  WEXO_AUDIO_MAX_RATE = 192000,
  WEXO_VOICE_MAX_RATE = 2000000,      // a set rate is clamped to 1..this
  WEXO_SOUND_MAX_SAMPLES = 1 << 24,   // per sound, after resampling
  WEXO_SOUND_MAX_COUNT = 1024,        // live sounds per device
  WEXO_READBACK_MAX_BLOCK = 65536     // frames
};

// The 16 operations of a driver, in slot order.
struct AudioDriver {
  const char *name;
  AudioDevice *(*open)(WexoWindow *w);
  AudioDevice *(*open_readback)(WexoWindow *w, int rate, int block);
  void (*close)(AudioDevice *d);
  int (*update)(AudioDevice *d);
  const uint8_t *(*read)(AudioDevice *d);
  WexoSound *(*sound_new)(AudioDevice *d, int count, const uint8_t *samples, int rate);
  WexoSound *(*clone)(WexoSound *s);
  void (*free_sound)(WexoSound *s);
  int (*play)(WexoSound *s);
  int (*stop)(WexoSound *s);
  int (*set_rate)(WexoSound *s, int hz);
  int (*set_volume)(WexoSound *s, int volume);
  int (*set_pan)(WexoSound *s, int pan);
  int (*set_loop)(WexoSound *s, int loop);
  int (*position)(WexoSound *s);
  int (*write)(WexoSound *s, int count, const uint8_t *samples, int position);
};

extern const AudioDriver wexo_readback_driver;
extern const AudioDriver wexo_waveout_driver;
extern const AudioDriver wexo_dsnd_driver;

// ---- software mixer (audio_mixer.cpp) ----

struct SampleBlock {
  int32_t refs;
  int32_t length;
  uint8_t *samples;             // 8-bit unsigned, 128 = silence
};

struct MixerVoice;

// One side (left or right) of a voice in its gain list.
struct MixerSide {
  MixerVoice *voice;
  MixerSide *next;
  MixerSide **link;             // the previous entry's next field, or the list head
  uint32_t position;            // sample index
  uint32_t fraction;
  uint8_t gain, last_gain;
};

enum {
  VOICE_LOOP = 1, VOICE_PLAYING = 2, VOICE_STEREO = 4, VOICE_RESTART = 8, VOICE_STOP = 16
};

struct Mixer {
  uint8_t *output;
  int32_t *left, *right;        // block frames each; right is null in mono
  int32_t channel_budget;
  int32_t stereo;
  int32_t rate;
  int32_t block;
  int32_t sixteen_bit;          // never set: output is 8-bit
  // The gain lists belong to their mixer, so two open mixers never mix each other's voices.
  MixerSide *lists[2][32];
  int32_t voices;               // live voices made on this mixer
  void *owner;                  // the driver's device record
};

struct MixerVoice {
  MixerSide side[2];
  Mixer *mixer;
  uint32_t base_rate;
  uint32_t rate;
  int32_t volume;
  int32_t pan;
  uint8_t flags;
  uint8_t block_flags;          // the flags as the current block began
  SampleBlock *block;
};

// Gain table entry for gain 1..31 and sample s (0 for gain 0).
int wexo_mixer_gain_entry(int gain, int s);
// Empties the gain lists of a mixer record (call once before its first voice).
void wexo_mixer_init(Mixer *m);
MixerVoice *wexo_voice_new(Mixer *m, int count, const uint8_t *samples, int rate);
MixerVoice *wexo_voice_clone(MixerVoice *v);
void wexo_voice_free(MixerVoice *v);
int wexo_voice_play(MixerVoice *v);
int wexo_voice_stop(MixerVoice *v);
int wexo_voice_set_rate(MixerVoice *v, int hz);
int wexo_voice_set_volume(MixerVoice *v, int volume);
int wexo_voice_set_pan(MixerVoice *v, int pan);
int wexo_voice_set_loop(MixerVoice *v, int loop);
int wexo_voice_position(MixerVoice *v);
int wexo_voice_write(MixerVoice *v, int count, const uint8_t *samples, int position);
void wexo_mix(Mixer *m);
// Sample blocks alive in the process (for leak checks).
int wexo_sample_blocks_live(void);

// ---- front (audio.cpp) ----

// The driver choice with the two options given: "dsnd" first, then "waveout".
AudioDevice *wexo_audio_open_choice(WexoWindow *w, int dsnd, int waveout);
// The current driver, or null.
const AudioDriver *wexo_audio_driver(void);
// Starts SDL's audio subsystem (reference counted); 0 when it cannot start.
int wexo_sdl_audio_start(void);
void wexo_sdl_audio_stop(void);

// ---- block-queue driver (audio_waveout.cpp) ----

// Where fragments go: the SDL queue in the game, a fake in tests.
struct AudioSink {
  void *ctx;
  int32_t stereo;
  // Queues one fragment; 1 or 0.
  int (*write)(AudioSink *s, const uint8_t *data, int bytes);
  // Fragments the device has finished, counted from the open (or the last reset).
  int64_t (*done)(AudioSink *s, int64_t written, int fragment_bytes);
  // Drops everything queued.
  void (*reset)(AudioSink *s);
  void (*close)(AudioSink *s);
};

struct WaveoutConfig {
  int32_t rate, channels_budget, mixahead_ms;
  AudioSink *sink;              // null: the SDL device
  void (*sleep_ms)(int ms);     // null: a real sleep
};

struct WaveoutStats {
  int64_t fragments;            // mixed and queued
  int64_t underruns;            // fragments queued after the device had run dry
  int64_t timeouts;
  int32_t max_queued;
};

// Fragment frames and mix-ahead fragments for a rate and a mix-ahead in ms.
int wexo_waveout_fragment_frames(int rate);
int wexo_waveout_mixahead(int ms);
// Rate from the option text value: 8000..192000, else 22050 (with a log line).
int wexo_waveout_rate_checked(int rate);
AudioDevice *wexo_waveout_open_with(const WaveoutConfig *c);
void wexo_waveout_stats(AudioDevice *d, WaveoutStats *out);

// ---- per-sound buffer driver (audio_dsnd.cpp) ----

// Hundredths of a decibel of an amplitude 0..32767.
int wexo_dsnd_decibels(int x);
// The volume and pan settings applied for a volume and a pan.
void wexo_dsnd_settings(int volume, int pan, int *volume_db, int *pan_db);
// Left and right linear gains of a volume and a pan setting.
void wexo_dsnd_gains(int volume_db, int pan_db, float *left, float *right);
// Renders frames of 16-bit stereo from every playing sound under the driver's lock
// (SDL's callback calls it; tests call it with the dummy device).
void wexo_dsnd_render(AudioDevice *d, int16_t *out, int frames);
// Frames the callback has rendered since the open.
int64_t wexo_dsnd_frames_rendered(AudioDevice *d);
int wexo_dsnd_sounds_live(AudioDevice *d);
// Pauses or resumes SDL's callback (tests render by hand while it is paused).
void wexo_dsnd_pause(AudioDevice *d, int paused);

#endif
