// The riding-line database: rows of recorded lines per race section, "ct03"
// reading and writing, pruning, eviction and the chain search.
#include "race/robot/lines.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/race.h"
#include "shell/shell.h"

// Keeps a fixed table of recorded lines per gate section and turns it into one pick table per
// skill type. lines_create must size the rows before anything can be stored. lines_load then
// empties them, reads a text file, prunes crowded rows and runs the chain search, which scores
// slots with line_slot_cost and links neighbouring rows through line_slots_join. All of this works
// on the file-level table, section counts and id counter, and saving and searching also use static
// buffers, so calls must not overlap.
LineSlot (*line_slots)[LINE_SLOTS];
int32_t *line_picks;
int32_t line_serial;

static int first_sections, normal_sections;
static char track_name[512];

// ---- storage ----

static void slot_reset_fields(LineSlot *s) {
  // Overwrites the pointer without freeing it, which suits the raw memory of lines_create; a
  // filled slot must go through line_slot_empty. last_picked_tick is not set here.
  s->points = nullptr;
  s->count = 0;
  s->section_time = s->two_section_time = LINE_NO_TIME;
  s->tests = 0;
  s->best_section_time = s->best_two_section_time = LINE_NO_TIME;
  s->sum_section_time = s->sum_two_section_time = 0;
  s->failures = 0;
  s->id = 0;
}

void line_slot_empty(LineSlot *slot) {
  if (!slot) return;
  free(slot->points);
  // The last-picked tick belongs to the slot rather than to the line in it, so it survives
  // emptying.
  int32_t picked = slot->last_picked_tick;
  slot_reset_fields(slot);
  slot->last_picked_tick = picked;
}

int lines_rows(void) { return line_slots ? first_sections + normal_sections : 0; }
int lines_first_lap_sections(void) { return line_slots ? first_sections : 0; }
int lines_normal_lap_sections(void) { return line_slots ? normal_sections : 0; }

int line_row_of_section(int s) {
  if (!line_slots || s < 0) return -1;
  if (s < first_sections) return s;
  if (normal_sections <= 0) return -1;
  // Sections past the first lap wrap round the normal-lap rows. With 3 first-lap and 5 normal-lap
  // sections, section 9 gives 3 + 6 % 5 = row 4.
  return first_sections + (s - first_sections) % normal_sections;
}

void lines_free(void) {
  if (line_slots) {
    // The counts are the only record of the table's size, so the points are freed before the
    // counts are zeroed below.
    int rows = first_sections + normal_sections;
    for (int r = 0; r < rows; r++)
      for (int i = 0; i < LINE_SLOTS; i++) free(line_slots[r][i].points);
  }
  free(line_slots);
  free(line_picks);
  line_slots = nullptr;
  line_picks = nullptr;
  first_sections = normal_sections = 0;
  line_serial = 0;
  track_name[0] = 0;
}

void lines_create(const char *track_folder, int first_lap_sections, int normal_lap_sections) {
  lines_free();
  if (first_lap_sections < 0) first_lap_sections = 0;
  if (normal_lap_sections < 0) normal_lap_sections = 0;
  // Must follow lines_free, which blanks the name. The name is kept even when there are no
  // sections.
  snprintf(track_name, sizeof track_name, "%s", track_folder ? track_folder : "");
  int rows = first_lap_sections + normal_lap_sections;
  if (rows <= 0) return;
  first_sections = first_lap_sections;
  normal_sections = normal_lap_sections;
  line_slots = (LineSlot(*)[LINE_SLOTS])xmalloc((size_t)rows * sizeof *line_slots);
  // Three tables of rows ints in one block; the table of type t starts at t * rows.
  line_picks = (int32_t *)xmalloc((size_t)rows * 3 * sizeof(int32_t));
  memset(line_picks, 0, (size_t)rows * 3 * sizeof(int32_t));
  for (int r = 0; r < rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) {
      slot_reset_fields(&line_slots[r][i]);
      // The memory comes uninitialised and slot_reset_fields skips this field, so it is set here.
      line_slots[r][i].last_picked_tick = LINE_NEVER_PICKED;
    }
  line_serial = 0;
}

void lines_clear(void) {
  int rows = lines_rows();
  for (int r = 0; r < rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) line_slot_empty(&line_slots[r][i]);
}

