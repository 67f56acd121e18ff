// The riding-line side of gate progress: a human's path through two sections becomes
// a candidate line at each section end (stored unless canceled, a duplicate or too
// slow); a robot's picked lines are credited when ridden on course and charged with
// a failure otherwise.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/progress.h"
#include "race/progress_local.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race/robot/lines.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"

// Keeps the riding-line database up to date at section ends. A human's samples go into two buffers
// by section parity; when section a ends, store_candidate turns the buffer of section a - 1 into a
// line, timed over that section and over both. A robot holds the ids of its picked lines in a
// four-entry ring indexed by section & 3, and its section ends and failures look those ids up to
// add times or failures. gate_passed must have stamped the position before either section-end
// function runs.
static void clear_path(Bike *b, int parity) {
  b->sampled_paths[parity].count = 0;
  b->path_invalid_bits &= ~(1 << parity);
}

static void empty_paths(Bike *b) {
  b->sampled_paths[0].count = 0;
  b->sampled_paths[1].count = 0;
}

static void clear_ring(Bike *b) {
  for (int k = 0; k < 4; k++) b->picked_lines[k] = 0;
}

// Ring entries hold ids, not pointers, because a slot can be refilled under a new id; a stale id
// then finds nothing and the new line is left alone. Id 0 means no pick.
static LineSlot *slot_with_id(int section, int id) {
  int row = line_row_of_section(section);
  if (row < 0 || id == 0) return nullptr;
  for (int i = 0; i < LINE_SLOTS; i++)
    if (line_slots[row][i].id == id) return &line_slots[row][i];
  return nullptr;
}

// The line picked for a section gets one more failure; its ring entry is cleared.
static void charge_pick(Bike *b, int section) {
  int *entry = &b->picked_lines[section & 3];
  LineSlot *l = slot_with_id(section, *entry);
  *entry = 0;
  if (l && l->failures < LINE_COUNT_CAP) l->failures++;
}

void progress_robot_failure(Bike *b) {
  if (line_slots) {
    int g = bike_gates_passed(b);
    charge_pick(b, race_sections_passed(g));
    int last = bike_gate_tick(b, g - 1);
    // Failing within a second of the last gate also blames the section that gate belonged to. If
    // the gate ended no section, both calls name the same entry, which the first has already
    // zeroed, so nothing is charged twice.
    if (g > 0 && last >= 0 && (race_tick - last) * (1.0 / 128.0) < 1.0) charge_pick(b, race_sections_passed(g - 1));
  }
  clear_ring(b);
}

// The two section ends before position p (the race start counts as -1).
static void previous_section_ends(int p, int *b0, int *b1) {
  // Searches backwards, nearest end first: with section ends at 2, 5 and 8, p = 8 gives b1 = 5 and
  // b0 = 2, while p = 5 gives b1 = 2 and b0 = -1.
  int found[2] = {-1, -1}, n = 0;
  for (int q = p - 1; q >= 0 && n < 2; q--)
    if (race_position_ends_section(q)) found[n++] = q;
  *b1 = found[0];
  *b0 = found[1];
}

static int stamped(Bike *b, int from, int to) {
  for (int q = from < 0 ? 0 : from; q <= to; q++)
    if (bike_gate_tick(b, q) < 0) return 0;
  return 1;
}

static int stamp_or_start(Bike *b, int q) { return q < 0 ? 0 : bike_gate_tick(b, q); }

