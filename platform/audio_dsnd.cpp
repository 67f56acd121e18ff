// The per-sound buffer driver: every sound is a buffer of its own with a frequency,
// a volume and a pan in hundredths of a decibel, a play cursor and a loop flag, and it
// may be written while it plays. SDL's callback mixes the playing buffers in floating
// point under the driver's lock; the main thread takes the same lock for every change.
#include "platform/audio_local.h"
#include "platform/platform_local.h"

#include <SDL.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// Plays every sound from its own record in a list kept by the device, and mixes that list whenever
// SDL asks for output. Samples sit in a reference-counted block that clones share, so a write to
// one sound is heard in its clones too. Volume and pan pass through apply, which turns them into
// decibel settings and then into the two linear gains the mixing loop reads. What the callback
// reads is changed under the device lock, while volume, pan, flags and frequency_control are used
// by the calling side alone.
enum {
  OUTPUT_RATE = 44100,
  DEFAULT_FREQUENCY = 22050,
  MIN_FREQUENCY = 100,
  MAX_FREQUENCY = 200000,
  FLAG_LOOP_NEXT = 1
};

struct DsndSound;

struct DsndDevice {
  SDL_AudioDeviceID device;
  int32_t rate;
  std::mutex lock;
  DsndSound *sounds;
  int32_t count;
  int64_t frames;
};

struct DsndSound {
  DsndDevice *device;
  DsndSound *next, *prev;
  SampleBlock *block;
  int32_t volume, pan;
  uint8_t flags;
  int32_t frequency_control;
  // Shared with the callback: only under the device lock.
  int32_t frequency;
  int32_t playing, looping;
  uint64_t cursor;              // 32.32 samples
  float gain_left, gain_right;
};

static std::atomic<int> dsnd_blocks{0};

// ---- decibel arithmetic ----

static int16_t db_table[1025];
static int db_table_built;

// Entry k is the level of amplitude k / 1024 in hundredths of a decibel, cut towards zero: k = 512
// gives -602. Zero has no logarithm, so entry 0 takes the floor of -10000.
static void db_table_build(void) {
  if (db_table_built) return;
  db_table[0] = -10000;
  for (int k = 1; k <= 1024; k++) db_table[k] = (int16_t)(int)(2000.0 * log10((double)k / 1024.0));
  db_table_built = 1;
}

int wexo_dsnd_decibels(int x) {
  db_table_build();
  if (x > 32767) return 0;
  if (x < 0) return -10000;
  // The upper bits pick an entry and the low five blend towards the next: 16400 gives k = 512 and
  // f = 16, so -602 + ((2 * 16) >> 5) = -601.
  int k = x >> 5, f = x & 31;
  int k1 = k + 1 > 1024 ? 1024 : k + 1;
  return db_table[k] + (((db_table[k1] - db_table[k]) * f) >> 5);
}

void wexo_dsnd_settings(int volume, int pan, int *volume_db, int *pan_db) {
  *pan_db = pan < 0 ? wexo_dsnd_decibels(32767 + pan) : -wexo_dsnd_decibels(32767 - pan);
  // The amplitude is halved in the centre and whole at either end: volume 32767 becomes 16383
  // (-603) at pan 0 and 32766 (0) at pan 32767. Silencing the far side is left to pan_db.
  int a = pan < 0 ? -pan : pan;
  *volume_db = wexo_dsnd_decibels((int)(((int64_t)(a / 2 + 16384) * volume) / 32768));
}

// The floor is made exactly silent; the formula would still leave a gain of 0.00001.
static float db_gain(int db) { return db <= -10000 ? 0.0f : (float)pow(10.0, db / 2000.0); }

void wexo_dsnd_gains(int volume_db, int pan_db, float *left, float *right) {
  float v = db_gain(volume_db);
  *left = v * (pan_db > 0 ? db_gain(-pan_db) : 1.0f);
  *right = v * (pan_db < 0 ? db_gain(pan_db) : 1.0f);
}

// ---- mixing ----