const char *lines_file_name(int skill) {
  static const char *const names[3] = {"lines_novice", "lines_amateur", "lines_expert"};
  return skill >= 0 && skill < 3 ? names[skill] : nullptr;
}

// ---- reading ----

static int point_ok(const LinePoint *p) {
  // Finite and inside any terrain the game can load: such numbers never become
  // NaN or infinity in the robots' squared distances and circle fits.
  const float v[5] = {p->x, p->y, p->z, p->speed, p->roll};
  // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
  for (int k = 0; k < 5; k++)
    if (!(fabsf(v[k]) <= 1.0e7f)) return 0;
  return 1;
}

int lines_read_one(Stream *s, LineSlot *slot) {
  int v[9];
  // The order must match lines_write_stream: count, section time, two-section time, tests, the two
  // best times, the two sums, failures.
  if (fs_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
               &v[8]) != 9)
    return 0;
  int count = v[0];
  // A count, statistic or time out of range is damage: nothing after it is trusted.
  if (count <= 0 || count > LINE_MAX_POINTS) return 0;
  for (int k = 1; k < 9; k++)
    if (v[k] < 0) return 0;
  // LINE_NO_TIME itself is accepted, because a line without a best time is written with that
  // value. The sums are not tested here; they are scaled down further on.
  if (v[1] > LINE_NO_TIME || v[2] > LINE_NO_TIME || v[4] > LINE_NO_TIME || v[5] > LINE_NO_TIME) return 0;

  // Points go into a fresh buffer that is handed to the slot after the last one has been read, so
  // a slot never owns a half-filled array.
  LinePoint *pts = slot ? (LinePoint *)xmalloc((size_t)count * sizeof(LinePoint)) : nullptr;
  for (int i = 0; i < count; i++) {
    LinePoint p;
    if (fs_scanf(s, " [ %f %f %f ] %f %f ", &p.x, &p.y, &p.z, &p.speed, &p.roll) != 5 || !point_ok(&p)) {
      free(pts);
      // Damage also drops what the slot held before. A count of 0 is what marks it as empty to the
      // other functions.
      if (slot) {
        free(slot->points);
        slot->points = nullptr;
        slot->count = 0;
      }
      return 0;
    }
    if (pts) pts[i] = p;
  }
  if (!slot) return 1;

  free(slot->points);
  slot->points = pts;
  slot->count = count;
  slot->section_time = v[1];
  slot->two_section_time = v[2];
  int64_t tests = v[3];
  slot->best_section_time = v[4];
  slot->best_two_section_time = v[5];
  int64_t sum1 = v[6], sum2 = v[7], failures = v[8];
  // Ids are not stored in the file. Counting up before use keeps 0 free to mean "no pick" in the
  // pick tables.
  slot->id = ++line_serial;

  // Halve statistics too large for the counters, keeping the averages.
  for (int k = 0; k < 17 && (sum2 > LINE_SUM_CAP || tests > LINE_COUNT_CAP || failures > LINE_COUNT_CAP); k++) {
    // The average is taken first and multiplied by the halved count. With 100001 tests and a sum
    // of 50000500 the average is 500, so the result is 50000 tests and 25000000. With 0 or 1 tests
    // the sums stay as they are, which also avoids a division by zero.
    if (tests / 2 != 0) {
      sum1 = sum1 / tests * (tests / 2);
      sum2 = sum2 / tests * (tests / 2);
      tests /= 2;
    }
    failures /= 2;
  }
  // Catches what the halving leaves: sum1 is not part of the loop condition, and a single test
  // with a huge sum cannot be halved.
  if (sum1 > LINE_SUM_CAP) sum1 = LINE_SUM_CAP;
  if (sum2 > LINE_SUM_CAP) sum2 = LINE_SUM_CAP;
  if (tests > LINE_COUNT_CAP) tests = LINE_COUNT_CAP;
  if (failures > LINE_COUNT_CAP) failures = LINE_COUNT_CAP;
  slot->tests = (int32_t)tests;
  slot->sum_section_time = (int32_t)sum1;
  slot->sum_two_section_time = (int32_t)sum2;
  slot->failures = (int32_t)failures;
  return 1;
}

