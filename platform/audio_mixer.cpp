// The software mixer: 8-bit unsigned voices mixed into 8-bit unsigned blocks with 32
// gain levels per side, the loudest sides first under a budget, rate stepping with a
// 32-bit fraction and gain changes held until the wave crosses its midpoint. Also the
// off-line readback driver, which hands each mixed block back to the caller.
#include "platform/audio_local.h"

#include <stdlib.h>
#include <string.h>

// Mixes one block at a time from voices that sit, while they play, in lists sorted by gain, one
// set of lists for each side. Play and stop mostly set flags, which wexo_mix takes up at the next
// block: it notes the flags, runs side_mix over the lists, then unlinks voices that have ended and
// clips the sums to 8 bits. There is no lock here, so voice calls must not overlap a wexo_mix on
// the same mixer. The readback driver wraps this and mixes a block on every read.
static int8_t gain_table[31][256];
static int gain_table_built;
static std::atomic<int> blocks_live{0};

// 128 is silence, and its neighbours 127 and 129 give 0 as well. At gain 31 the row runs from -123
// for sample 0 to 122 for 255, which fits int8_t. Gain 0 has no row, hence g - 1.
static void gain_table_build(void) {
  if (gain_table_built) return;
  for (int g = 1; g <= 31; g++)
    for (int s = 0; s < 256; s++) {
      int e = 0;
      if (s > 128) e = (s - 129) * g / 32;
      if (s < 128) e = -((127 - s) * g / 32);
      gain_table[g - 1][s] = (int8_t)e;
    }
  gain_table_built = 1;
}

int wexo_mixer_gain_entry(int gain, int s) {
  gain_table_build();
  if (gain <= 0 || gain > 31 || s < 0 || s > 255) return 0;
  return gain_table[gain - 1][s];
}

int wexo_sample_blocks_live(void) { return blocks_live.load(); }

void wexo_mixer_init(Mixer *m) {
  memset(m->lists, 0, sizeof m->lists);
  m->voices = 0;
}

static SampleBlock *block_new(int length) {
  SampleBlock *b = (SampleBlock *)malloc(sizeof *b);
  if (!b) return nullptr;
  b->samples = (uint8_t *)malloc((size_t)length);
  if (!b->samples) {
    free(b);
    return nullptr;
  }
  b->refs = 1;
  b->length = length;
  blocks_live++;
  return b;
}

static void block_drop(SampleBlock *b) {
  if (!b || --b->refs > 0) return;
  free(b->samples);
  free(b);
  blocks_live--;
}

static void side_link(MixerSide *s, MixerSide **head) {
  s->next = *head;
  if (s->next) s->next->link = &s->next;
  s->link = head;
  *head = s;
}

static void side_unlink(MixerSide *s) {
  // A null link marks a side that is in no list, so a voice that never played, or the right side
  // in mono, passes through unchanged.
  if (!s->link) return;
  *s->link = s->next;
  if (s->next) s->next->link = s->link;
  s->next = nullptr;
  s->link = nullptr;
}

static void voice_unlink(MixerVoice *v) {
  side_unlink(&v->side[0]);
  side_unlink(&v->side[1]);
}

static void voice_link(MixerVoice *v) {
  Mixer *m = v->mixer;
  // The gain picks the list, so it must not change while the side is linked; voice_regain unlinks
  // first.
  side_link(&v->side[0], &m->lists[0][v->side[0].gain]);
  if (m->stereo) side_link(&v->side[1], &m->lists[1][v->side[1].gain]);
}

static void voice_gains(MixerVoice *v) {
  uint32_t vol = (uint32_t)v->volume;
  // The product stays below 2^31 and its top bits give a gain of 0 to 31: full volume gives 15 on
  // both sides at pan 0, and 31 on the left with 0 on the right at pan -32768.
  v->side[0].gain = (uint8_t)(((uint32_t)(32767 - v->pan) * vol) >> 26);
  v->side[1].gain = (uint8_t)((vol * (uint32_t)(v->pan + 32768)) >> 26);
}

