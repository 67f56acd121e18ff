// Engine sound set-up: the built-in cycles and descriptions, the ".braap" search and
// its lines, the SOUNDTABLE loader with its raw 16-bit samples and the pipe echo taps.
#include "sim/sound/engine_sound.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "sim/bike/bike.h"

static EngineSound slots[ENGINE_SOUND_SLOTS];
// Tables read from files, owned by this list until engine_sound_tables_free. The built-in tables
// are static and never join it, since sound_table_free would call free on them.
static SoundTable *table_cache;
// When set, it replaces fs_open for sound tables and samples only; the ".braap" descriptions still
// go through fs_open. Null restores the default.
static SoundOpenFn data_open;

// One decoded sample file. Table cells borrow the data pointer, so an entry has to outlive the
// tables that name it.
struct SampleEntry {
  SampleEntry *next;
  const char *name;
  float *data;
  int32_t count;
};
static SampleEntry *sample_cache;

// Built-in sounds.
static int builtins_made;
static float four_stroke_cycle[2][1024], two_stroke_cycle[2][1024];
static SoundCell four_stroke_cells[2], two_stroke_cells[2];
static SoundTable four_stroke_table, two_stroke_table;
static EngineDesc desc_four_stroke, desc_125, desc_50;

// Never returns null: a slot number out of range lands on slot 0, so callers need no check.
EngineSound *engine_sound_slot(int slot) {
  return &slots[slot < 0 || slot >= ENGINE_SOUND_SLOTS ? 0 : slot];
}

int engine_sound_has_voice(int slot) { return engine_sound_slot(slot)->voice != nullptr; }

void engine_sound_set_open(SoundOpenFn fn) { data_open = fn; }


// Fills echo taps first to last and leaves the others as they were, so several calls can build one
// pipe from separate ranges. The delays run from the full length L down to L - m, and the gain G
// is shared equally among the taps.
void engine_sound_pipe(EngineDesc *d, float L, float S, float G, int first, int last) {
  first = first < 0 ? 0 : first > 15 ? 15 : first;
  last = last < first ? first : last > 15 ? 15 : last;
  const double c = 1140.63;
  int n = last - first + 1, r = last - first;
  // The last tap has k = r, so its bracket is L - m * (r + 1) / n = L - m. Taking the smaller of L
  // and S keeps that from going below zero when S exceeds L.
  double m = L < S ? L : S;
  for (int i = first; i <= last; i++) {
    int k = i - first;
    double delay;
    if (first < last)
      delay = 2.0 * 44100.0 * (L - m * (k + (double)k * k / ((double)r * r)) / n) / c;
    else
      delay = 2.0 * 44100.0 * L / c;
    // The ring holds 32768 samples: a delay outside it (or no number at all) reads now.
    if (!(delay >= 0)) delay = 0;
    if (delay > ENGINE_RING - 1) delay = ENGINE_RING - 1;
    // Stored as ring size minus delay, which equals stepping back by the delay once wrapped to the
    // ring. With L = 5, S = 0.918207 and taps 0 to 15, tap 0 has a delay of 386 samples and offset
    // 32382, tap 15 has 315 and 32453. A zero delay gives the full ring size, so the sum with a
    // position must be wrapped.
    d->tap_offset[i] = ENGINE_RING - (int32_t)delay;
    float g = G / (float)n;
    d->tap_gain[i] = isfinite(g) ? g : 0.0f;
  }
}