static int same_line(const LineSlot *slot, const LinePoint *pts, int count) {
  if (slot->count != count) return 0;
  for (int k = 0; k < count; k++) {
    const LinePoint &a = slot->points[k], &c = pts[k];
    float dx = a.x - c.x, dy = a.y - c.y, dz = a.z - c.z;
    // Both tolerances are 1/16, the distance one being compared squared as 1/256. Lean is not
    // compared.
    if (fabsf(a.speed - c.speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 0.00390625f) return 0;
  }
  return 1;
}

static void store_candidate(Bike *b, int p) {
  int a = race_sections_passed(p);
  // The first section end has no section before it, so there is no line to store yet.
  if (a <= 0 || !line_slots) return;
  int b0, b1;
  previous_section_ends(p, &b0, &b1);
  // A single missed gate from b0 to p drops the candidate, since the times would not describe a
  // complete ride.
  if (!stamped(b, b0, p)) return;
  int t0 = stamp_or_start(b, b0), t1 = bike_gate_tick(b, b1), t2 = bike_gate_tick(b, p);
  int64_t section_time = (int64_t)t1 - t0, T = (int64_t)t2 - t0;
  int l = a - 1, r = line_row_of_section(l), parity = l & 1;
  if (r < 0) return;
  const GrowVec *path = &b->sampled_paths[parity];
  const LinePoint *pts = (const LinePoint *)path->data;
  if (path->count <= 0 || (b->path_invalid_bits & (1 << parity))) {
    if (debug_level) wexo_log("auto pilot: %d canceled\n", r);
    return;
  }
  for (int i = 0; i < LINE_SLOTS; i++)
    if (same_line(&line_slots[r][i], pts, path->count)) {
      if (debug_level) wexo_log("auto pilot: %d rejected (duplicate)\n", r);
      return;
    }
  int fill = -1;
  for (int i = 0; i < LINE_SLOTS && fill < 0; i++)
    if (line_slots[r][i].count <= 0) fill = i;
  if (fill < 0) fill = line_slot_pick_evict(r);
  if (fill < 0) return;
  LineSlot *slot = &line_slots[r][fill];
  // An empty slot gets a limit that any time up to LINE_NO_TIME meets. For a filled one the
  // candidate must beat the expected time by a fifth: T = 1280 becomes 1600, so a slot expected at
  // 1599 stays.
  int64_t X = slot->count <= 0 ? (int64_t)LINE_NO_TIME * 5 / 4 : line_slot_expected_time(slot);
  if (T * 5 / 4 > X) {
    if (debug_level) wexo_log("auto pilot: %d rejected (too slow)\n", r);
    return;
  }
  if (debug_level) {
    double tests = slot->tests;
    wexo_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", r,
             slot->section_time / 128.0, slot->two_section_time / 128.0, slot->tests, slot->failures,
             tests > 0 ? slot->sum_section_time / tests / 128.0 : 0.0,
             tests > 0 ? slot->sum_two_section_time / tests / 128.0 : 0.0, section_time / 128.0, T / 128.0);
  }
  // The slot needs its own copy because the path buffer is emptied and reused for the next
  // section.
  LinePoint *copy = (LinePoint *)xmalloc(sizeof(LinePoint) * (size_t)path->count);
  memcpy(copy, pts, sizeof(LinePoint) * (size_t)path->count);
  free(slot->points);
  slot->points = copy;
  slot->count = path->count;
  slot->section_time = (int32_t)section_time;
  slot->two_section_time = (int32_t)T;
  slot->tests = 0;
  slot->best_section_time = slot->best_two_section_time = LINE_NO_TIME;
  slot->sum_section_time = slot->sum_two_section_time = 0;
  slot->failures = 0;
  // The new id cuts off robots that still hold the old line's id, so their results are not booked
  // on this one.
  slot->id = ++line_serial;
}

void progress_section_end_human(Bike *b, int p, int offset) {
  if (offset != 0) {  // the section end was not ridden through: no candidate
    empty_paths(b);
    return;
  }
  store_candidate(b, p);
  // Position p ended a section, so p + 1 has the parity of the buffer just offered; it is emptied
  // for the section now starting. The other buffer stays for the next candidate.
  clear_path(b, race_sections_passed(p + 1) & 1);
}

