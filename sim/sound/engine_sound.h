// Engine sound: per rider slot a streaming voice, the description of how the bike's
// engine sounds (".braap" files and SOUNDTABLE grids of recorded cycles) and the
// synthesiser that fires one recorded cycle per engine firing, with the exhaust pipe's
// echo, distance, Doppler shift and pan from the camera.
#ifndef SIM_ENGINE_SOUND_H
#define SIM_ENGINE_SOUND_H

#include <stdint.h>

struct Bike;
struct Stream;
struct WexoSound;

enum {
  ENGINE_SOUND_SLOTS = 40,
  ENGINE_RING = 32768,          // echo ring and voice length, samples
  ENGINE_TAPS = 16,
  ENGINE_LIST = 100,            // bias and scale entries
  ENGINE_RATE = 44100,
  // Bounds on what a SOUNDTABLE may ask for.
  SOUND_TABLE_MAX_CELLS = 4096,
  SOUND_TABLE_MAX_REMAP = 4096,
  SOUND_SAMPLE_MAX = 1 << 21    // samples per raw file (voice positions carry 10 fraction bits)
};

struct SoundCell {
  float *data;                  // -1..1
  int32_t count;                // samples
  int32_t cycles;               // recorded cycles in the sample, at least 1
  int32_t *remap;               // or null
  int32_t remap_count;
  float rpm_key, load_key;
};

// Cached by name for the whole run.
struct SoundTable {
  SoundTable *next;
  const char *name;
  SoundCell *cells;             // rows x cols, row-major
  int32_t rows, cols;
};

struct EngineDesc {
  SoundTable *table;
  float firing_factor;          // firing cycles per crank revolution
  float lowtorque, hightorque;  // ft*lbf mapping to load 0 and 1
  float minrpm;
  int32_t tap_offset[ENGINE_TAPS];  // 32768 minus the delay in samples
  float tap_gain[ENGINE_TAPS];
  float bias[ENGINE_LIST];
  float scale[ENGINE_LIST];
  int32_t bias_count, scale_count;
};

struct EngineVoice {
  const float *data;
  int32_t count;                // samples readable at data (reads beyond give 0)
  float weight;
  uint32_t position;            // sample index * 1024
  int32_t step;                 // samples * 1024 per output sample
};

struct EngineSound {
  WexoSound *voice;             // null without an audio device
  EngineDesc desc;
  float ring[ENGINE_RING];
  float firing_frequency;       // Hz
  float volume_factor;          // demo playback: 1 or 0 per tick
  float previous_rpm;
  int32_t write_position;
  int32_t phase;                // 24-bit fraction
  int32_t cycle;
  EngineVoice voices[4];
};

// The slot's engine sound record (never null; slots outside 0..39 give slot 0).
EngineSound *engine_sound_slot(int slot);
// 1 when the slot's record has a voice.
int engine_sound_has_voice(int slot);
// Sets up a record for a bike (null: the four-stroke defaults): the voice on the open
// audio device, the built-in description of the bike's class, then a ".braap" file
// found from name (or, when name is null, the bike's graphics texture name) or the
// class file. A missing or damaged file keeps the built-in sound; never fails.
void engine_sound_load(EngineSound *record, Bike *bike, const char *name);
// Computes the echo taps from a pipe length and shortening (feet), gain and tap range.
void engine_sound_pipe(EngineDesc *desc, float length, float shortening, float gain, int first,
                       int last);
// Synthesises the frame's samples into the record's voice and sets its rate, volume
// and pan from the camera (world/scene). volume 0..1. Records without a voice only
// keep their state.
void engine_sound_render(Bike *bike, EngineSound *record, int slot, float volume);
// Frees the slot's voice (the record keeps its description).
void engine_sound_free(int slot);
// Frees every cached sound table and sample (shut-down).
void engine_sound_tables_free(void);

// ---- loaders, also used by the fuzz targets ----

// Applies the lines of a ".braap" stream to a description (taps first reset to no
// echo). Sound tables it names are found in the cache or loaded through fs_open.
void engine_sound_read_desc(EngineDesc *desc, Stream *s);
// Reads a SOUNDTABLE stream; null on failure (messages on the console). The result is
// not cached; free it with sound_table_free. Samples are cached by name.
SoundTable *sound_table_read(Stream *s, const char *name);
void sound_table_free(SoundTable *t);
// Where sound tables and samples named by files come from (null restores fs_open
// "rb"); the fuzz targets serve them from memory.
typedef Stream *(*SoundOpenFn)(const char *name);
void engine_sound_set_open(SoundOpenFn fn);
// The synthesiser alone: n samples (at most 8820) at the rpm and load into the ring
// from the write position, which moves on; bytes (if not null) receive the n 8-bit
// samples. engine_sound_render is this plus the voice and the camera.
void engine_sound_synthesise(EngineSound *record, int n, float rpm, float load, uint8_t *bytes);

#endif
