// The block-queue driver: a thread of our own mixes fragments of 1/64 s with the
// software mixer and queues them on the output (SDL's audio queue), never more than
// the mix-ahead at once. Every mix and every sound operation holds the mixer mutex.
#include "platform/audio_local.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

// Plays the software mixer through an output sink, either the caller's or one over SDL. Opening
// allocates a ring of fragment buffers and starts a thread, which waits until the sink has
// finished enough fragments, mixes the next one and writes it out. The sound calls reach the same
// mixer by casting their handles to voices and taking the device lock. One device exists at a
// time, kept in open_device, and closing joins the thread before freeing what it uses.
enum { FRAGMENTS = 64, STOP_BIT = 2, ERROR_BIT = 1 };

struct WaveoutDevice {
  AudioSink *sink;
  // Fragments started so far. The thread raises it before mixing, so it already includes the one
  // in hand.
  int64_t written;
  int32_t mixahead;
  std::atomic<int> flags;
  // FRAGMENTS buffers end to end, used in rotation.
  uint8_t *fragments;
  int32_t fragment_bytes;
  std::atomic<int> running;
  std::mutex lock;
  Mixer mixer;
  // One block of left sums, followed by a block of right sums when the sink is stereo.
  int32_t *accumulators;
  std::thread thread;
  void (*sleep_ms)(int ms);
  WaveoutStats stats;
};

static WaveoutDevice *open_device;

// Integer division drops the remainder: 22050 gives 344 frames, which is 688 bytes in 8-bit
// stereo.
int wexo_waveout_fragment_frames(int rate) { return rate / 64; }

int wexo_waveout_mixahead(int ms) {
  // Milliseconds become whole fragments, kept within 1 to 32: 125 ms gives 8, 10 ms gives 0 and is
  // raised to 1, 1000 ms gives 64 and is cut to 32. The 64-bit product keeps large settings from
  // overflowing.
  int64_t m = (int64_t)ms * 64 / 1000;
  return m < 1 ? 1 : m > 32 ? 32 : (int)m;
}

int wexo_waveout_rate_checked(int rate) {
  // A rate out of range is replaced by 22050, not moved to the nearest limit.
  if (rate < WEXO_AUDIO_MIN_RATE || rate > WEXO_AUDIO_MAX_RATE) {
    wexo_log("unrecognized setting for sound-rate\n");
    return 22050;
  }
  return rate;
}

static void real_sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- SDL sink ----

struct SdlSink {
  // Must stay the first member, because the sink functions cast the AudioSink pointer back to
  // SdlSink.
  AudioSink base;
  SDL_AudioDeviceID device;
};

static int sdl_write(AudioSink *s, const uint8_t *data, int bytes) {
  // SDL copies the bytes into its queue, so the ring buffer may be reused once this returns.
  return SDL_QueueAudio(((SdlSink *)s)->device, data, (Uint32)bytes) == 0;
}
static int64_t sdl_done(AudioSink *s, int64_t written, int fragment_bytes) {
  int64_t queued = SDL_GetQueuedAudioSize(((SdlSink *)s)->device);
  // Rounds up, so a partly played fragment still counts as unfinished: with 10 written and 1000
  // bytes queued at 688 each, 2 are pending and 8 are done.
  return written - (queued + fragment_bytes - 1) / fragment_bytes;
}
static void sdl_reset(AudioSink *s) { SDL_ClearQueuedAudio(((SdlSink *)s)->device); }
static void sdl_close(AudioSink *s) {
  SdlSink *k = (SdlSink *)s;
  SDL_CloseAudioDevice(k->device);
  free(k);
  wexo_sdl_audio_stop();
}

static AudioSink *sdl_sink_open(int rate, int fragment_frames) {
  SDL_AudioSpec want, have;
  memset(&want, 0, sizeof want);
  want.freq = rate;
  want.format = AUDIO_U8;
  want.channels = 2;
  // Finds the largest power of two that fits in a fragment, 256 for 344 frames, but never less
  // than 64.
  int samples = 64;
  while (samples * 2 <= fragment_frames) samples *= 2;
  want.samples = (Uint16)samples;
  // Without a callback SDL runs the device in queue mode, which SDL_QueueAudio requires.
  want.callback = nullptr;
  // SDL converts to whatever the device takes, so the stream stays 8-bit stereo.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!dev) return nullptr;
  SdlSink *k = (SdlSink *)calloc(1, sizeof *k);
  if (!k) {
    SDL_CloseAudioDevice(dev);
    return nullptr;
  }
  k->device = dev;
  k->base.ctx = k;
  k->base.stereo = 1;
  k->base.write = sdl_write;
  k->base.done = sdl_done;
  k->base.reset = sdl_reset;
  k->base.close = sdl_close;
  // SDL opens devices paused; until this call the queue would not drain.
  SDL_PauseAudioDevice(dev, 0);
  return &k->base;
}