int lines_read_stream(Stream *s) {
  int rows = lines_rows();
  int n = 0;
  // The row count must equal that of the loaded track; otherwise the text belongs to another
  // section layout and no slot is touched.
  if (!line_slots || fs_scanf(s, "ct03 %d ", &n) != 1 || n != rows) return 0;
  for (int r = 0; r < rows; r++) {
    int lines = 0;
    if (fs_scanf(s, " %d ", &lines) != 1 || lines < 0) break;
    if (debug_level) wexo_log("%d: %d\n", r, lines);
    int damaged = 0;
    for (int i = 0; i < lines; i++) {
      // Lines beyond the last slot are still parsed, with a null slot, so that the stream stands
      // at the next row's count afterwards.
      if (!lines_read_one(s, i < LINE_SLOTS ? &line_slots[r][i] : nullptr)) {
        damaged = 1;
        break;
      }
    }
    // The inner break leaves only the row. After damage the stream position is meaningless, so the
    // remaining rows are given up as well.
    if (damaged) break;
  }
  return 1;
}

// ---- writing ----

int lines_write_stream(Stream *s) {
  int rows = lines_rows();
  int ok = fs_printf(s, "ct03 %d\n", rows) > 0;
  for (int r = 0; r < rows && ok; r++) {
    // The reader needs the number of lines before the lines themselves. Empty slots are skipped,
    // so lines may sit in lower slots after a reload.
    int used = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (line_slots[r][i].count > 0) used++;
    ok = fs_printf(s, "%d\n", used) > 0;
    for (int i = 0; i < LINE_SLOTS && ok; i++) {
      const LineSlot *l = &line_slots[r][i];
      if (l->count <= 0) continue;
      ok = fs_printf(s, "%d %d %d %d %d %d %d %d %d\n", l->count, l->section_time, l->two_section_time, l->tests,
                     l->best_section_time, l->best_two_section_time, l->sum_section_time, l->sum_two_section_time,
                     l->failures) > 0;
      for (int k = 0; k < l->count && ok; k++) {
        const LinePoint *p = &l->points[k];
        ok = fs_printf(s, "[%f %f %f] %f %f\n", (double)p->x, (double)p->y, (double)p->z, (double)p->speed,
                       (double)p->roll) > 0;
      }
    }
  }
  return ok;
}

int lines_save_path(const char *path) {
  if (!line_slots || !path) return 0;
  size_t len = strlen(path);
  // Room for the path, the four characters of ".tmp" and the terminating zero.
  char *tmp = (char *)xmalloc(len + 5);
  memcpy(tmp, path, len);
  memcpy(tmp + len, ".tmp", 5);
  int ok = 0;
  static Stream out;
  if (fs_open_in(&out, tmp, "wb")) {
    int written = lines_write_stream(&out);
    int flushed = fs_flush(&out);
    int closed = fs_close_in(&out);
    // Buffered data may fail to reach the disk as late as the flush or the close, so both results
    // count before the old file is replaced.
    ok = written && flushed == 0 && closed == 0;
    // Renaming comes last: until it succeeds the previous file is untouched, and after any failure
    // the temporary file is removed.
    if (ok && rename(tmp, path) != 0) ok = 0;
    if (!ok) unlink(tmp);
  }
  free(tmp);
  return ok;
}

int lines_save(const char *file) {
  if (!shell_opts.learn || !line_slots || !file || !track_name[0]) return 0;
  const char *home = fs_data_dir(0);
  if (!home) return 0;
  char name[1100];
  snprintf(name, sizeof name, "%s/%s", track_name, file);
  char *path = path_join(home, name);
  // A file that cannot be written is skipped silently.
  int ok = path ? lines_save_path(path) : 0;
  free(path);
  return ok;
}

int lines_load(int skill) {
  lines_skill = skill;
  lines_clear();
  int rows = lines_rows();
  int read = 0;
  const char *file = lines_file_name(skill);
  if (rows > 0 && file && track_name[0]) {
    char name[1100];
    snprintf(name, sizeof name, "@%s/%s", track_name, file);
    Stream *s = fs_open(name, "rb");
    if (s) {
      read = lines_read_stream(s);
      fs_close(s);
      if (!read) lines_clear();
    }
  }
  race_loading_frame("Analyzing lines...");
  // Pruning must come before the picks, because the tables hold line ids and would otherwise name
  // lines that were just dropped.
  lines_prune();
  line_picks_compute();
  // Neither emptying nor reading a slot touches this tick, so values of an earlier race would
  // remain without this loop.
  for (int r = 0; r < rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) line_slots[r][i].last_picked_tick = LINE_NEVER_PICKED;
  return read;
}