MixerVoice *wexo_voice_new(Mixer *m, int count, const uint8_t *samples, int rate) {
  gain_table_build();
  if (!m || count <= 0 || !samples || rate < 0 || m->voices >= WEXO_SOUND_MAX_COUNT) return nullptr;
  // The samples are resampled once to the mixer's rate: 1000 samples at 11025 Hz become 2000 on a
  // 22050 Hz mixer. A rate of 0 keeps them as they are.
  int64_t length = rate ? (int64_t)count * m->rate / rate : count;
  // An empty block would be read past and divided by; a huge one is not a sound.
  if (length <= 0 || length > WEXO_SOUND_MAX_SAMPLES) return nullptr;
  SampleBlock *b = block_new((int)length);
  if (!b) return nullptr;
  MixerVoice *v = (MixerVoice *)calloc(1, sizeof *v);
  if (!v) {
    block_drop(b);
    return nullptr;
  }
  for (int64_t k = 0; k < length; k++) b->samples[k] = samples[k * count / length];
  v->block = b;
  v->mixer = m;
  v->side[0].voice = v->side[1].voice = v;
  v->base_rate = v->rate = (uint32_t)m->rate;
  v->flags = m->stereo ? VOICE_STEREO : 0;
  v->volume = 32767;
  v->pan = m->stereo ? 0 : -32768;
  voice_gains(v);
  m->voices++;
  return v;
}

// The copy shares the sample block and keeps rate, volume, pan and loop, but is in no list and not
// playing. Its last_gain is zeroed because it has not sounded yet and has no old level to fade
// from.
MixerVoice *wexo_voice_clone(MixerVoice *v) {
  if (!v || v->mixer->voices >= WEXO_SOUND_MAX_COUNT) return nullptr;
  MixerVoice *c = (MixerVoice *)malloc(sizeof *c);
  if (!c) return nullptr;
  *c = *v;
  c->flags &= (uint8_t) ~(VOICE_PLAYING | VOICE_RESTART | VOICE_STOP);
  for (int i = 0; i < 2; i++) {
    c->side[i].voice = c;
    c->side[i].next = nullptr;
    c->side[i].link = nullptr;
    c->side[i].last_gain = 0;
  }
  c->block->refs++;
  c->mixer->voices++;
  return c;
}

void wexo_voice_free(MixerVoice *v) {
  if (!v) return;
  voice_unlink(v);
  block_drop(v->block);
  v->mixer->voices--;
  free(v);
}

// A voice already playing is not linked again, since a second link would corrupt the lists.
// Clearing the stop flag keeps alive a voice that was stopped since the last block, and the
// restart flag leaves the rewind to the next one.
int wexo_voice_play(MixerVoice *v) {
  v->flags = (uint8_t)((v->flags | VOICE_RESTART) & ~VOICE_STOP);
  if (!(v->flags & VOICE_PLAYING)) {
    v->flags |= VOICE_PLAYING;
    voice_link(v);
  }
  return 1;
}

int wexo_voice_stop(MixerVoice *v) {
  // The voice stays linked until the next wexo_mix, which fades it and then takes it out of the
  // lists.
  v->flags |= VOICE_STOP;
  return 1;
}

int wexo_voice_set_rate(MixerVoice *v, int hz) {
  // Mixing divides by the rate: keep it positive and finite.
  if (hz < 1) hz = 1;
  if (hz > WEXO_VOICE_MAX_RATE) hz = WEXO_VOICE_MAX_RATE;
  v->rate = (uint32_t)hz;
  return 1;
}

static void voice_regain(MixerVoice *v) {
  int playing = v->flags & VOICE_PLAYING;
  if (playing) voice_unlink(v);
  voice_gains(v);
  if (playing) voice_link(v);
}

