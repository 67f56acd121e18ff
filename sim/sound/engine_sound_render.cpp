// Engine sound synthesis: at every firing four recorded cycles from the sound-table
// cells around the current rpm and load are started with bilinear weights, the pipe's
// echo taps feed back from the output's own past, and the result is streamed into the
// slot's looping voice a little ahead of its play position.
#include "sim/sound/engine_sound.h"

#include <math.h>
#include <string.h>

#include <ode/ode.h>

#include "platform/wexo.h"
#include "sim/bike/bike.h"
#include "world/scene/scene.h"

enum { AHEAD = 4410, MAX_BLOCK = 8820 };

static const float speed_of_sound = 1140.63f;

static float clampf(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

static int32_t phase_increment(float f) {
  return (int32_t)lrint((double)f / ENGINE_RATE * 16777216.0);
}

// First index whose key is above x (count when none is), as low and high neighbours.
static void neighbours(const SoundTable *t, int rows, float x, int *lo, int *hi) {
  int n = rows ? t->rows : t->cols;
  int i = 0;
  while (i < n && !((rows ? t->cells[i * t->cols].rpm_key : t->cells[i].load_key) > x)) i++;
  *lo = i - 1 < 0 ? 0 : i - 1 > n - 1 ? n - 1 : i - 1;
  *hi = i > n - 1 ? n - 1 : i;
}

static void start_voice(EngineVoice *v, const SoundCell *c, float weight, int next_cycle, float f) {
  int q = next_cycle;
  if (c->remap && c->remap_count > 0) {
    int i = next_cycle % c->remap_count;
    q = c->remap[i < 0 ? i + c->remap_count : i];
  }
  int m = q % c->cycles;
  if (m < 0) m += c->cycles;
  double s = (double)c->count / c->cycles;
  v->data = c->data;
  v->count = c->count;
  v->weight = weight;
  v->position = (uint32_t)((int64_t)(s * m) * 1024);
  double step = f / (double)ENGINE_RATE * s * 1024.0;
  v->step = (int32_t)(step < 2147483647.0 ? step : 2147483647.0);
}

static void fire(EngineSound *r, float rk, float load) {
  EngineDesc *d = &r->desc;
  int c = r->cycle;
  float D = d->scale[c % d->scale_count] * (d->bias[c % d->bias_count] + rk);
  // A runaway or undefined rpm fires at the lowest rpm; very high ones are capped.
  if (!(D >= d->minrpm)) D = d->minrpm;
  if (D > 100000.0f) D = 100000.0f;
  r->cycle = c + 1 < 0 ? 0 : c + 1;
  float f = D * d->firing_factor / 60.0f;
  if (!(f >= 5.0f)) f = 5.0f;
  if (f > 10000.0f) f = 10000.0f;
  r->firing_frequency = f;
  const SoundTable *t = d->table;
  if (!t) return;
  int F, G, I, J;
  neighbours(t, 1, D, &F, &G);
  neighbours(t, 0, load, &I, &J);
  float kf = t->cells[F * t->cols].rpm_key, kg = t->cells[G * t->cols].rpm_key;
  float ki = t->cells[I].load_key, kj = t->cells[J].load_key;
  float u = F == G ? 1.0f : clampf((D - kf) / (kg - kf), 0, 1);
  float w = I == J ? 1.0f : clampf((load - ki) / (kj - ki), 0, 1);
  int next = r->cycle;
  start_voice(&r->voices[0], &t->cells[F * t->cols + I], (1 - u) * (1 - w), next, f);
  start_voice(&r->voices[1], &t->cells[G * t->cols + I], u * (1 - w), next, f);
  start_voice(&r->voices[2], &t->cells[F * t->cols + J], (1 - u) * w, next, f);
  start_voice(&r->voices[3], &t->cells[G * t->cols + J], u * w, next, f);
}

// Four at a time, which the compiler turns into one vector operation.
static void add_scaled(float *__restrict dst, const float *__restrict src, float g, int n) {
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    dst[j] += g * src[j];
    dst[j + 1] += g * src[j + 1];
    dst[j + 2] += g * src[j + 2];
    dst[j + 3] += g * src[j + 3];
  }
  for (; j < n; j++) dst[j] += g * src[j];
}

