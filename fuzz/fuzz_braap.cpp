// Engine description (".braap") lines on arbitrary text, applied over a built-in
// description. Sound tables it names are served from memory (a small valid table, or
// the text itself read as a table); the description then drives the synthesiser,
// whose output must stay finite and inside the ring.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "sim/sound/engine_sound.h"

static const uint8_t *input;
static size_t input_size;

static const char table_text[] = "SOUNDTABLE 2 2 1000 8000 0 1 -1 1 @a.raw 2 -1 2 @b.raw -1 1 @a.raw -1 1 @b.raw\n";
static const uint8_t raw_a[] = {0, 0, 0xFF, 0x7F, 0, 0x80, 0x10, 0x20, 0x30};
static const uint8_t raw_b[] = {1, 2, 3, 4, 5, 6, 7, 8};

// The loader closes what it opens (fs_close frees the record), so records are malloc'd.
static Stream *serve(const char *name) {
  Stream *s = (Stream *)malloc(sizeof(Stream));
  size_t n = strlen(name);
  if (n >= 6 && strcmp(name + n - 6, ".table") == 0) {
    fs_open_memory(s, table_text, (int32_t)strlen(table_text));
  } else if (strcmp(name, "@self") == 0) {
    fs_open_memory(s, input, (int32_t)input_size);
  } else if (strcmp(name, "@a.raw") == 0) {
    fs_open_memory(s, raw_a, (int32_t)sizeof raw_a);
  } else if (strcmp(name, "@b.raw") == 0) {
    fs_open_memory(s, raw_b, (int32_t)sizeof raw_b);
  } else {
    free(s);
    return nullptr;
  }
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  input = data;
  input_size = size;
  engine_sound_set_open(serve);
  static EngineSound rec;
  engine_sound_load(&rec, nullptr, nullptr);
  Stream s;
  fs_open_memory(&s, data, (int32_t)size);
  engine_sound_read_desc(&rec.desc, &s);
  const EngineDesc &d = rec.desc;
  if (d.bias_count < 1 || d.bias_count > ENGINE_LIST || d.scale_count < 1 || d.scale_count > ENGINE_LIST) abort();
  for (int i = 0; i < ENGINE_TAPS; i++)
    if (d.tap_offset[i] < 1 || d.tap_offset[i] > ENGINE_RING || !isfinite(d.tap_gain[i])) abort();
  if (d.table) {
    for (EngineVoice &v : rec.voices) {
      v.data = d.table->cells[0].data;
      v.count = d.table->cells[0].count;
    }
    uint8_t out[8820];
    const float rpm[3] = {500, 7000, 30000};
    for (int k = 0; k < 3; k++) engine_sound_synthesise(&rec, 1500, rpm[k], k * 0.5f, out);
    for (float x : rec.ring)
      if (!(x >= -16 && x <= 16)) abort();
    if (rec.write_position < 0 || rec.write_position >= ENGINE_RING) abort();
  }
  engine_sound_tables_free();
  rec.desc.table = nullptr;
  return 0;
}