// ---- geometry ----

int line_seg_straddles(const LinePoint *P, const LinePoint *Q, const LinePoint *R, const LinePoint *S) {
  // (nx, nz) is perpendicular to PQ, and the sign of the dot product tells the side. Measuring S
  // from Q and R from P is equivalent, since both lie on the line. A point exactly on the line
  // counts as the non-negative side, and P equal to Q gives 0.
  float nx = P->z - Q->z, nz = Q->x - P->x;
  int a = nx * (S->x - Q->x) + nz * (S->z - Q->z) >= 0.0f;
  int b = nx * (R->x - P->x) + nz * (R->z - P->z) >= 0.0f;
  return a != b;
}

LinePoint line_circle_extrapolate(const LinePoint *A, const LinePoint *B, const LinePoint *D) {
  // Bisector of AB: m1 + t*(n1); of BD: m2 + u*(n2), n the perpendiculars.
  float m1x = 0.5f * (A->x + B->x), m1z = 0.5f * (A->z + B->z);
  float m2x = 0.5f * (B->x + D->x), m2z = 0.5f * (B->z + D->z);
  float n1x = -(B->z - A->z), n1z = B->x - A->x;
  float n2x = -(D->z - B->z), n2z = D->x - B->x;
  // Determinant of the two bisector directions; it is near zero when the points are nearly in line
  // or two of them coincide.
  float det = n1x * (-n2z) - n1z * (-n2x);
  LinePoint out = *A;
  out.speed = 0.0f;
  out.roll = 0.0f;
  if (!(fabsf(det) > 0.000001f)) {
    float len = sqrtf(n1x * n1x + n1z * n1z);
    // A centre a million feet away makes the arc practically straight. When A equals B there is no
    // bisector direction, so the x axis is used instead.
    if (len > 0.0f) {
      out.x = m1x + n1x / len * 1000000.0f;
      out.z = m1z + n1z / len * 1000000.0f;
    } else {
      out.x = m1x + 1000000.0f;
      out.z = m1z;
    }
    return out;
  }
  float rx = m2x - m1x, rz = m2z - m1z;
  // Cramer's rule for the crossing of the bisectors. For A (0,0), B (1,1), D (2,0) det is 2 and t
  // is -0.5, which gives the centre (1,0).
  float t = (rx * (-n2z) - rz * (-n2x)) / det;
  out.x = m1x + t * n1x;
  out.z = m1z + t * n1z;
  if (!isfinite(out.x) || !isfinite(out.z)) {
    out.x = m1x + 1000000.0f;
    out.z = m1z;
  }
  return out;
}

static float hdist(float ax, float az, float bx, float bz) {
  float dx = ax - bx, dz = az - bz;
  return sqrtf(dx * dx + dz * dz);
}

int line_slots_join(const LineSlot *i, const LineSlot *j) {
  // The circle needs the last three points of i, and the direction test needs the first two of j.
  if (i->count <= 2 || j->count <= 1) return 0;
  const LinePoint *e = &i->points[i->count - 1];
  // Speeds are compared by magnitude because airborne points carry a negative one. Line j may
  // start at most 15 ft/s slower than i ends; a faster start is not limited.
  if (fabsf(e->speed) > fabsf(j->points[0].speed) + 15.0f) return 0;
  LinePoint Z = line_circle_extrapolate(&i->points[i->count - 3], &i->points[i->count - 2], e);
  float R0 = hdist(Z.x, Z.z, e->x, e->z);
  float d0 = hdist(Z.x, Z.z, j->points[0].x, j->points[0].z);
  float d1 = hdist(Z.x, Z.z, j->points[1].x, j->points[1].z);
  // The lower bound is held at 0 because squaring a negative one would turn it into a positive
  // limit for radii under 2.5 ft.
  float lo = fmaxf(R0 - 2.5f, 0.0f), hi = R0 + 2.5f;
  if (!(lo * lo <= d0 * d0 && d0 * d0 <= hi * hi)) return 0;
  // The second point of j must be about as far from the centre as its first, so j runs along the
  // arc and not across it.
  return fabsf(d1 - d0) <= 2.0f;
}

// ---- expected time and eviction ----