int wexo_voice_set_volume(MixerVoice *v, int volume) {
  v->volume = volume < 0 ? 0 : volume > 32767 ? 32767 : volume;
  voice_regain(v);
  return 1;
}

int wexo_voice_set_pan(MixerVoice *v, int pan) {
  if (pan < -32768 || !v->mixer->stereo) pan = -32768;
  if (pan > 32767) pan = 32767;
  v->pan = pan;
  voice_regain(v);
  return 1;
}

int wexo_voice_set_loop(MixerVoice *v, int loop) {
  v->flags = (uint8_t)((v->flags & ~VOICE_LOOP) | (loop & 1));
  return 1;
}

int wexo_voice_position(MixerVoice *v) {
  // Until a block takes up the restart, the stored position still belongs to the old run, so 0 is
  // reported.
  if ((v->flags & VOICE_PLAYING) && !(v->flags & VOICE_RESTART)) return (int)v->side[0].position;
  return 0;
}

int wexo_voice_write(MixerVoice *v, int count, const uint8_t *samples, int position) {
  if (count <= 0 || !samples) return 1;
  int64_t B = v->block->length;
  int64_t start = position;
  if (count > B) {
    samples += count - B;
    start += count - B;
    count = (int)B;
  }
  // Positions wrap both ways: in a block of 100 samples, 130 starts at 30 and -5 starts at 95.
  start %= B;
  if (start < 0) start += B;
  uint8_t *dst = v->block->samples;
  int64_t first = B - start < count ? B - start : count;
  memcpy(dst + start, samples, (size_t)first);
  if (first < count) memcpy(dst, samples + first, (size_t)(count - first));
  return 1;
}

// Steps a side by one output frame; returns 1 when it met the end of the samples
// (the position is then back inside the block, and a one-shot has stop pending).
static inline int side_step(MixerSide *s, MixerVoice *v, uint32_t whole, uint32_t fstep) {
  // The sum wraps at 2^32, and a result smaller than before means a carry into the whole position.
  uint32_t f = s->fraction + fstep;
  uint64_t p = (uint64_t)s->position + whole + (f < s->fraction ? 1u : 0u);
  s->fraction = f;
  uint64_t len = (uint64_t)v->block->length;
  if (p < len) {
    s->position = (uint32_t)p;
    return 0;
  }
  if (v->flags & VOICE_LOOP) {
    s->position = (uint32_t)(p % len);  // the fraction is kept
  } else {
    s->position = 0;
    v->flags |= VOICE_STOP;
  }
  return 1;
}

// Both sides of a voice decide by the flags the block began with: a one-shot that runs
// out on its left side still sounds on its right side in that block.
static void side_mix(MixerSide *s, int32_t *acc, int frames, int audible) {
  MixerVoice *v = s->voice;
  const uint8_t *data = v->block->samples;
  uint32_t base = v->base_rate, rate = v->rate;
  uint32_t whole = rate / base;
  // About 2^32 * (rate % base) / base, kept within 32 bits: base 22050 and rate 33075 give whole =
  // 1 and 11025 * 97391 * 2 = 2147471550, close to one half.
  uint32_t fstep = (rate % base) * ((uint32_t)(2147483648u / base)) * 2u;
  int stopping = v->block_flags & VOICE_STOP;
  int restart = v->block_flags & VOICE_RESTART;
  int g = (audible && !stopping) ? s->gain : 0;
  int l = s->last_gain;
  int k = 0;
  if (l && (g != l || restart)) {
    // Fade: the old gain holds until the wave crosses its midpoint.
    const int8_t *row = gain_table[l - 1];
    // A change of level is least heard where the wave is near silence. If it does not cross within
    // this block, the old gain ends with the block all the same.
    int top = data[s->position] & 0x80;
    while (k < frames) {
      int x = data[s->position];
      if ((x & 0x80) != top) break;
      acc[k++] += row[x];
      if (side_step(s, v, whole, fstep)) {
        if (!(v->flags & VOICE_LOOP)) stopping = 1;
        break;
      }
    }
  }
  s->last_gain = (uint8_t)g;
  // The rewind waits until here because the fade above runs on from the old position.
  if (restart) {
    s->position = 0;
    s->fraction = 0;
  }
  if (stopping) return;
  int left = frames - k;
  if (left <= 0) return;
  if (g == 0) {
    // An unheard side moves on by all its remaining frames in one calculation, so it is in the
    // right place when it becomes audible again.
    uint64_t len = (uint64_t)v->block->length;
    uint64_t p = (uint64_t)s->position + (uint64_t)left * rate / base;
    s->fraction = 0;
    if (p >= len) {
      if (v->flags & VOICE_LOOP) {
        p %= len;
      } else {
        p = 0;
        v->flags |= VOICE_STOP;
      }
    }
    s->position = (uint32_t)p;
    return;
  }
  const int8_t *row = gain_table[g - 1];
  for (; k < frames; k++) {
    acc[k] += row[data[s->position]];
    if (side_step(s, v, whole, fstep) && !(v->flags & VOICE_LOOP)) return;
  }
}