// Runs its body once, on the first engine_sound_load. The results are static and survive
// engine_sound_tables_free, so the flag is never reset.
static void builtins_make(void) {
  if (builtins_made) return;
  builtins_made = 1;
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < 1024; k++) {
    // Dividing by 1023 makes the last sample x = 1, where the rectified sine has the same value as
    // at x = 0, so the looped cycle has no step at the seam.
    double x = k / 1023.0;
    double f = (fabs(sin(3 * pi * x + 0.5246)) - 0.5) * 0.5;
    // A burst of two sine periods over the first quarter, faded linearly so that it reaches zero
    // just where the condition cuts it off.
    if (x < 0.25) f += sin(16 * pi * x) * (1 - 4 * x);
    double t = x < 0.25 ? sin(8 * pi * x) * (1 - 4 * x) : 0.0;
    // Index 0 is the same wave at a quarter of the level; the two become the cells for load keys 0
    // and 1.
    four_stroke_cycle[0][k] = (float)(f * 0.25);
    four_stroke_cycle[1][k] = (float)f;
    two_stroke_cycle[0][k] = (float)(t * 0.25);
    two_stroke_cycle[1][k] = (float)t;
  }
  for (int j = 0; j < 2; j++) {
    four_stroke_cells[j] = {four_stroke_cycle[j], 1024, 1, nullptr, 0, 0.0f, (float)j};
    two_stroke_cells[j] = {two_stroke_cycle[j], 1024, 1, nullptr, 0, 0.0f, (float)j};
  }
  four_stroke_table = {nullptr, "default_four_stroke", four_stroke_cells, 1, 2};
  two_stroke_table = {nullptr, "default_two_stroke", two_stroke_cells, 1, 2};
  EngineDesc *all[3] = {&desc_four_stroke, &desc_125, &desc_50};
  for (EngineDesc *d : all) {
    memset(d, 0, sizeof *d);
    d->minrpm = 1000;
    d->bias[0] = 0;
    d->scale[0] = 1;
    // One bias of 0 and one scale of 1 are the neutral lists, the same ones engine_sound_read_desc
    // falls back to.
    d->bias_count = d->scale_count = 1;
  }
  desc_four_stroke.table = &four_stroke_table;
  desc_four_stroke.firing_factor = 0.5f;
  desc_four_stroke.lowtorque = -2.5f;
  desc_four_stroke.hightorque = 2.5f;
  engine_sound_pipe(&desc_four_stroke, 5, 0.918207f, -0.85f, 0, 15);
  // The two small classes share table, firing factor, low torque and pipe; only hightorque
  // differs.
  desc_125.table = desc_50.table = &two_stroke_table;
  desc_125.firing_factor = desc_50.firing_factor = 1;
  desc_125.lowtorque = desc_50.lowtorque = -3.5f;
  desc_125.hightorque = 3.5f;
  desc_50.hightorque = 1.5f;
  engine_sound_pipe(&desc_125, 1.75f, 0.3f, -0.75f, 0, 15);
  engine_sound_pipe(&desc_50, 1.75f, 0.3f, -0.75f, 0, 15);
}

// ---- samples and tables ----

static Stream *open_data(const char *name) { return data_open ? data_open(name) : fs_open(name, "rb"); }