int line_slot_expected_time(const LineSlot *l) {
  int64_t e;
  if (l->tests > 0) {
    // Average time plus up to 640 ticks by share of failures. A sum of 8000 over 4 tests with 4
    // failures gives 2000 + 320 = 2320.
    e = (int64_t)l->sum_two_section_time / l->tests + (int64_t)640 * l->failures / ((int64_t)l->tests + l->failures);
  } else {
    // An untested line is charged a quarter more than its recorded time, plus the full 640 once it
    // has failed: 2000 becomes 2500, or 3140.
    e = (int64_t)l->two_section_time * 5 / 4;
    if (l->failures > 0) e += 640;
  }
  if (e > 2147483647) e = 2147483647;
  if (e < -2147483647) e = -2147483647;
  return (int)e;
}

int line_slot_pick_evict(int row) {
  if (row < 0 || row >= lines_rows()) return -1;
  LineSlot *slots = line_slots[row];
  int good = 0;
  for (int i = 0; i < LINE_SLOTS; i++)
    if (slots[i].tests > slots[i].failures) good++;
  int best = -1;
  int64_t best_e = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    const LineSlot *l = &slots[i];
    if (l->count <= 0) continue;
    // While a row has 22 or fewer slots with more tests than failures, those slots are protected.
    // If nothing else is filled, the result is -1.
    if (good <= 22 && l->tests > l->failures) continue;
    int64_t e = line_slot_expected_time(l);
    int alone = 1;
    for (int k = 0; k < LINE_SLOTS && alone; k++) {
      if (k == i || slots[k].count <= 0) continue;
      float dx = slots[k].points[0].x - l->points[0].x, dy = slots[k].points[0].y - l->points[0].y,
            dz = slots[k].points[0].z - l->points[0].z;
      // The limit is a squared distance, so another line starting within 2 ft ends the loner's
      // bonus.
      if (dx * dx + dy * dy + dz * dz < 4.0f) alone = 0;
    }
    if (alone) e = e * 3 / 4;  // a line with a start of its own stays longer
    // The slowest expected time loses its place; on a tie the lower slot index stays chosen.
    if (best < 0 || e > best_e) {
      best = i;
      best_e = e;
    }
  }
  return best;
}

// ---- pruning ----

static int lines_cross(const LineSlot *a, const LineSlot *b) {
  // Two segments cross when each one straddles the line through the other; one test alone would
  // also accept segments that merely point at each other. Height plays no part.
  for (int i = 0; i + 1 < a->count; i++)
    for (int j = 0; j + 1 < b->count; j++)
      if (line_seg_straddles(&b->points[j], &b->points[j + 1], &a->points[i], &a->points[i + 1]) &&
          line_seg_straddles(&a->points[i], &a->points[i + 1], &b->points[j], &b->points[j + 1]))
        return 1;
  return 0;
}

// 1 when slot a is the better choice to drop than slot b on equal crossings.
static int drop_before(const LineSlot *a, const LineSlot *b) {
  if ((a->tests > 0) != (b->tests > 0)) return a->tests > 0;
  if (a->tests > 0) return a->sum_two_section_time / a->tests < b->sum_two_section_time / b->tests;
  return a->two_section_time < b->two_section_time;
}

void lines_prune(void) {
  for (int r = 0; r < lines_first_lap_sections(); r++) {
    LineSlot *slots = line_slots[r];
    int used = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (slots[i].count > 0) used++;
    // Only rows with 44 or 45 lines enter. The count falls by two per round, so 45 becomes 43 and
    // one round always ends the loop.
    while (used >= 44) {
      int crossings[LINE_SLOTS] = {0};
      for (int a = 0; a < LINE_SLOTS; a++) {
        if (slots[a].count < 2) continue;
        for (int b = a + 1; b < LINE_SLOTS; b++) {
          if (slots[b].count < 2) continue;
          if (lines_cross(&slots[a], &slots[b])) {
            crossings[a]++;
            crossings[b]++;
          }
        }
      }
      int drop = -1;
      for (int i = 0; i < LINE_SLOTS; i++) {
        // Lines that cross nothing are not candidates here, though the eviction step below may
        // still take them.
        if (crossings[i] == 0) continue;
        if (drop < 0 || crossings[i] > crossings[drop] ||
            (crossings[i] == crossings[drop] && drop_before(&slots[i], &slots[drop])))
          drop = i;
      }
      if (drop >= 0) line_slot_empty(&slots[drop]);
      // Runs after the first drop, so the protected count and the lone-start test see the row
      // without that line.
      int evict = line_slot_pick_evict(r);
      if (evict >= 0) line_slot_empty(&slots[evict]);
      used -= 2;
    }
  }
}