void wexo_dsnd_render(AudioDevice *dev, int16_t *out, int frames) {
  DsndDevice *d = (DsndDevice *)dev;
  static float acc[2 * 8192];
  std::lock_guard<std::mutex> g(d->lock);
  while (frames > 0) {
    // acc holds 8192 stereo frames, so longer requests are rendered in pieces.
    int n = frames > 8192 ? 8192 : frames;
    memset(acc, 0, sizeof(float) * 2 * (size_t)n);
    for (DsndSound *s = d->sounds; s; s = s->next) {
      if (!s->playing) continue;
      const uint8_t *x = s->block->samples;
      uint64_t len = (uint64_t)s->block->length;
      // Source samples per output frame in 32.32 fixed point: 22050 Hz into 44100 gives 0.5, held
      // as 0x80000000.
      uint64_t step = ((uint64_t)s->frequency << 32) / (uint64_t)d->rate;
      float gl = s->gain_left / 128.0f, gr = s->gain_right / 128.0f;
      for (int k = 0; k < n; k++) {
        uint64_t i = s->cursor >> 32;
        float f = (float)(uint32_t)s->cursor * (1.0f / 4294967296.0f);
        // The last sample blends into the first in a loop and into itself otherwise, so nothing
        // past the block is read.
        uint64_t j = i + 1 < len ? i + 1 : (s->looping ? 0 : i);
        float v = (float)x[i] + ((float)x[j] - (float)x[i]) * f - 128.0f;
        acc[2 * k] += v * gl;
        acc[2 * k + 1] += v * gr;
        s->cursor += step;
        if ((s->cursor >> 32) >= len) {
          if (s->looping) {
            // On a very short block one step can pass the end more than once, so all whole lengths
            // come off: with 3 samples, 7.25 becomes 1.25.
            s->cursor -= (len << 32) * ((s->cursor >> 32) / len);
          } else {
            s->playing = 0;
            s->cursor = 0;
            break;
          }
        }
      }
    }
    for (int k = 0; k < 2 * n; k++) {
      float v = acc[k] * 32767.0f;
      out[k] = (int16_t)(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : (int)lrintf(v));
    }
    out += 2 * n;
    frames -= n;
    d->frames += n;
  }
}

int64_t wexo_dsnd_frames_rendered(AudioDevice *dev) {
  DsndDevice *d = (DsndDevice *)dev;
  std::lock_guard<std::mutex> g(d->lock);
  return d->frames;
}

int wexo_dsnd_sounds_live(AudioDevice *dev) {
  DsndDevice *d = (DsndDevice *)dev;
  std::lock_guard<std::mutex> g(d->lock);
  return d->count;
}

void wexo_dsnd_pause(AudioDevice *dev, int paused) {
  SDL_PauseAudioDevice(((DsndDevice *)dev)->device, paused ? 1 : 0);
}

static void SDLCALL sdl_callback(void *user, Uint8 *stream, int len) {
  wexo_dsnd_render((AudioDevice *)user, (int16_t *)stream, len / 4);
}

// ---- driver ----

static AudioDevice *ds_open(WexoWindow *) {
  if (!wexo_sdl_audio_start()) return nullptr;
  DsndDevice *d = new DsndDevice();
  d->sounds = nullptr;
  d->count = 0;
  d->frames = 0;
  SDL_AudioSpec want, have;
  memset(&want, 0, sizeof want);
  want.freq = OUTPUT_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = sdl_callback;
  want.userdata = d;
  d->rate = OUTPUT_RATE;
  // With no changes allowed, SDL converts to what the hardware takes, so the rate and format asked
  // for hold and have needs no look.
  d->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!d->device) {
    delete d;
    wexo_sdl_audio_stop();
    return nullptr;
  }
  // SDL opens a device paused, so the callback starts only here, with the record complete.
  SDL_PauseAudioDevice(d->device, 0);
  return (AudioDevice *)d;
}

static void block_drop(SampleBlock *b) {
  // Clones share the block, so only the last sound to go frees it.
  if (--b->refs > 0) return;
  free(b->samples);
  free(b);
  dsnd_blocks--;
}

