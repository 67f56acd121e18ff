// SOUNDTABLE files on arbitrary bytes: the text up to the first zero byte is the table,
// the bytes after it are every sample file it names (raw little-endian 16-bit). A table
// that loads must keep its cells inside their counts, and then drives the synthesiser
// over all its rows and columns with the output finite and inside the ring.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "sim/sound/engine_sound.h"

static const uint8_t *samples;
static size_t samples_size;

static Stream *serve(const char *) {
  Stream *s = (Stream *)malloc(sizeof(Stream));
  fs_open_memory(s, samples, (int32_t)samples_size);
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
  size_t text = zero ? (size_t)(zero - data) : size;
  samples = zero ? zero + 1 : data;
  samples_size = zero ? size - text - 1 : 0;
  engine_sound_set_open(serve);
  Stream s;
  fs_open_memory(&s, data, (int32_t)text);
  SoundTable *t = sound_table_read(&s, "fuzz.table");
  if (t) {
    if (t->rows < 1 || t->cols < 1 || t->rows * t->cols > SOUND_TABLE_MAX_CELLS) abort();
    for (int i = 0; i < t->rows * t->cols; i++) {
      const SoundCell &c = t->cells[i];
      if (c.cycles < 1 || c.count < 1 || c.count > SOUND_SAMPLE_MAX || !c.data) abort();
      for (int k = 0; k < c.remap_count; k++)
        if (c.remap[k] < 0 || c.remap[k] >= c.cycles) abort();
    }
    static EngineSound rec;
    engine_sound_load(&rec, nullptr, nullptr);
    rec.desc.table = t;
    for (EngineVoice &v : rec.voices) {
      v.data = t->cells[0].data;
      v.count = t->cells[0].count;
    }
    float lo = t->cells[0].rpm_key, hi = t->cells[(t->rows - 1) * t->cols].rpm_key;
    uint8_t out[8820];
    for (int k = 0; k < 4; k++)
      engine_sound_synthesise(&rec, 1000, lo + (hi - lo) * k / 3.0f + 1000.0f, k / 3.0f, out);
    for (float x : rec.ring)
      if (!(x >= -16 && x <= 16)) abort();
    rec.desc.table = nullptr;
    sound_table_free(t);
  }
  engine_sound_tables_free();
  return 0;
}