// ---- chain search ----

static int bit_length(int64_t x) {
  int n = 0;
  while (x > 0) {
    n++;
    x >>= 1;
  }
  return n;
}

int line_slot_cost(const LineSlot *l, int type) {
  if (type >= 0 && type <= 2) {
    // Types 0 and 1 want five tests, type 2 just one. The high cost discourages a line without
    // forbidding it, so a chain can still pass through where nothing better joins.
    if ((type < 2 && l->tests < 5) || (type == 2 && l->tests <= 0)) return 1000000;
    static const float mult[3] = {1.0f, 1.1428572f, 4.0f};
    float avg = (float)l->sum_section_time / (float)l->tests;
    // The failure share is weighted by type and held at 1. With 9 tests and 1 failure, type 0 adds
    // about 64 ticks and type 2 about 256.
    float f = (float)l->failures / (float)((int64_t)l->tests + l->failures) * mult[type];
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    return (int)(avg + f * 640.0f);
  }
  int64_t tests = l->tests, failures = l->failures;
  // For the other types, a line that has failed more than four times as often as it succeeded,
  // over more than five runs, is made costly.
  if (tests + failures > 5 && failures > 4 * tests) return 100000;
  int64_t x = tests + 4 * failures;
  // Grows with the bit length, so little-tried lines are cheaper: 3 tests and 1 failure give x =
  // 7, three bits, cost 7000, while an untried line costs 0.
  return x == 0 ? 0 : (bit_length(x) + 4) * 1000;
}

// Slots of a row that can take part in a junction (at least two points).
static int row_active(int row, int *list) {
  int n = 0;
  for (int i = 0; i < LINE_SLOTS; i++)
    if (line_slots[row][i].count > 1) list[n++] = i;
  return n;
}

void line_chain_dp(uint8_t *work, int32_t T[LINE_SLOTS][LINE_SLOTS], int a, int b, int type) {
  // Filled before any early return, so callers can always read T.
  for (int j = 0; j < LINE_SLOTS; j++)
    for (int n = 0; n < LINE_SLOTS; n++) T[j][n] = LINE_CHAIN_NONE;
  if (!line_slots || b <= 0) return;
  // LINE_SLOTS marks "no predecessor". There are b - 1 layers because the slot before the first
  // junction is the start slot itself.
  if (work) memset(work, LINE_SLOTS, (size_t)(b - 1) * LINE_SLOTS * LINE_SLOTS);
  int cur[LINE_SLOTS], next[LINE_SLOTS];
  int32_t cost[LINE_SLOTS];
  uint8_t joins[LINE_SLOTS][LINE_SLOTS];
  static int32_t U[LINE_SLOTS][LINE_SLOTS];
  for (int N = a; N < a + b; N++) {
    // N + 1 reaches one section past the range. On the normal lap it wraps to the lap's first row,
    // which is what closes the loop.
    int r0 = line_row_of_section(N), r1 = line_row_of_section(N + 1);
    if (r0 < 0 || r1 < 0) return;
    int nc = row_active(r0, cur), nn = row_active(r1, next);
    for (int x = 0; x < nc; x++) {
      const LineSlot *k = &line_slots[r0][cur[x]];
      cost[cur[x]] = line_slot_cost(k, type);
      // Only pairs of active slots are filled in, and the code below reads no others; the rest of
      // the array is uninitialised.
      for (int y = 0; y < nn; y++) joins[cur[x]][next[y]] = (uint8_t)line_slots_join(k, &line_slots[r1][next[y]]);
    }
    if (N == a) {
      // The first section has no predecessor: each start slot pays its own cost for every slot it
      // joins.
      for (int x = 0; x < nc; x++)
        for (int y = 0; y < nn; y++)
          if (joins[cur[x]][next[y]]) T[cur[x]][next[y]] = cost[cur[x]];
      continue;
    }
    uint8_t *bp = work ? work + (size_t)(N - a - 1) * LINE_SLOTS * LINE_SLOTS : nullptr;
    for (int j = 0; j < LINE_SLOTS; j++) {
      // U collects the costs for section N + 1 while T still holds those for section N, which the
      // inner loop reads.
      for (int n = 0; n < LINE_SLOTS; n++) U[j][n] = LINE_CHAIN_NONE;
      // Only start slots with some chain so far can lead anywhere.
      int any = 0;
      for (int x = 0; x < nc && !any; x++) any = T[j][cur[x]] < LINE_CHAIN_NONE;
      if (!any) continue;
      for (int y = 0; y < nn; y++) {
        int n = next[y];
        int64_t best = LINE_CHAIN_NONE;
        int bk = LINE_SLOTS;
        for (int x = 0; x < nc; x++) {
          int k = cur[x];
          if (!joins[k][n] || T[j][k] >= LINE_CHAIN_NONE) continue;
          // The slot being left is paid for, not the one being entered. The final slot's cost is
          // therefore absent, and a closed lap counts its shared slot once.
          int64_t c = (int64_t)T[j][k] + cost[k];
          // Ties keep the lowest slot. Since best starts at LINE_CHAIN_NONE, a sum that reaches
          // that value counts as no chain.
          if (c < best) {
            best = c;
            bk = k;
          }
        }
        U[j][n] = (int32_t)best;
        if (bp) bp[j * LINE_SLOTS + n] = (uint8_t)bk;
      }
    }
    memcpy(T, U, sizeof U);
  }
}

