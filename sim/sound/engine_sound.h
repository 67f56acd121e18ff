// Engine sound set-up and synthesis.
#ifndef SIM_ENGINE_SOUND_H
#define SIM_ENGINE_SOUND_H

struct Bike;
struct EngineSound;

// The slot's engine sound record (never null).
EngineSound *engine_sound_slot(int slot);
int engine_sound_has_voice(int slot);
void engine_sound_render(Bike *bike, EngineSound *record, int slot, float volume);
void engine_sound_free(int slot);
// Sets the record up for the bike just created (name, when not null, instead of
// the bike's graphics texture name for the engine description search).
void engine_sound_load(EngineSound *record, Bike *bike, const char *name);
void engine_sound_tables_free(void);

#endif