// Synthesises n samples into the ring from the write position, which moves on. The
// echo of a run of samples shorter than the shortest tap delay reads only samples
// written before the run, so it is summed tap by tap over the run first (the same
// additions in the same order as sample by sample).
static void synthesise(EngineSound *r, int n, float R, float load) {
  enum { RUN = 256, MASK = ENGINE_RING - 1 };
  static float echo[RUN];
  EngineDesc *d = &r->desc;
  float R0 = r->previous_rpm;
  int32_t A = phase_increment(r->firing_frequency);
  int w = r->write_position & MASK;
  int shortest = RUN;
  for (int t = 0; t < ENGINE_TAPS; t++) {
    int delay = (ENGINE_RING - d->tap_offset[t]) & MASK;
    if (d->tap_gain[t] != 0 && delay >= 1 && delay < shortest) shortest = delay;
  }
  // The voices and the phase live in locals between firings: stores through the
  // record would otherwise make the compiler reload them every sample.
  const float *vd[4];
  uint32_t vpos[4], vcount[4], vstep[4];
  float vw[4];
  auto load_voices = [&]() {
    for (int i = 0; i < 4; i++) {
      vd[i] = r->voices[i].data;
      vpos[i] = r->voices[i].position;
      vcount[i] = (uint32_t)r->voices[i].count;
      vstep[i] = (uint32_t)r->voices[i].step;
      vw[i] = r->voices[i].weight;
    }
  };
  auto store_voices = [&]() {
    for (int i = 0; i < 4; i++) r->voices[i].position = vpos[i];
  };
  load_voices();
  int32_t phase = r->phase;
  float *ring = r->ring;
  for (int k = 0; k < n;) {
    int run = n - k < shortest ? n - k : shortest;
    for (int j = 0; j < run; j++) echo[j] = 0;
    for (int t = 0; t < ENGINE_TAPS; t++) {
      float g = d->tap_gain[t];
      if (g == 0) continue;
      int from = (w + d->tap_offset[t]) & MASK;
      int first = ENGINE_RING - from < run ? ENGINE_RING - from : run;
      add_scaled(echo, ring + from, g, first);
      add_scaled(echo + first, ring, g, run - first);
    }
    for (int j = 0; j < run; j++, k++) {
      float voices = 0;
      for (int i = 0; i < 4; i++) {
        uint32_t at = vpos[i] >> 10;
        if (at < vcount[i]) voices += vw[i] * vd[i][at];
        vpos[i] += vstep[i];
      }
      float x = echo[j] + voices;
      ring[w] = isfinite(x) ? clampf(x, -16, 16) : 0.0f;
      phase += A;
      if (phase > 0xFFFFFF) {
        store_voices();
        fire(r, R0 + ((float)k / (float)n) * (R - R0), load);
        load_voices();
        A = phase_increment(r->firing_frequency);
        phase -= 0x1000000;
      }
      w = (w + 1) & MASK;
    }
  }
  store_voices();
  r->phase = phase;
  r->write_position = w;
}

void engine_sound_synthesise(EngineSound *r, int n, float R, float load, uint8_t *bytes) {
  if (n <= 0) return;
  if (n > MAX_BLOCK) n = MAX_BLOCK;
  if (!isfinite(R)) R = r->desc.minrpm;
  load = clampf(load, 0, 1);
  int start = r->write_position;
  synthesise(r, n, R, load);
  r->previous_rpm = R;
  if (!bytes) return;
  for (int k = 0; k < n; k++) {
    float x = r->ring[(start + k) & (ENGINE_RING - 1)];
    long b = lrintf(x * 127.0f + 127.0f);
    bytes[k] = (uint8_t)(b > 255 ? 255 : b < 0 ? 0 : b);
  }
}

void engine_sound_render(Bike *bike, EngineSound *r, int, float volume) {
  if (!bike || !r) return;
  static uint8_t bytes[MAX_BLOCK];
  int pos = r->voice ? wexo_sound_position(r->voice) : (r->write_position + ENGINE_RING - AHEAD) % ENGINE_RING;
  int n = ((pos - r->write_position + ENGINE_RING + AHEAD) % ENGINE_RING + ENGINE_RING) % ENGINE_RING;
  if (n > MAX_BLOCK) n = MAX_BLOCK;
  if (n > 0) {
    EngineDesc *d = &r->desc;
    float span = d->hightorque - d->lowtorque;
    float load = span != 0 ? (bike_engine_torque(bike) - d->lowtorque) / span : 0.0f;
    int start = r->write_position;
    engine_sound_synthesise(r, n, bike_engine_rpm(bike), load, bytes);
    if (r->voice) wexo_sound_write(r->voice, n, bytes, start);
  }
  if (!r->voice) return;
  const dReal *P = dBodyGetPosition(bike_frame_body(bike));
  const dReal *V = dBodyGetLinearVel(bike_frame_body(bike));
  float e[3], dist2 = 0;
  for (int i = 0; i < 3; i++) {
    e[i] = camera_position[i] - (float)P[i];
    dist2 += e[i] * e[i];
  }
  float ratio = 1, pan = 0, dist = sqrtf(dist2);
  if (dist2 >= 1.0f / 1024.0f) {
    float u[3] = {e[0] / dist, e[1] / dist, e[2] / dist};
    float a = 1 - ((float)V[0] * u[0] + (float)V[1] * u[1] + (float)V[2] * u[2]) / speed_of_sound;
    float b = 1 - (listener_velocity[0] * u[0] + listener_velocity[1] * u[1] +
                   listener_velocity[2] * u[2]) / speed_of_sound;
    ratio = 8 * a >= b ? b / a : 0.125f;
    // Columns of the camera rotation are right, up, back.
    pan = -(u[0] * camera_rotation[0] + u[1] * camera_rotation[3] + u[2] * camera_rotation[6]);
  }
  float rate = clampf(44100.0f * ratio, 100, 1000000);
  float gain = volume * r->volume_factor * 32767.0f / fmaxf(1.0f, 1.0f + (dist - 1.0f) / 48.0f);
  gain = clampf(gain, 0, 32767);
  wexo_sound_set_rate(r->voice, isfinite(rate) ? (int)rate : 44100);
  wexo_sound_set_volume(r->voice, isfinite(gain) ? (int)gain : 0);
  wexo_sound_set_pan(r->voice, isfinite(pan) ? (int)(clampf(pan, -1, 1) * 32767.0f) : 0);
}
