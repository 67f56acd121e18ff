// Stand-in: audio drivers and the software mixer.
#include "platform/wexo.h"
// Behaves like a machine with no audio device: opening, creating and cloning all give null, and
// the calls on a sound ignore their arguments and return 0.
AudioDevice *wexo_audio_open(WexoWindow *) { return nullptr; }
AudioDevice *wexo_audio_open_readback(WexoWindow *, int, int) { return nullptr; }
void wexo_audio_close(AudioDevice *) {}
int wexo_audio_update(AudioDevice *) { return 1; }
const uint8_t *wexo_audio_read(AudioDevice *) { return nullptr; }
WexoSound *wexo_sound_new(AudioDevice *, int, const uint8_t *, int) { return nullptr; }
WexoSound *wexo_sound_clone(WexoSound *) { return nullptr; }
void wexo_sound_free(WexoSound *) {}
int wexo_sound_play(WexoSound *) { return 0; }
int wexo_sound_stop(WexoSound *) { return 0; }
int wexo_sound_set_rate(WexoSound *, int) { return 0; }
int wexo_sound_set_volume(WexoSound *, int) { return 0; }
int wexo_sound_set_pan(WexoSound *, int) { return 0; }
int wexo_sound_set_loop(WexoSound *, int) { return 0; }
// engine_sound_render asks for the position only when its record has a voice; without one it
// derives the position from its own write position.
int wexo_sound_position(WexoSound *) { return 0; }
int wexo_sound_write(WexoSound *, int, const uint8_t *, int) { return 0; }
AudioDevice *wexo_current_audio(void) { return nullptr; }