static void sound_unlink(DsndSound *s) {
  DsndDevice *d = s->device;
  if (s->prev) s->prev->next = s->next;
  else d->sounds = s->next;
  if (s->next) s->next->prev = s->prev;
  d->count--;
}

static void sound_link(DsndSound *s) {
  DsndDevice *d = s->device;
  s->prev = nullptr;
  s->next = d->sounds;
  if (d->sounds) d->sounds->prev = s;
  d->sounds = s;
  d->count++;
}

static void ds_close(AudioDevice *dev) {
  DsndDevice *d = (DsndDevice *)dev;
  if (!d) return;
  // Closing the device ends the callback before anything it reads is freed.
  SDL_CloseAudioDevice(d->device);
  // Sounds still alive end with the device, and their handles are dead from here on.
  while (d->sounds) {
    DsndSound *s = d->sounds;
    sound_unlink(s);
    block_drop(s->block);
    free(s);
  }
  delete d;
  wexo_sdl_audio_stop();
}

static AudioDevice *ds_open_readback(WexoWindow *, int, int) { return nullptr; }
static int ds_update(AudioDevice *) { return 1; }
static const uint8_t *ds_read(AudioDevice *) { return nullptr; }

// A rate of 0 asks for a sound whose frequency can be changed later, starting at 22050; any other
// rate is fixed for good. The record is filled before sound_link puts it in the list, since the
// callback may read it as soon as the lock is released.
static WexoSound *ds_sound_new(AudioDevice *dev, int count, const uint8_t *samples, int rate) {
  DsndDevice *d = (DsndDevice *)dev;
  if (count <= 0 || count > WEXO_SOUND_MAX_SAMPLES || !samples || rate < 0) return nullptr;
  if (rate && (rate < MIN_FREQUENCY || rate > MAX_FREQUENCY)) return nullptr;
  {
    std::lock_guard<std::mutex> g(d->lock);
    if (d->count >= WEXO_SOUND_MAX_COUNT) return nullptr;
  }
  DsndSound *s = (DsndSound *)calloc(1, sizeof *s);
  SampleBlock *b = (SampleBlock *)malloc(sizeof *b);
  uint8_t *x = (uint8_t *)malloc((size_t)count);
  if (!s || !b || !x) {
    free(s);
    free(b);
    free(x);
    return nullptr;
  }
  memcpy(x, samples, (size_t)count);
  b->refs = 1;
  b->length = count;
  b->samples = x;
  dsnd_blocks++;
  s->device = d;
  s->block = b;
  s->volume = 32767;
  s->pan = 0;
  s->frequency_control = rate == 0;
  s->frequency = rate ? rate : DEFAULT_FREQUENCY;
  // Until its volume or pan is set, a new buffer plays at full volume in the centre.
  s->gain_left = s->gain_right = 1.0f;
  std::lock_guard<std::mutex> g(d->lock);
  sound_link(s);
  return (WexoSound *)s;
}

// The clone takes over the frequency and the loop setting, but starts stopped, in the centre and
// at full volume, whatever the original was set to. One lock covers the count test and the link.
static WexoSound *ds_clone(WexoSound *sound) {
  DsndSound *s = (DsndSound *)sound;
  DsndDevice *d = s->device;
  DsndSound *c = (DsndSound *)calloc(1, sizeof *c);
  if (!c) return nullptr;
  std::lock_guard<std::mutex> g(d->lock);
  if (d->count >= WEXO_SOUND_MAX_COUNT) {
    free(c);
    return nullptr;
  }
  c->device = d;
  c->block = s->block;
  c->block->refs++;
  c->volume = 32767;
  c->flags = s->flags;
  c->frequency_control = s->frequency_control;
  c->frequency = s->frequency;
  c->gain_left = c->gain_right = 1.0f;
  sound_link(c);
  return (WexoSound *)c;
}

