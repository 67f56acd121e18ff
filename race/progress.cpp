// Gate progress: the per-tick gate search, stamps, laps, the finish rule and path
// sampling for the riding lines.
#include "race/progress.h"

#include <math.h>
#include <stdint.h>

#include "core/util/util.h"
#include "race/progress_local.h"
#include "race/race.h"
#include "race/standings.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/track/gates.h"

// Turns the front wheel's position into race progress. On each step race_progress_step tests a few
// positions around gates_passed and hands at most one to gate_passed, which stamps the tick, calls
// the human or robot section-end handler, updates gates_passed and applies the finish rule at a
// lap end. The arithmetic helpers fold a position onto the two lap lists, and race_has_gates keeps
// them from dividing by an empty normal lap.
int race_has_gates(void) {
  return gate_table && timing_gate_count > 0 && lap_gates && first_lap_count > 0 && normal_lap_count > 0;
}

// With 5 first-lap and 4 normal-lap entries, p = 11 gives 5 + 6 % 4 = 7. Callers check
// race_has_gates and p >= 0 first.
static int lap_index(int p) {
  if (p < first_lap_count) return p;
  return first_lap_count + (p - first_lap_count) % normal_lap_count;
}

int race_gate_entry(int p) {
  if (p < 0 || !race_has_gates()) return -1;
  return lap_gates[lap_index(p)];
}

int race_gate_of(int p) {
  int e = race_gate_entry(p);
  if (e < 0) return -1;
  int g = e >= GATE_NO_SECTION ? e - GATE_NO_SECTION : e;
  return g < timing_gate_count ? g : -1;
}

int race_position_ends_section(int p) {
  int e = race_gate_entry(p);
  return e >= 0 && e < GATE_NO_SECTION;
}

int race_position_ends_lap(int p) {
  if (p < 0 || !race_has_gates()) return 0;
  // q is 0 at the end of the first lap and a multiple of N after it: with F = 5 and N = 4,
  // positions 4, 8 and 12 end laps.
  int q = p + 1 - first_lap_count;
  return q >= 0 && q % normal_lap_count == 0;
}

int race_sections_passed(int n) {
  if (n <= 0 || !race_has_gates()) return 0;
  int F = first_lap_count, N = normal_lap_count, count = 0;
  if (n < F) {
    for (int p = 0; p < n; p++) count += lap_gates[p] < GATE_NO_SECTION;
    return count;
  }
  int64_t laps = (n - F) / N;
  int rest = (n - F) % N;
  for (int k = 0; k < rest; k++) count += lap_gates[F + k] < GATE_NO_SECTION;
  int64_t s = (int64_t)first_lap_sections + laps * normal_lap_sections + count;
  return s > INT32_MAX ? INT32_MAX : (int)s;
}

int race_section_row(int s) {
  if (s < 0) return -1;
  if (s < first_lap_sections || normal_lap_sections <= 0) return s;
  return first_lap_sections + (s - first_lap_sections) % normal_lap_sections;
}

int race_laps_for_gates(int g) {
  if (!race_has_gates() || g < first_lap_count) return 0;
  return (g - first_lap_count) / normal_lap_count + 1;
}

int race_laps_done(Bike *b) { return b ? race_laps_for_gates(bike_gates_passed(b)) : 0; }

int race_lap_gate_index(const Bike *b) {
  if (!b || !race_has_gates()) return 0;
  int g = bike_gates_passed(b);
  if (g < first_lap_count) return g;
  // Runs from 1 to N after the first lap, not from 0: with F = 5 and N = 4, g = 5 gives 1, 8 gives
  // 4 and 9 gives 1 again.
  return (g - first_lap_count) % normal_lap_count + 1;
}

int race_lap_ticks(Bike *b, int k) {
  if (!b || !race_has_gates()) return 0;
  int laps = race_laps_done(b);
  if (k < 0) k = laps;
  if (k <= 0 || k > laps) return 0;
  int64_t F = first_lap_count, N = normal_lap_count;
  // Lap k ends at position F - 1 + N (k - 1): with F = 5 and N = 4, lap 3 runs from the stamp of
  // position 8 to that of 12. Lap 1 has no earlier lap end, so it starts at the gate drop.
  int t0, t1 = bike_gate_tick(b, (int)(F - 1 + N * (k - 1)));
  if (k == 1) t0 = gate_drop_tick;
  else t0 = bike_gate_tick(b, (int)(F - 1 + N * (k - 2)));
  if (t0 < 0 || t1 < 0) return 0;
  return t1 - t0;
}