// Fills the entries of sections a .. a+b-1 from start slot `start`, ending into
// slot `end` of section a+b.
static void chain_trace(int32_t *table, const uint8_t *work, int a, int b, int start, int end) {
  int n = end;
  for (int N = a + b - 1; N >= a; N--) {
    int slot;
    if (N == a) {
      slot = start;
    } else {
      // Layer N - a - 1 holds the slot of section N from which the best chain of this start
      // entered slot n of section N + 1.
      slot = work[(size_t)(N - a - 1) * LINE_SLOTS * LINE_SLOTS + start * LINE_SLOTS + n];
    }
    if (slot >= LINE_SLOTS) {
      // Without a predecessor the chain is broken, so this section and all earlier ones get no
      // pick.
      for (int M = N; M >= a; M--) table[line_row_of_section(M)] = 0;
      return;
    }
    const LineSlot *l = &line_slots[line_row_of_section(N)][slot];
    // A line with fewer than five tests is left out of the table, but the trace still passes
    // through it to reach the earlier sections.
    table[line_row_of_section(N)] = l->tests >= 5 ? l->id : 0;
    n = slot;
  }
}

void line_chain_pick(int32_t *table, int type) {
  int rows = lines_rows();
  if (rows <= 0 || !table) return;
  for (int r = 0; r < rows; r++) table[r] = 0;
  int Fs = first_sections, Ns = normal_sections;
  // Both searches share one back-pointer buffer, so it is sized for the longer of the two.
  int span = Fs > Ns ? Fs : Ns;
  uint8_t *work = (uint8_t *)xmalloc((size_t)(span > 0 ? span : 1) * LINE_SLOTS * LINE_SLOTS);
  static int32_t T[LINE_SLOTS][LINE_SLOTS];
  int s = 0;
  if (Ns > 0) {
    line_chain_dp(work, T, Fs, Ns, type);
    // The diagonal holds chains that return to their own start slot, so the chosen lap can be
    // repeated endlessly.
    for (int j = 1; j < LINE_SLOTS; j++)
      if (T[j][j] < T[s][s]) s = j;
    if (debug_level) wexo_log("Normal lap: %f\n", T[s][s] / 128.0);
    chain_trace(table, work, Fs, Ns, s, s);
  }
  if (Fs > 0) {
    // The first lap is searched second because it must lead into slot s, where the chosen normal
    // lap begins.
    line_chain_dp(work, T, 0, Fs, type);
    int m = 0;
    for (int j = 1; j < LINE_SLOTS; j++)
      if (T[j][s] < T[m][s]) m = j;
    if (debug_level) wexo_log("First lap: %f\n", T[m][s] / 128.0);
    chain_trace(table, work, 0, Fs, m, s);
  }
  free(work);
}

void line_picks_compute(void) {
  int rows = lines_rows();
  if (rows <= 0) return;
  for (int t = 0; t < 3; t++) line_chain_pick(line_picks + (size_t)t * rows, t);
}