// Once unlinked under the lock, the sound is out of the callback's reach, so the memory can be
// freed after the lock is released.
static void ds_free(WexoSound *sound) {
  DsndSound *s = (DsndSound *)sound;
  {
    std::lock_guard<std::mutex> g(s->device->lock);
    sound_unlink(s);
  }
  block_drop(s->block);
  free(s);
}

static int ds_play(WexoSound *sound) {
  DsndSound *s = (DsndSound *)sound;
  std::lock_guard<std::mutex> g(s->device->lock);
  s->cursor = 0;
  s->playing = 1;
  // The loop flag is taken over here, so ds_set_loop has no effect on a sound until its next play.
  s->looping = s->flags & FLAG_LOOP_NEXT;
  return 1;
}

static int ds_stop(WexoSound *sound) {
  DsndSound *s = (DsndSound *)sound;
  std::lock_guard<std::mutex> g(s->device->lock);
  s->playing = 0;
  return 1;
}

static int ds_set_rate(WexoSound *sound, int hz) {
  DsndSound *s = (DsndSound *)sound;
  // Only sounds made at the driver's own rate have a frequency control.
  if (!s->frequency_control || hz < MIN_FREQUENCY || hz > MAX_FREQUENCY) return 0;
  std::lock_guard<std::mutex> g(s->device->lock);
  s->frequency = hz;
  return 1;
}

// The logarithms and powers are worked out before the lock is taken, so the callback is held up
// only by the two stores.
static int apply(DsndSound *s) {
  int vdb, pdb;
  wexo_dsnd_settings(s->volume, s->pan, &vdb, &pdb);
  float l, r;
  wexo_dsnd_gains(vdb, pdb, &l, &r);
  std::lock_guard<std::mutex> g(s->device->lock);
  s->gain_left = l;
  s->gain_right = r;
  return 1;
}

static int ds_set_volume(WexoSound *sound, int volume) {
  DsndSound *s = (DsndSound *)sound;
  s->volume = volume < 0 ? 0 : volume > 32767 ? 32767 : volume;
  return apply(s);
}

static int ds_set_pan(WexoSound *sound, int pan) {
  DsndSound *s = (DsndSound *)sound;
  s->pan = pan < -32767 ? -32767 : pan > 32767 ? 32767 : pan;
  return apply(s);
}

static int ds_set_loop(WexoSound *sound, int loop) {
  DsndSound *s = (DsndSound *)sound;
  s->flags = (uint8_t)((s->flags & ~FLAG_LOOP_NEXT) | (loop ? FLAG_LOOP_NEXT : 0));
  return 1;
}

static int ds_position(WexoSound *sound) {
  DsndSound *s = (DsndSound *)sound;
  std::lock_guard<std::mutex> g(s->device->lock);
  return s->playing ? (int)(s->cursor >> 32) : 0;
}

static int ds_write(WexoSound *sound, int count, const uint8_t *samples, int position) {
  DsndSound *s = (DsndSound *)sound;
  if (count <= 0 || !samples) return 1;
  int64_t B = s->block->length;
  int64_t start = position;
  // Only the last B samples of a longer write can survive, so the rest are skipped and the start
  // moves by as many: with B = 100, 250 samples at position 10 keep the last 100, starting at 160,
  // which wraps to 60.
  if (count > B) {
    samples += count - B;
    start += count - B;
    count = (int)B;
  }
  start %= B;
  if (start < 0) start += B;
  std::lock_guard<std::mutex> g(s->device->lock);
  uint8_t *dst = s->block->samples;
  int64_t first = B - start < count ? B - start : count;
  memcpy(dst + start, samples, (size_t)first);
  if (first < count) memcpy(dst, samples + first, (size_t)(count - first));
  return 1;
}

const AudioDriver wexo_dsnd_driver = {
    "dsnd",       ds_open,    ds_open_readback, ds_close,   ds_update,     ds_read,
    ds_sound_new, ds_clone,   ds_free,          ds_play,    ds_stop,       ds_set_rate,
    ds_set_volume, ds_set_pan, ds_set_loop,     ds_position, ds_write};