void wexo_mix(Mixer *m) {
  int n = m->block;
  memset(m->left, 0, sizeof(int32_t) * (size_t)n);
  if (m->stereo) memset(m->right, 0, sizeof(int32_t) * (size_t)n);
  // Every playing voice has its left side linked, in mono and stereo alike, so the left lists
  // reach them all.
  for (int g = 0; g < 32; g++)
    for (MixerSide *s = m->lists[0][g]; s; s = s->next) s->voice->block_flags = s->voice->flags;
  // The budget counts sides, not voices: 16 covers eight stereo voices. Sides beyond it are still
  // passed to side_mix, as inaudible, so that they keep time.
  int budget = m->channel_budget;
  for (int g = 31; g >= 0; g--) {
    MixerSide *a = m->lists[0][g];
    MixerSide *b = m->stereo ? m->lists[1][g] : nullptr;
    while (a || b) {
      if (a) {
        int audible = budget > 0 && g > 0;
        if (audible) budget--;
        side_mix(a, m->left, n, audible);
        a = a->next;
      }
      if (b) {
        int audible = budget > 0 && g > 0;
        if (audible) budget--;
        side_mix(b, m->right, n, audible);
        b = b->next;
      }
    }
  }
  for (int g = 0; g < 32; g++) {
    MixerSide *s = m->lists[0][g];
    while (s) {
      // voice_unlink clears next, so it is read beforehand.
      MixerSide *next = s->next;
      MixerVoice *v = s->voice;
      v->flags &= (uint8_t)~VOICE_RESTART;
      // An unheard side drops its fraction, so the right side takes the left one's place after
      // each block to keep the two from drifting apart.
      v->side[1].position = v->side[0].position;
      v->side[1].fraction = v->side[0].fraction;
      if (v->flags & VOICE_STOP) {
        v->flags &= (uint8_t) ~(VOICE_STOP | VOICE_PLAYING);
        voice_unlink(v);
      }
      s = next;
    }
  }
  uint8_t *out = m->output;
  for (int k = 0; k < n; k++) {
    int x = m->left[k];
    x = x < -128 ? -128 : x > 127 ? 127 : x;
    if (m->stereo) {
      int y = m->right[k];
      y = y < -128 ? -128 : y > 127 ? 127 : y;
      out[2 * k] = (uint8_t)(x + 128);
      out[2 * k + 1] = (uint8_t)(y + 128);
    } else {
      out[k] = (uint8_t)(x + 128);
    }
  }
}

// ---- readback driver -----------------------------------------------------------

struct ReadbackDevice {
  Mixer mixer;
  void *memory;
};

