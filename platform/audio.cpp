// The sound interface: the front functions forward every call to the current driver
// (per-sound buffers, the block queue with the software mixer, or the off-line
// readback mixer). SDL's audio subsystem is started here for the live drivers.
#include "platform/audio_local.h"
#include "platform/platform_local.h"

#include <SDL.h>

// Keeps the one open device together with its driver and passes calls on to that driver's table.
// The open functions set the pair through make_current, and closing clears it, after which the
// calls return a default without reaching a driver. A sound handle carries no mark of the driver
// that made it, so it must not be used once its device is closed.
static const AudioDriver *current;
static AudioDevice *current_device;
static int sdl_audio_refs;

// A failed start leaves the count at 0, so a later call tries SDL again. Each success needs one
// wexo_sdl_audio_stop, and SDL's audio ends with the last of them.
int wexo_sdl_audio_start(void) {
  if (sdl_audio_refs == 0) {
    wexo_sdl_prepare();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  }
  sdl_audio_refs++;
  return 1;
}

void wexo_sdl_audio_stop(void) {
  if (sdl_audio_refs <= 0) return;
  if (--sdl_audio_refs == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const AudioDriver *wexo_audio_driver(void) { return current; }
AudioDevice *wexo_current_audio(void) { return current_device; }

// A driver that failed to open hands in null; the current pair then stays as it was and the caller
// can go on to its next choice.
static AudioDevice *make_current(const AudioDriver *drv, AudioDevice *d) {
  if (d) {
    current = drv;
    current_device = d;
  }
  return d;
}

AudioDevice *wexo_audio_open_choice(WexoWindow *w, int dsnd, int waveout) {
  if (current) return nullptr;
  if (dsnd && make_current(&wexo_dsnd_driver, wexo_dsnd_driver.open(w))) return current_device;
  if (waveout && make_current(&wexo_waveout_driver, wexo_waveout_driver.open(w))) return current_device;
  return nullptr;
}

AudioDevice *wexo_audio_open(WexoWindow *w) {
  return wexo_audio_open_choice(w, wexo_option_bool("dsnd", 1), wexo_option_bool("waveout", 1));
}

AudioDevice *wexo_audio_open_readback(WexoWindow *w, int rate, int block) {
  // Sounds are forwarded to the current driver, so a second one would be handed the
  // first one's sounds.
  if (current) {
    wexo_log("Audio already open\n");
    return nullptr;
  }
  return make_current(&wexo_readback_driver, wexo_readback_driver.open_readback(w, rate, block));
}

void wexo_audio_close(AudioDevice *d) {
  if (!current || !d || d != current_device) return;
  const AudioDriver *drv = current;
  // The pair is cleared before the driver frees the device, so nothing here still names it; the
  // local copy keeps the driver reachable for the call.
  current = nullptr;
  current_device = nullptr;
  drv->close(d);
}

// With no driver or a null device the answer is 1, unlike the 0 that the sound functions give.
int wexo_audio_update(AudioDevice *d) { return current && d ? current->update(d) : 1; }

const uint8_t *wexo_audio_read(AudioDevice *d) {
  return current && d == current_device ? current->read(d) : nullptr;
}

WexoSound *wexo_sound_new(AudioDevice *d, int count, const uint8_t *samples, int rate) {
  if (!current || !d || d != current_device) return nullptr;
  return current->sound_new(d, count, samples, rate);
}
WexoSound *wexo_sound_clone(WexoSound *s) { return current && s ? current->clone(s) : nullptr; }
void wexo_sound_free(WexoSound *s) {
  if (current && s) current->free_sound(s);
}
int wexo_sound_play(WexoSound *s) { return current && s ? current->play(s) : 0; }
int wexo_sound_stop(WexoSound *s) { return current && s ? current->stop(s) : 0; }
int wexo_sound_set_rate(WexoSound *s, int hz) { return current && s ? current->set_rate(s, hz) : 0; }
int wexo_sound_set_volume(WexoSound *s, int v) { return current && s ? current->set_volume(s, v) : 0; }
int wexo_sound_set_pan(WexoSound *s, int p) { return current && s ? current->set_pan(s, p) : 0; }
int wexo_sound_set_loop(WexoSound *s, int l) { return current && s ? current->set_loop(s, l) : 0; }
int wexo_sound_position(WexoSound *s) { return current && s ? current->position(s) : 0; }
int wexo_sound_write(WexoSound *s, int count, const uint8_t *samples, int position) {
  return current && s ? current->write(s, count, samples, position) : 0;
}