// ---- the audio thread ----

static void audio_thread(WaveoutDevice *d) {
  wexo_log("Audio thread begin\n");
  int i = 0;
  const int m = d->mixahead;
  const int fb = d->fragment_bytes;
  while (!(d->flags & STOP_BIT)) {
    int64_t done = d->sink->done(d->sink, d->written, fb);
    // The first m fragments go out without waiting, to fill the queue. After that one must finish
    // first: with m = 8 and 8 written, done has to reach 1.
    if (d->written >= m) {
      int waited = 0;
      while (!(d->flags & STOP_BIT) && (done = d->sink->done(d->sink, d->written, fb)) < d->written - m + 1) {
        d->sleep_ms(15);
        waited += 15;
        // After about a second without enough progress the sink is reset. For SDL that empties the
        // queue, so done catches up with written and the wait ends.
        if (waited >= 1000) {
          d->sink->reset(d->sink);
          wexo_log("Audio thread: Timeout on fragment %d\n", (int)d->written);
          std::lock_guard<std::mutex> g(d->lock);
          d->stats.timeouts++;
          waited = 0;
        }
      }
      if (d->flags & STOP_BIT) break;
    }
    int queued = (int)(d->written - done);
    d->written++;
    uint8_t *frag = d->fragments + (size_t)i * (size_t)fb;
    {
      std::lock_guard<std::mutex> g(d->lock);
      // Nothing left ahead of this fragment means the output ran dry. The first m are exempt,
      // since the queue is still filling then.
      if (d->written > m && queued <= 0) d->stats.underruns++;
      if (queued + 1 > d->stats.max_queued) d->stats.max_queued = queued + 1;
      d->stats.fragments = d->written;
      d->mixer.output = frag;
      wexo_mix(&d->mixer);
    }
    // Written after the lock is released, so sound calls do not wait on the sink.
    if (!d->sink->write(d->sink, frag, fb)) {
      wexo_log("Audio thread: Write error\n");
      d->flags |= ERROR_BIT;
    }
    i = (i + 1) % FRAGMENTS;
  }
  wexo_log("Audio thread end\n");
  d->flags &= ~STOP_BIT;
}

static void device_free(WaveoutDevice *d) {
  if (d->sink) {
    d->sink->reset(d->sink);
    d->sink->close(d->sink);
  }
  free(d->fragments);
  free(d->accumulators);
  delete d;
}

AudioDevice *wexo_waveout_open_with(const WaveoutConfig *c) {
  wexo_log("Opening waveOut audio...\n");
  if (open_device) {
    wexo_log("Audio already open\n");
    return nullptr;
  }
  AudioSink *sink = c->sink;
  int rate = wexo_waveout_rate_checked(c->rate);
  int block = wexo_waveout_fragment_frames(rate);
  if (!sink) {
    if (!wexo_sdl_audio_start()) {
      wexo_log("No audio device\n");
      return nullptr;
    }
    const char *name = SDL_GetCurrentAudioDriver();
    wexo_log("Found a %s\n", name ? name : "sound device");
  }
  int budget = c->channels_budget;
  int mixahead = wexo_waveout_mixahead(c->mixahead_ms);
  wexo_log("Waveout rate: %d\n", rate);
  wexo_log("Waveout channels: %d\n", budget);
  wexo_log("Waveout mixahead: %d\n", mixahead * 1000 / 64);
  if (!sink) {
    sink = sdl_sink_open(rate, block);
    if (!sink) {
      wexo_log("Can't open waveOut\n");
      wexo_sdl_audio_stop();
      return nullptr;
    }
  }
  // The parentheses zero the plain members, so device_free can take a half-built device: its null
  // buffers are harmless to free.
  WaveoutDevice *d = new WaveoutDevice();
  d->sink = sink;
  d->mixahead = mixahead;
  d->sleep_ms = c->sleep_ms ? c->sleep_ms : real_sleep;
  int channels = sink->stereo ? 2 : 1;
  d->fragment_bytes = block * channels;
  d->fragments = (uint8_t *)calloc(FRAGMENTS, (size_t)d->fragment_bytes);
  if (!d->fragments) {
    wexo_log("GlobalAlloc() failed\n");
    device_free(d);
    return nullptr;
  }
  d->accumulators = (int32_t *)malloc(sizeof(int32_t) * (size_t)block * (size_t)channels);
  if (!d->accumulators) {
    wexo_log("malloc() failed\n");
    device_free(d);
    return nullptr;
  }
  Mixer *m = &d->mixer;
  wexo_mixer_init(m);
  m->owner = d;
  m->left = d->accumulators;
  m->right = sink->stereo ? d->accumulators + block : nullptr;
  m->stereo = sink->stereo;
  m->rate = rate;
  m->block = block;
  m->channel_budget = budget;
  m->output = d->fragments;
  d->running = 1;
  // Started only after the mixer and buffers are set up, because the thread uses them at once.
  d->thread = std::thread(audio_thread, d);
  open_device = d;
  wexo_log("Audio opened!\n");
  return (AudioDevice *)d;
}