static AudioDevice *rb_open(WexoWindow *) { return nullptr; }

static AudioDevice *rb_open_readback(WexoWindow *, int rate, int block) {
  wexo_log("Opening readback audio...\n");
  if (rate < WEXO_AUDIO_MIN_RATE || rate > WEXO_AUDIO_MAX_RATE || block < 1 ||
      block > WEXO_READBACK_MAX_BLOCK) {
    wexo_log("Bad readback format: %d Hz, %d frames\n", rate, block);
    return nullptr;
  }
  ReadbackDevice *d = (ReadbackDevice *)calloc(1, sizeof *d);
  // Ten bytes a frame: two 32-bit accumulators and two output bytes, with the accumulators first
  // so that they stay aligned.
  void *mem = d ? malloc((size_t)block * 10) : nullptr;
  if (!mem) {
    free(d);
    wexo_log("Malloc failed\n");
    return nullptr;
  }
  d->memory = mem;
  Mixer *m = &d->mixer;
  wexo_mixer_init(m);
  m->left = (int32_t *)mem;
  m->right = m->left + block;
  m->output = (uint8_t *)(m->right + block);
  m->stereo = 1;
  m->sixteen_bit = 0;
  m->rate = rate;
  m->block = block;
  m->channel_budget = wexo_option_int("sound-channels", 16);
  wexo_log("Audio opened!\n");
  return (AudioDevice *)d;
}

// Voices point at the mixer inside this record, and wexo_voice_free writes to it, so sounds have
// to be freed before the close.
static void rb_close(AudioDevice *dev) {
  ReadbackDevice *d = (ReadbackDevice *)dev;
  if (!d) return;
  free(d->memory);
  free(d);
}

static int rb_update(AudioDevice *) { return 1; }

// Each read mixes the next block, so playing time advances only with these calls. The buffer
// returned belongs to the device and is overwritten by the next read.
static const uint8_t *rb_read(AudioDevice *dev) {
  ReadbackDevice *d = (ReadbackDevice *)dev;
  if (!d) return nullptr;
  wexo_mix(&d->mixer);
  return d->mixer.output;
}

static WexoSound *rb_sound_new(AudioDevice *dev, int count, const uint8_t *samples, int rate) {
  if (!dev) return nullptr;
  return (WexoSound *)wexo_voice_new(&((ReadbackDevice *)dev)->mixer, count, samples, rate);
}
static WexoSound *rb_clone(WexoSound *s) { return (WexoSound *)wexo_voice_clone((MixerVoice *)s); }
static void rb_free(WexoSound *s) { wexo_voice_free((MixerVoice *)s); }
static int rb_play(WexoSound *s) { return wexo_voice_play((MixerVoice *)s); }
static int rb_stop(WexoSound *s) { return wexo_voice_stop((MixerVoice *)s); }
static int rb_set_rate(WexoSound *s, int hz) { return wexo_voice_set_rate((MixerVoice *)s, hz); }
static int rb_set_volume(WexoSound *s, int v) { return wexo_voice_set_volume((MixerVoice *)s, v); }
static int rb_set_pan(WexoSound *s, int p) { return wexo_voice_set_pan((MixerVoice *)s, p); }
static int rb_set_loop(WexoSound *s, int l) { return wexo_voice_set_loop((MixerVoice *)s, l); }
static int rb_position(WexoSound *s) { return wexo_voice_position((MixerVoice *)s); }
static int rb_write(WexoSound *s, int c, const uint8_t *x, int p) {
  return wexo_voice_write((MixerVoice *)s, c, x, p);
}

const AudioDriver wexo_readback_driver = {
    "readback", rb_open,    rb_open_readback, rb_close,   rb_update,     rb_read,
    rb_sound_new, rb_clone, rb_free,          rb_play,    rb_stop,       rb_set_rate,
    rb_set_volume, rb_set_pan, rb_set_loop,   rb_position, rb_write};
