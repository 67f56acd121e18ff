// Stand-in: engine sound.
#include "sim/sound/engine_sound.h"
// Keeps a dummy record per slot so that engine_sound_slot can return a real address; loading,
// rendering and freeing leave the records untouched.
struct EngineSound {
  int unused;
};
static EngineSound slots[40];
EngineSound *engine_sound_slot(int slot) { return &slots[slot < 0 || slot >= 40 ? 0 : slot]; }
int engine_sound_has_voice(int) { return 0; }
void engine_sound_render(Bike *, EngineSound *, int, float) {}
void engine_sound_free(int) {}
void engine_sound_load(EngineSound *, Bike *, const char *) {}
void engine_sound_tables_free(void) {}