// On course: within 4 ft of the followed line near its progress, at no less than
// 15/16 of the line's speed there.
static int on_course(Bike *b) {
  const GrowVec *line = &b->followed_line;
  int count = line->count;
  if (count <= 0) return 0;
  const LinePoint *pts = (const LinePoint *)line->data;
  int J = (int)autopilot_line_progress(b);
  // Before the first point or past the last, both indices meet on one point; dd is then 0 and the
  // test becomes the plain distance to that point.
  int i = J - 1 < 0 ? 0 : J - 1, j = J < 0 ? 0 : J;
  if (i > count - 1) i = count - 1;
  if (j > count - 1) j = count - 1;
  const LinePoint &P = pts[i], &Q = pts[j];
  dBodyID frame = bike_frame_body(b);
  const dReal *pos = dBodyGetPosition(frame), *vel = dBodyGetLinearVel(frame);
  double v = sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  double d[3] = {Q.x - P.x, Q.y - P.y, Q.z - P.z}, e[3] = {pos[0] - P.x, pos[1] - P.y, pos[2] - P.z};
  double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], f = dd > 0 ? (e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / dd : 0;
  double dist2 = 0;
  for (int k = 0; k < 3; k++) {
    double off = e[k] - f * d[k];
    dist2 += off * off;
  }
  // Speeds are compared by magnitude because airborne points are stored negative. One of the two
  // points must reach 15/16 of the bike's speed: at 32, a point of 30 is enough.
  return dist2 <= 16.0 && (fabs(P.speed) >= 0.9375 * v || fabs(Q.speed) >= 0.9375 * v);
}

void progress_section_end_robot(Bike *b, int p) {
  int a = race_sections_passed(p);
  if (a >= 1 && line_slots) {
    if (!on_course(b)) {
      // Leaving the line is blamed on the section just ended; clearing the ring also gives up the
      // credit pending for the one before.
      charge_pick(b, a);
      clear_ring(b);
    } else {
      int b0, b1;
      previous_section_ends(p, &b0, &b1);
      int missed = -1;
      // These gates belong to section a - 1, so a miss here is charged to that section's pick. A
      // miss after b1 brings neither charge nor credit.
      for (int q = b0 + 1; q <= b1 && missed < 0; q++)
        if (bike_gate_tick(b, q) < 0) missed = q;
      if (missed >= 0) {
        charge_pick(b, race_sections_passed(missed));
        clear_ring(b);
      } else if (stamped(b, b0, p)) {
        // Credit comes one section late, because the two-section time of the line picked for a - 1
        // is known only now.
        LineSlot *l = slot_with_id(a - 1, b->picked_lines[(a - 1) & 3]);
        if (l) {
          int t0 = stamp_or_start(b, b0), t1 = bike_gate_tick(b, b1), t2 = bike_gate_tick(b, p);
          int s1 = t1 - t0, s2 = t2 - t0;
          if (l->tests < LINE_COUNT_CAP) l->tests++;
          if (s1 < l->best_section_time) l->best_section_time = s1;
          if (s2 < l->best_two_section_time) l->best_two_section_time = s2;
          // Summed in 64 bits and then capped, so the 32-bit totals stop at LINE_SUM_CAP instead
          // of wrapping.
          int64_t sum1 = (int64_t)l->sum_section_time + s1, sum2 = (int64_t)l->sum_two_section_time + s2;
          l->sum_section_time = (int32_t)(sum1 > LINE_SUM_CAP ? (int64_t)LINE_SUM_CAP : sum1);
          l->sum_two_section_time = (int32_t)(sum2 > LINE_SUM_CAP ? (int64_t)LINE_SUM_CAP : sum2);
        }
      }
    }
  }
  empty_paths(b);
}

// A finished robot slows down along the rest of its line, to a quarter of its speed.
void progress_robot_finished(Bike *b) {
  GrowVec *line = &b->followed_line;
  int K = line->count, J = (int)autopilot_line_progress(b);
  if (J < 0) J = 0;
  LinePoint *pts = (LinePoint *)line->data;
  // The factor falls linearly from 1 at J: with J = 10 and K = 20, point 15 keeps 0.625 and point
  // 19 keeps 0.325 of its speed. When J >= K the loop does not run, so K - J is never a zero
  // divisor.
  for (int j = J; j < K; j++) pts[j].speed *= 0.75f * (float)(K - j) / (float)(K - J) + 0.25f;
}