// Returns the cached sample of that name or decodes the file as raw 16-bit little-endian. Failures
// are not cached, so a later call tries the file again. The cache owns the result.
static SampleEntry *sample_get(const char *name) {
  for (SampleEntry *e = sample_cache; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  Stream *s = open_data(name);
  if (!s) return nullptr;
  int cap = 4096, n = 0;
  float *data = (float *)malloc(sizeof(float) * (size_t)cap);
  uint8_t buf[8192];
  // carry holds the low byte of a sample whose high byte is still to come, or -1. It lives outside
  // the read loop because a read may end in the middle of a sample; an odd byte at the end of the
  // file is dropped.
  int carry = -1, ok = data != nullptr;
  for (;;) {
    int got = ok ? fs_read(s, buf, (int)sizeof buf) : 0;
    if (got <= 0) break;
    for (int i = 0; i < got && ok; i++) {
      if (carry < 0) {
        carry = buf[i];
        continue;
      }
      if (n == SOUND_SAMPLE_MAX) {
        ok = 0;  // too long to be one engine recording
        break;
      }
      if (n == cap) {
        cap *= 2;
        float *bigger = (float *)realloc(data, sizeof(float) * (size_t)cap);
        if (!bigger) {
          ok = 0;
          break;
        }
        data = bigger;
      }
      // The cast through int16_t restores the sign: bytes 0x00 0x80 give -32768 and thus -1.0,
      // bytes 0xFF 0x7F give 32767 and just under 1.0.
      data[n++] = (float)(int16_t)(uint16_t)(carry | (buf[i] << 8)) / 32768.0f;
      carry = -1;
    }
  }
  fs_close(s);
  if (!ok || n == 0) {
    free(data);
    return nullptr;
  }
  SampleEntry *e = (SampleEntry *)malloc(sizeof *e);
  if (!e) {
    free(data);
    return nullptr;
  }
  // The name is interned, so freeing an entry must not free it.
  e->name = string_intern(name);
  e->data = data;
  e->count = n;
  e->next = sample_cache;
  sample_cache = e;
  return e;
}

// Frees the remap lists, the grid and the table, but not the sample data, which belongs to the
// sample cache. Also takes a half-read table, as cells not yet reached have a null remap.
void sound_table_free(SoundTable *t) {
  if (!t) return;
  if (t->cells)
    for (int i = 0; i < t->rows * t->cols; i++) free(t->cells[i].remap);
  free(t->cells);
  free(t);
}

static void table_fail_cell(int r, int c, const char *file) {
  char text[600];
  snprintf(text, sizeof text, "(%d, %d) Error reading '%.512s'", r, c, file);
  con_print(text);
}

// Reads the header, one rpm key per row, one load key per column, then the cells row by row: remap
// numbers ended by -1, a cycle count and a file name without spaces. Any bad cell discards the
// whole table, though samples already loaded stay cached. The caller owns the result.
SoundTable *sound_table_read(Stream *s, const char *name) {
  int rows = 0, cols = 0;
  if (fs_scanf(s, " SOUNDTABLE %d %d", &rows, &cols) != 2) return nullptr;
  // Empty or huge grids have no well-defined cells to start the voices on.
  if (rows <= 0 || cols <= 0 || rows > SOUND_TABLE_MAX_CELLS || cols > SOUND_TABLE_MAX_CELLS ||
      rows * cols > SOUND_TABLE_MAX_CELLS)
    return nullptr;
  SoundTable *t = (SoundTable *)calloc(1, sizeof *t);
  if (!t) xmalloc_fail();
  t->rows = rows;
  t->cols = cols;
  t->name = string_intern(name ? name : "");
  // Zeroed cells matter: realloc starts from a null remap, and sound_table_free may run before
  // every cell is filled.
  t->cells = (SoundCell *)calloc((size_t)(rows * cols), sizeof(SoundCell));
  if (!t->cells) xmalloc_fail();
  float *rpm_keys = (float *)malloc(sizeof(float) * (size_t)rows);
  float *load_keys = (float *)malloc(sizeof(float) * (size_t)cols);
  int ok = rpm_keys && load_keys;
  for (int i = 0; ok && i < rows; i++)
    if (fs_scanf(s, "%f", &rpm_keys[i]) != 1 || !isfinite(rpm_keys[i])) ok = 0;
  for (int j = 0; ok && j < cols; j++)
    if (fs_scanf(s, "%f", &load_keys[j]) != 1 || !isfinite(load_keys[j])) ok = 0;
  for (int i = 0; ok && i < rows; i++)
    for (int j = 0; ok && j < cols; j++) {
      SoundCell *c = &t->cells[i * cols + j];
      c->rpm_key = rpm_keys[i];
      c->load_key = load_keys[j];
      int cap = 0;
      for (;;) {
        int v;
        if (fs_scanf(s, "%d", &v) != 1) {
          char text[64];
          snprintf(text, sizeof text, "(%d, %d) Bad remap entry", i, j);
          con_print(text);
          ok = 0;
          break;
        }
        // -1 is the terminator and so cannot be an entry; other negative numbers are kept and
        // wrapped below.
        if (v == -1) break;
        if (c->remap_count == SOUND_TABLE_MAX_REMAP) {
          table_fail_cell(i, j, "remap list");
          ok = 0;
          break;
        }
        if (c->remap_count == cap) {
          cap = cap ? cap * 2 : 16;
          int32_t *bigger = (int32_t *)realloc(c->remap, sizeof(int32_t) * (size_t)cap);
          if (!bigger) xmalloc_fail();
          c->remap = bigger;
        }
        c->remap[c->remap_count++] = v;
      }
      // Leaves only the column loop; the row loop stops because its condition tests ok as well.
      if (!ok) break;
      float cycles = 0;
      char file[1024];
      file[0] = 0;
      if (fs_scanf(s, "%f %1023s", &cycles, file) != 2) {
        table_fail_cell(i, j, file);
        ok = 0;
        break;
      }
      // A cycle count below one would divide the sample by zero.
      if (!(cycles >= 1) || cycles > (float)SOUND_SAMPLE_MAX) {
        table_fail_cell(i, j, file);
        ok = 0;
        break;
      }
      // The fraction is dropped, so 2.7 counts as 2. The test above ensures at least 1, which the
      // modulo below needs.
      c->cycles = (int32_t)cycles;
      for (int k = 0; k < c->remap_count; k++) {
        // Wraps each entry into 0..cycles - 1. The C remainder keeps the sign, hence the
        // correction: with 4 cycles, 5 becomes 1, and -3 stays -3 and then becomes 1.
        int32_t m = c->remap[k] % c->cycles;
        c->remap[k] = m < 0 ? m + c->cycles : m;
      }
      SampleEntry *e = sample_get(file);
      if (!e) {
        table_fail_cell(i, j, file);
        ok = 0;
        break;
      }
      c->data = e->data;
      c->count = e->count;
    }
  free(rpm_keys);
  free(load_keys);
  if (!ok) {
    sound_table_free(t);
    return nullptr;
  }
  return t;
}

// Each table file is parsed once per name and then shared by the descriptions that use it. A
// failed read is not remembered.
static SoundTable *table_get(const char *name) {
  for (SoundTable *t = table_cache; t; t = t->next)
    if (strcmp(t->name, name) == 0) return t;
  Stream *s = open_data(name);
  if (!s) return nullptr;
  SoundTable *t = sound_table_read(s, name);
  fs_close(s);
  if (!t) return nullptr;
  t->next = table_cache;
  table_cache = t;
  return t;
}

// Empties both caches, then clears the pointers that the sound slots hold into them. A slot needs
// engine_sound_load again before its description has a table.
void engine_sound_tables_free(void) {
  while (table_cache) {
    SoundTable *t = table_cache;
    table_cache = t->next;
    sound_table_free(t);
  }
  while (sample_cache) {
    SampleEntry *e = sample_cache;
    sample_cache = e->next;
    free(e->data);
    free(e);
  }
  // Records still naming a freed table or sample go quiet.
  for (EngineSound &r : slots) {
    r.desc.table = nullptr;
    for (EngineVoice &v : r.voices) {
      v.data = nullptr;
      v.count = 0;
    }
  }
}

// ---- ".braap" descriptions ----

// A keyword that may follow white space and must end at white space or the line's end;
// returns what follows it, or null.
static const char *keyword(const char *line, const char *word) {
  while (*line == ' ' || *line == '\t') line++;
  size_t n = strlen(word);
  if (strncmp(line, word, n) != 0) return nullptr;
  // The word must end here, so "biased" is not taken for "bias".
  char c = line[n];
  if (c && c != ' ' && c != '\t' && c != '\r' && c != '\n') return nullptr;
  return line + n;
}

static int read_list(const char *p, float *out) {
  int n = 0;
  while (n < ENGINE_LIST) {
    char *end;
    double v = strtod(p, &end);
    // strtod also accepts "nan" and "inf", so those end the list just as text does. The count can
    // be 0, which engine_sound_read_desc repairs at its end.
    if (end == p || !isfinite(v)) break;
    out[n++] = (float)v;
    p = end;
  }
  return n;
}

// Applies the lines in order on top of what d already holds, so keywords absent from the file keep
// the class defaults. The pipe is the exception.
void engine_sound_read_desc(EngineDesc *d, Stream *s) {
  // Zero gain on all 16 taps: a description without a pipe line has no echo, rather than the
  // built-in one.
  engine_sound_pipe(d, 1, 1, 0, 0, 15);
  char line[1025];
  while (fs_gets(s, line, (int)sizeof line)) {
    // The rest of an over-long line is read as lines of its own, as fs_gets gives it.
    char *hash = strchr(line, '#');
    if (hash) *hash = 0;
    const char *p;
    float f;
    if (strncmp(line, "pipe", 4) == 0) {
      // Values missing at the end of the line keep these defaults, so "pipe 3" changes only the
      // length. A line that names a tap range leaves the other taps alone, so two lines can split
      // them, say 0 to 7 and 8 to 15.
      float L = 5, S = 0.918207f, G = -0.85f;
      int first = 0, last = 15;
      if (fs_sscanf(line + 4, "%f %f %f %d %d", &L, &S, &G, &first, &last) >= 1 && isfinite(L) &&
          isfinite(S) && isfinite(G))
        engine_sound_pipe(d, L, S, G, first, last);
    } else if (strncmp(line, "minrpm", 6) == 0) {
      if (fs_sscanf(line + 6, "%f", &f) == 1 && isfinite(f)) d->minrpm = f;
    } else if (strncmp(line, "lowtorque", 9) == 0) {
      if (fs_sscanf(line + 9, "%f", &f) == 1 && isfinite(f)) d->lowtorque = f;
    } else if (strncmp(line, "hightorque", 10) == 0) {
      if (fs_sscanf(line + 10, "%f", &f) == 1 && isfinite(f)) d->hightorque = f;
    } else if ((p = keyword(line, "bias"))) {
      d->bias_count = read_list(p, d->bias);
    } else if ((p = keyword(line, "scale"))) {
      d->scale_count = read_list(p, d->scale);
    } else if ((p = keyword(line, "soundtable"))) {
      while (isspace((unsigned char)*p)) p++;
      char name[1025];
      snprintf(name, sizeof name, "%s", p);
      size_t n = strlen(name);
      while (n > 0 && isspace((unsigned char)name[n - 1])) name[--n] = 0;
      SoundTable *t = n ? table_get(name) : nullptr;
      // A table that cannot be read leaves the previous one in place, so d->table does not become
      // null here.
      if (t) {
        d->table = t;
      } else {
        char text[600];
        snprintf(text, sizeof text, "Error reading '%.512s'", name);
        con_print(text);
      }
    }
  }
  if (d->bias_count <= 0) {
    d->bias[0] = 0;
    d->bias_count = 1;
  }
  if (d->scale_count <= 0) {
    d->scale[0] = 1;
    d->scale_count = 1;
  }
}

// The ".braap" search: the extension of the file part, then each "-" part from the
// end, replaced by ".braap".
static Stream *desc_search(const char *name) {
  // For "a/x-y-z.png" this tries "a/x-y-z.braap", "a/x-y.braap" and "a/x.braap", then gives up. A
  // name whose file part has no dot finds nothing.
  if (!name) return nullptr;
  char buf[1100];
  snprintf(buf, sizeof buf, "%s", name);
  // Only the part after the last slash is cut, so dots and dashes in directory names are left
  // alone.
  char *file = strrchr(buf, '/');
  file = file ? file + 1 : buf;
  char *dot = strrchr(file, '.');
  if (!dot) return nullptr;
  // Seven bytes are ".braap" and its terminator. The loop needs no such check, as each cut at a
  // dash shortens the string.
  if ((size_t)(dot - buf) + 7 > sizeof buf) return nullptr;
  strcpy(dot, ".braap");
  for (;;) {
    Stream *s = fs_open(buf, "rb");
    if (s) return s;
    char *dash = strrchr(file, '-');
    if (!dash) return nullptr;
    strcpy(dash, ".braap");
  }
}

// Resets the slot, picks the built-in description by bike class and lays a ".braap" file over it.
// The name, if given, takes the place of the bike's texture name in the search. Without an audio
// device the voice stays null but everything else is still set up.
void engine_sound_load(EngineSound *r, Bike *bike, const char *name) {
  builtins_make();
  static uint8_t silence[ENGINE_RING];
  // 128 is the middle level of unsigned 8-bit sound; zeros would be full negative swing.
  memset(silence, 128, sizeof silence);
  if (r->voice) wexo_sound_free(r->voice);
  r->voice = nullptr;
  AudioDevice *dev = wexo_current_audio();
  if (dev) {
    r->voice = wexo_sound_new(dev, ENGINE_RING, silence, 0);
    if (r->voice) {
      wexo_sound_set_loop(r->voice, 1);
      wexo_sound_set_volume(r->voice, 0);
      wexo_sound_play(r->voice);
    }
  }
  memset(r->ring, 0, sizeof r->ring);
  r->firing_frequency = 10;
  r->volume_factor = 1;
  r->previous_rpm = 1000;
  r->write_position = 11025;
  r->phase = 0;
  r->cycle = 0;
  const char *cls = bike ? bike_model_class(bike) : nullptr;
  if (cls && strcmp(cls, "50") == 0)
    r->desc = desc_50;
  else if (cls && strcmp(cls, "125") == 0)
    r->desc = desc_125;
  else
    r->desc = desc_four_stroke;
  Stream *s = desc_search(name ? name : bike ? bike_bike_texture_name(bike) : nullptr);
  // Used only when the search found no file. A "250f" starts from the four-stroke description but
  // has its own default file; other classes keep the built-in values.
  if (!s && cls) {
    if (strcmp(cls, "50") == 0) s = fs_open("@default50.braap", "rb");
    else if (strcmp(cls, "125") == 0) s = fs_open("@default125.braap", "rb");
    else if (strcmp(cls, "250f") == 0) s = fs_open("@default250f.braap", "rb");
  }
  if (s) {
    engine_sound_read_desc(&r->desc, s);
    fs_close(s);
  }
  // The table is set by now: each built-in description has one, and a file can only swap it for a
  // table that loaded, which has at least one cell.
  const SoundCell *first = &r->desc.table->cells[0];
  for (EngineVoice &v : r->voices) {
    v.data = first->data;
    v.count = first->count;
    v.weight = 0;
    v.position = 0;
    v.step = 0;
  }
}

void engine_sound_free(int slot) {
  EngineSound *r = engine_sound_slot(slot);
  if (r->voice) wexo_sound_free(r->voice);
  // Clearing the pointer lets this be called twice and makes engine_sound_has_voice report 0.
  r->voice = nullptr;
}