float race_lap_time(Bike *b, int k) {
  float t = (float)race_lap_ticks(b, k) * (1.0f / 128.0f);
  return t;
}

// One riding-line point of the frame: position, speed (negative in the air) and lean.
static void sample_path(Bike *b) {
  dBodyID frame = bike_frame_body(b);
  const dReal *pos = dBodyGetPosition(frame), *vel = dBodyGetLinearVel(frame);
  float speed = (float)sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  if (b->front_contact.depth <= 0 && b->rear_contact.depth <= 0) speed = -speed;
  float point[5] = {(float)pos[0], (float)pos[1], (float)pos[2], speed, bike_roll_angle(frame)};
  // The parity of the section count picks the buffer, so the previous section's samples survive
  // while the current section is recorded.
  growvec_append(&b->sampled_paths[race_sections_passed(b->gates_passed) & 1], point);
}

static float frame_speed(Bike *b) {
  const dReal *v = dBodyGetLinearVel(bike_frame_body(b));
  return (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Is the front wheel inside the gate of position p: within its radius and on the
// side its direction points to.
static int wheel_in_gate(Bike *b, int p) {
  int g = race_gate_of(p);
  if (g < 0) return 0;
  const TimingGate *gate = &gate_table[g];
  const dReal *w = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]);
  double dx = w[0] - gate->pos[0], dz = w[2] - gate->pos[2];
  return (double)gate->radius * gate->radius >= dx * dx + dz * dz && dx * gate->dir[0] + dz * gate->dir[2] >= 0;
}

// The finish rule at a lap end: the rider is done once it has ridden the final lap,
// or once the leader has passed the race's last gate.
static void finish_rule(Bike *b) {
  int64_t L = final_lap, F = first_lap_count, N = normal_lap_count;
  // E is the position of the final lap's last gate: F = 5, N = 4 and L = 3 give 12, so the leader
  // has passed it with 13 gates. A lapped rider then finishes at its own next lap end.
  int64_t E = L == 0 ? 0 : F - 1 + N * (L - 1);
  int leader_gates = standings_count > 0 ? standings_live[0].gates : 0;
  if (leader_gates <= E && race_laps_done(b) < L) return;
  b->finished = 1;
  if (b->personality != 0) progress_robot_finished(b);
}

static void gate_passed(Bike *b, int p, int offset) {
  // Must run before gates_passed changes, so that the mark lands on the path being recorded;
  // store_candidate later cancels a marked path.
  if (b->failure_state != 0) b->path_invalid_bits |= 1 << (race_sections_passed(b->gates_passed) & 1);
  b->gates_passed = p;
  // The section-end handlers read this stamp as their end time, so it is set before they run.
  bike_gate_tick_set(b, p, race_tick);
  if (race_position_ends_section(p)) {
    if (b->personality == 0) progress_section_end_human(b, p, offset);
    else progress_section_end_robot(b, p);
  }
  // Set before finish_rule, whose lap count must include this gate. A missed gate taken late moves
  // progress back: from 10, offset -2 leaves 9.
  b->gates_passed = p + 1;
  if (race_position_ends_lap(p) && !b->finished) finish_rule(b);
  race_results_update();
  b->failure_state = 0;
}

void race_progress_step(Bike *b) {
  if (!b || !race_has_gates() || b->finished) return;
  if (race_tick % 32 == 0 && b->personality == 0) sample_path(b);
  if (b->failure_state == 0 && race_tick * (1.0 / 128.0) > gate_drop_tick * (1.0 / 128.0) + 2.0 &&
      frame_speed(b) < 5.0f)
    b->failure_state = 1;
  if (b->failure_state == 1) {
    // State 2 lasts until a gate is passed, so a robot is charged once per failure.
    b->failure_state = 2;
    if (b->personality != 0) progress_robot_failure(b);
  }
  // -1 is never tried: the gate just passed
  static const int offsets[5] = {-3, -2, 0, 1, 2};
  int gap = 0;
  for (int i : offsets) {
    int p = b->gates_passed + i;
    if (p < 0) continue;
    if (bike_gate_tick(b, p) < 0) gap = 1;
    if (wheel_in_gate(b, p)) {
      // An earlier gate counts again only if it, or one before it in this search, has no stamp.
      if (i >= 0 || gap) {
        gate_passed(b, p, i);
        return;
      }
      continue;
    }
    // a lap cannot be completed by riding round its last gate
    if (race_position_ends_lap(p) && bike_gate_tick(b, p) < 0) return;
  }
}