static AudioDevice *wo_open(WexoWindow *) {
  WaveoutConfig c;
  c.rate = wexo_option_int("sound-rate", 22050);
  c.channels_budget = wexo_option_int("sound-channels", 16);
  c.mixahead_ms = wexo_option_int("sound-mixahead", 125);
  c.sink = nullptr;
  c.sleep_ms = nullptr;
  return wexo_waveout_open_with(&c);
}

static void wo_close(AudioDevice *dev) {
  WaveoutDevice *d = (WaveoutDevice *)dev;
  if (!d || d != open_device) {
    wexo_log("Can't close audio, not open\n");
    return;
  }
  wexo_log("Closing audio\n");
  if (d->running) {
    d->flags |= STOP_BIT;
    // The thread sees the stop bit between fragments or after a 15 ms sleep. It must be gone
    // before device_free releases the sink, buffers and mixer.
    d->thread.join();
    d->running = 0;
  }
  open_device = nullptr;
  device_free(d);
}

void wexo_waveout_stats(AudioDevice *dev, WaveoutStats *out) {
  WaveoutDevice *d = (WaveoutDevice *)dev;
  std::lock_guard<std::mutex> g(d->lock);
  *out = d->stats;
}

static AudioDevice *wo_open_readback(WexoWindow *, int, int) { return nullptr; }
// Nothing to do here, as the thread does the mixing.
static int wo_update(AudioDevice *) { return 1; }
static const uint8_t *wo_read(AudioDevice *) { return nullptr; }

// A sound's own voice carries its mixer, and through it the device's lock.
static std::mutex &voice_lock(WexoSound *s) {
  return ((WaveoutDevice *)((MixerVoice *)s)->mixer->owner)->lock;
}

static WexoSound *wo_sound_new(AudioDevice *dev, int count, const uint8_t *samples, int rate) {
  WaveoutDevice *d = (WaveoutDevice *)dev;
  std::lock_guard<std::mutex> g(d->lock);
  return (WexoSound *)wexo_voice_new(&d->mixer, count, samples, rate);
}
static WexoSound *wo_clone(WexoSound *s) {
  std::lock_guard<std::mutex> g(voice_lock(s));
  return (WexoSound *)wexo_voice_clone((MixerVoice *)s);
}
static void wo_free(WexoSound *s) {
  std::lock_guard<std::mutex> g(voice_lock(s));
  wexo_voice_free((MixerVoice *)s);
}
// Expands to two statements and expects a parameter named s, so it has to be the whole function
// body. The guard lasts until the returned call has finished.
#define WO_LOCKED(call)                         \
  std::lock_guard<std::mutex> g(voice_lock(s)); \
  return call
static int wo_play(WexoSound *s) { WO_LOCKED(wexo_voice_play((MixerVoice *)s)); }
static int wo_stop(WexoSound *s) { WO_LOCKED(wexo_voice_stop((MixerVoice *)s)); }
static int wo_set_rate(WexoSound *s, int hz) { WO_LOCKED(wexo_voice_set_rate((MixerVoice *)s, hz)); }
static int wo_set_volume(WexoSound *s, int v) { WO_LOCKED(wexo_voice_set_volume((MixerVoice *)s, v)); }
static int wo_set_pan(WexoSound *s, int p) { WO_LOCKED(wexo_voice_set_pan((MixerVoice *)s, p)); }
static int wo_set_loop(WexoSound *s, int l) { WO_LOCKED(wexo_voice_set_loop((MixerVoice *)s, l)); }
static int wo_position(WexoSound *s) { WO_LOCKED(wexo_voice_position((MixerVoice *)s)); }
static int wo_write(WexoSound *s, int c, const uint8_t *x, int p) {
  WO_LOCKED(wexo_voice_write((MixerVoice *)s, c, x, p));
}

const AudioDriver wexo_waveout_driver = {
    "waveout",    wo_open,    wo_open_readback, wo_close,   wo_update,     wo_read,
    wo_sound_new, wo_clone,   wo_free,          wo_play,    wo_stop,       wo_set_rate,
    wo_set_volume, wo_set_pan, wo_set_loop,     wo_position, wo_write};
