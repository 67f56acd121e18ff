// "timing_gates": starting gates, checkpoints and the two lap lists. Everything
// is collected in temporaries and only kept when the whole file made sense, so
// the race never indexes a half-made gate list.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/robot/autopilot.h"
#include "shell/shell.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

// Loads a track's starting gates, checkpoints and lap lists into global tables, writes them back
// out, and turns a running position in the race into a gate number. gates_load clears the old
// state and passes an open stream to gates_read, which gathers checkpoints and lap entries in two
// growable vectors and copies them to the heap tables only if the closing test passes. Starting
// gates go straight into their fixed arrays while being read. Both lap lists share lap_gates, with
// the normal lap beginning at index first_lap_count. gates_save runs gates_write over a temporary
// file.
TimingGate *gate_table;
int timing_gate_count;
int *lap_gates;
int first_lap_count, normal_lap_count;
int first_lap_sections, normal_lap_sections;

int starting_gate_count;
float starting_gate_pos[GATES_MAX_STARTING][3];
float starting_gate_angle[GATES_MAX_STARTING];
float starting_gate_drop[GATES_MAX_STARTING];
int starting_gate_statue[GATES_MAX_STARTING];

static const float kPi = 3.14159265358979f;

// The fraction of a turn counted from -pi is kept and scaled back. For 3pi/2, f is 1.25, its
// fraction 0.25 gives pi/2, and subtracting pi leaves -pi/2. floorf rounds downwards, so negative
// angles wrap the same way.
float gates_normalise_angle(float angle) {
  if (angle >= -kPi && angle <= kPi) return angle;
  float f = (kPi + angle) * (1.0f / (2.0f * kPi));
  return (f - floorf(f)) * (2.0f * kPi) - kPi;
}

// Pointers and counts are cleared together, so a second call is harmless and readers that test the
// counts never reach freed memory. The starting gates are left alone; gates_load zeroes their
// count itself.
void gates_free(void) {
  free(gate_table);
  free(lap_gates);
  gate_table = NULL;
  lap_gates = NULL;
  timing_gate_count = first_lap_count = normal_lap_count = 0;
  first_lap_sections = normal_lap_sections = 0;
  lines_free();
}

static void warn_surplus(const char *what, int limit) {
  char text[128];
  snprintf(text, sizeof text, "Warning: timing_gates has more than %d %s; the rest are ignored\n", limit, what);
  con_print(text);
}

// Reads "%d" entries into list (up to the table size, surplus skipped);
// returns how many entries below 100000 it kept.
static int read_entries(Stream *in, GrowVec *list) {
  // The second list is appended to the same vector as the first, so the limit is measured from
  // where this list starts, not from the vector's total.
  int sections = 0, warned = 0, e, start = list->count;
  while (fs_scanf(in, "%d", &e) == 1) {
    if (list->count - start >= GATES_MAX_LAP_ENTRIES) {
      if (!warned) warn_surplus("lap entries in a list", GATES_MAX_LAP_ENTRIES);
      warned = 1;
      // Surplus numbers are still consumed, otherwise the next heading would not be the next word
      // in the stream.
      continue;
    }
    // -1 marks a failed append, which the caller must tell apart from a valid list with 0
    // sections.
    if (!growvec_append(list, &e)) return -1;
    if (e < GATE_NO_SECTION) sections++;
  }
  return sections;
}

void gates_read(Stream *in) {
  gates_free();
  GrowVec gates, entries;
  growvec_init(&gates, (int32_t)sizeof(TimingGate));
  growvec_init(&entries, (int32_t)sizeof(int));
  int first = 0, normal = 0, first_sections = 0, normal_sections = 0;
  char word[81];
  int ok = 0;

  if (fs_scanf(in, " %80s ", word) != 1) goto done;
  // This block is optional. When the first word is something else, the same word goes on to the
  // checkpoints test below.
  if (strcmp(word, "startinggate:") == 0) {
    int n = 0, warned = 0;
    float x, y, z, a;
    while (fs_scanf(in, " [ %f %f %f ] %f ", &x, &y, &z, &a) == 4) {
      if (n >= GATES_MAX_STARTING) {
        if (!warned) warn_surplus("starting gates", GATES_MAX_STARTING);
        warned = 1;
        continue;
      }
      a = gates_normalise_angle(a);
      starting_gate_pos[n][0] = x;
      starting_gate_pos[n][1] = y;
      starting_gate_pos[n][2] = z;
      starting_gate_angle[n] = a;
      starting_gate_drop[n] = 1.0f;
      // The heading is (sin a, cos a) in x and z, so the statue stands 3 units behind the start
      // position: at a = 0 it is moved to z - 3, at a = pi/2 to x - 3.
      starting_gate_statue[n] = statue_add(x - 3.0f * sinf(a), y, z - 3.0f * cosf(a), a, "@startgate.kq",
                                           "@startgate.ppm", "@startgate.shp");
      n++;
    }
    // Set before the checkpoints are parsed, so the starting gates stay usable even if the rest of
    // the file is rejected.
    starting_gate_count = n;
    if (fs_scanf(in, " %80s ", word) != 1) goto done;
  }
  if (strcmp(word, "checkpoints:") != 0) goto done;
  {
    TimingGate g;
    int warned = 0;
    memset(&g, 0, sizeof g);
    // A line counts only when all seven numbers match; the first one that doesn't, normally the
    // next heading, ends the list.
    while (fs_scanf(in, "%f [ %f %f %f ] [ %f %f %f ] ", &g.radius, &g.pos[0], &g.pos[1], &g.pos[2], &g.dir[0],
                    &g.dir[1], &g.dir[2]) == 7) {
      if (gates.count >= GATES_MAX_CHECKPOINTS) {
        if (!warned) warn_surplus("checkpoints", GATES_MAX_CHECKPOINTS);
        warned = 1;
        continue;
      }
      g.hazard = 0;
      if (!growvec_append(&gates, &g)) goto done;
    }
  }
  if (fs_scanf(in, " %80s ", word) == 1) {
    if (strcmp(word, "firstlap:") == 0) {
      first_sections = read_entries(in, &entries);
      if (first_sections < 0) goto done;
      first = entries.count;
      // At the end of the file the word is emptied, so the normallap test fails, normal stays 0
      // and the file is rejected.
      if (fs_scanf(in, " %80s ", word) != 1) word[0] = 0;
    }
    if (strcmp(word, "normallap:") == 0) {
      normal_sections = read_entries(in, &entries);
      if (normal_sections < 0) goto done;
      // The vector holds both lists by now, so the first lap's entries are taken off.
      normal = entries.count - first;
    }
  }
  {
    int *e = (int *)entries.data;
    for (int k = 0; k < entries.count; k++) {
      if (e[k] < 0) {
        e[k] = 0;
        continue;
      }
      // The flag is split off, the gate number limited to the last checkpoint, and the flag put
      // back. With 5 checkpoints, 100007 splits into 100000 and 7, 7 becomes 4, and 100004 is
      // stored. Without checkpoints the limit would be -1, but the test below then rejects the
      // file.
      int flag = e[k] >= GATE_NO_SECTION ? GATE_NO_SECTION : 0;
      int gate = e[k] % GATE_NO_SECTION;
      if (gate > gates.count - 1) gate = gates.count - 1;
      e[k] = gate + flag;
    }
  }
  ok = gates.count > 0 && first > 0 && normal > 0 && first_sections > 0 && normal_sections > 0;
  // A negative entry became 0, which ends a section; the counts above were taken
  // as read, before that, as the file's own sections.

done:
  // gates_free has already run, so leaving here keeps the tables null and the counts 0.
  if (!ok) {
    growvec_free(&gates);
    growvec_free(&entries);
    return;
  }
  gate_table = (TimingGate *)xmalloc(sizeof(TimingGate) * (size_t)gates.count);
  memcpy(gate_table, gates.data, sizeof(TimingGate) * (size_t)gates.count);
  lap_gates = (int *)xmalloc(sizeof(int) * (size_t)entries.count);
  memcpy(lap_gates, entries.data, sizeof(int) * (size_t)entries.count);
  timing_gate_count = gates.count;
  first_lap_count = first;
  normal_lap_count = normal;
  first_lap_sections = first_sections;
  normal_lap_sections = normal_sections;
  growvec_free(&gates);
  growvec_free(&entries);
  lines_create(track_folder, first_lap_sections, normal_lap_sections);
}

void gates_load(const char *path) {
  gates_free();
  starting_gate_count = 0;
  Stream *in = fs_open(path, "rb");
  if (!in) return;
  gates_read(in);
  fs_close(in);
  if (debug_level >= 1)
    wexo_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", timing_gate_count,
             first_lap_count, normal_lap_count);
}

// Sections are written in the order gates_read expects them. A failed write clears ok, but the
// remaining writes still run, and the result is reported once at the end.
int gates_write(Stream *out) {
  int ok = 1;
  if (starting_gate_count > 0) {
    ok &= fs_puts(out, "startinggate:\n") >= 0;
    for (int i = 0; i < starting_gate_count; i++) {
      ok &= fs_printf(out, "[%f %f %f]", starting_gate_pos[i][0], starting_gate_pos[i][1],
                      starting_gate_pos[i][2]) >= 0;
      ok &= fs_printf(out, " %f\n", gates_normalise_angle(starting_gate_angle[i])) >= 0;
    }
  }
  if (timing_gate_count > 0) {
    ok &= fs_puts(out, "checkpoints:\n") >= 0;
    for (int i = 0; i < timing_gate_count; i++) {
      const TimingGate *g = &gate_table[i];
      ok &= fs_printf(out, "%f ", g->radius) >= 0;
      ok &= fs_printf(out, "[%f %f %f]", g->pos[0], g->pos[1], g->pos[2]) >= 0;
      ok &= fs_puts(out, " ") >= 0;
      ok &= fs_printf(out, "[%f %f %f]", g->dir[0], g->dir[1], g->dir[2]) >= 0;
      ok &= fs_puts(out, "\n") >= 0;
    }
  }
  const char *names[2] = {"firstlap:\n", "normallap:\n"};
  // With 3 first-lap and 5 normal-lap entries, the lists start at indexes 0 and 3 of lap_gates.
  // Entries are written with their 100000 flag still on, so reading them back gives the same
  // sections.
  int from[2] = {0, first_lap_count}, count[2] = {first_lap_count, normal_lap_count};
  for (int l = 0; l < 2; l++) {
    if (count[l] <= 0) continue;
    ok &= fs_puts(out, names[l]) >= 0;
    for (int k = 0; k < count[l]; k++) ok &= fs_printf(out, "%d ", lap_gates[from[l] + k]) >= 0;
    ok &= fs_puts(out, "\n") >= 0;
  }
  return ok;
}

int gates_save(void) {
  // Written in the home folder: a temporary beside the file, renamed over it
  // once whole, so a failed write keeps the old gates.
  const char *home = fs_data_dir(0);
  if (!home) home = "";
  size_t n = strlen(home) + strlen(track_folder) + 32;
  char *path = (char *)xmalloc(n), *tmp = (char *)xmalloc(n);
  snprintf(path, n, "%s%s/timing_gates", home, track_folder);
  snprintf(tmp, n, "%s%s/timing_gates.tmp", home, track_folder);
  // The track name is checked before it is used to create a file; a rejected name takes the same
  // path as a failed open.
  Stream *out = track_name_ok(track_folder) ? fs_open(tmp, "wb") : NULL;
  if (!out) {
    con_print("Can't open 'timing_gates'\n");
    free(path);
    free(tmp);
    return 0;
  }
  int ok = gates_write(out);
  // Flushing first brings out errors in buffered data while the rename can still be called off.
  ok &= fs_flush(out) == 0;
  fs_close(out);
  if (ok) ok = rename(tmp, path) == 0;
  if (!ok) {
    remove(tmp);
    con_print("Can't open 'timing_gates'\n");
  }
  free(path);
  free(tmp);
  return ok;
}

// Positions past the first lap wrap around the normal list. With 3 first-lap and 5 normal-lap
// entries, k = 9 gives 3 + 6 % 5, index 4. The check on normal_lap_count also keeps the modulo
// from dividing by zero.
int gates_sequence_gate(int k) {
  if (k < 0 || !lap_gates || normal_lap_count <= 0) return -1;
  int e = k < first_lap_count ? lap_gates[k] : lap_gates[first_lap_count + (k - first_lap_count) % normal_lap_count];
  return e >= GATE_NO_SECTION ? e - GATE_NO_SECTION : e;
}
