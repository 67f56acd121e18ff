// Standings: live order, the timed race's half-way and final laps, the end of the
// race, cut-track penalties and lap removal, then the results file and the series.
#include "race/standings.h"

#include <stdint.h>
#include <string.h>

#include "core/util/util.h"
#include "race/net/net.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/results.h"
#include "race/series.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"

// Keeps the live order of the riders, decides when the race is over and settles the final order
// with penalties. race_results_update drives it: it rebuilds the live table, fixes the final lap
// of a timed race, returns while a rider who counts is still going, then builds, penalises and
// sorts the final table. The leader and the section averages are read from the live table, so it
// must be current before a finish or a penalty is worked out.
enum { NOT_KNOWN = 1000000, NO_SAMPLE_TICKS = 7680 };

// The slot as last key leaves no two rows equal, so the order does not depend on how the sort
// treats ties.
int standings_cmp(const void *pa, const void *pb) {
  const StandingEntry *a = (const StandingEntry *)pa, *b = (const StandingEntry *)pb;
  if (a->gates != b->gates) return a->gates > b->gates ? -1 : 1;
  if (a->tick != b->tick) return a->tick < b->tick ? -1 : 1;
  return a->slot < b->slot ? -1 : (a->slot > b->slot ? 1 : 0);
}

void standings_reset(void) {
  // While this is set, race_results_update does nothing.
  results_final = 0;
  standings_count = 0;
  memset(standings_live, 0, sizeof standings_live);
  memset(standings_final, 0, sizeof standings_final);
}

static int build_table(StandingEntry *rows) {
  int n = 0;
  for (int slot = 0; slot < RIDER_SLOTS; slot++) {
    Bike *b = rider_bike[slot];
    if (!b) continue;
    int g = bike_gates_passed(b);
    rows[n].slot = slot;
    rows[n].gates = g;
    // Riders with no gate yet all get tick 0 and so stand in slot order.
    rows[n].tick = g > 0 ? bike_gate_tick(b, g - 1) : 0;
    n++;
  }
  heap_sort(rows, n, (int)sizeof(StandingEntry), standings_cmp);
  return n;
}

static Bike *leader(void) { return standings_count > 0 ? rider_bike[standings_live[0].slot] : nullptr; }

static int finished(Bike *b) {
  return bike_is_finished(b, final_lap, first_lap_count, normal_lap_count, leader());
}

// A locally driven rider of a spectating client takes no part.
static int spectated(int slot) {
  return net_online() && rider_driver[slot] == DRIVER_LOCAL && net_race_slot() == SLOT_NONE;
}

// Every position strictly between a and b holds a valid stamp, both ends too.
static int stretch_ticks(Bike *b, int start, int end, int64_t *out) {
  // A start below 0 means the start of the race, taken as tick 0.
  int t0 = start < 0 ? 0 : bike_gate_tick(b, start), t1 = bike_gate_tick(b, end);
  if (t0 < 0 || t1 < 0) return 0;
  for (int q = (start < 0 ? 0 : start + 1); q < end; q++)
    if (bike_gate_tick(b, q) < 0) return 0;
  if (t1 - t0 < 0) return 0;
  *out = t1 - t0;
  return 1;
}

int race_section_avg_time(int start, int end) {
  int64_t sum = 0;
  int samples = 0;
  int F = first_lap_count, N = normal_lap_count;
  if (!race_has_gates() || end <= start) return NO_SAMPLE_TICKS;
  for (int r = 0; r < standings_count; r++) {
    int slot = standings_live[r].slot;
    Bike *b = rider_bike[slot];
    if (!b || spectated(slot)) continue;
    int64_t t;
    // A stretch starting in the first lap is ridden once, so it gives one sample. Later ones recur
    // every N gates and are averaged per rider first, so a rider with many laps weighs no more
    // than another.
    if (start < F) {
      if (stretch_ticks(b, start, end, &t)) {
        sum += t;
        samples++;
      }
      continue;
    }
    int64_t lap_sum = 0;
    int laps = 0, w = end - start, gates = bike_gates_passed(b);
    // With F = 10, N = 8 and start 21, c runs 13, 21, 29 and so on: the same gate in each lap.
    for (int64_t c = F + (start - F) % N; c + w < gates; c += N)
      if (stretch_ticks(b, (int)c, (int)(c + w), &t)) {
        lap_sum += t;
        laps++;
      }
    if (laps >= 1 && lap_sum / laps >= 0) {
      sum += lap_sum / laps;
      samples++;
    }
  }
  return samples ? (int)(sum / samples) : NO_SAMPLE_TICKS;
}

static int64_t cut_penalty(Bike *b) {
  int64_t P = 0, prev = 0;
  int missed = 0, gates = bike_gates_passed(b);
  for (int q = 0; q < gates; q++) {
    int t = bike_gate_tick(b, q);
    if (t == -1) {
      missed++;
      continue;
    }
    if (missed > 0) {
      // With stamps 1000, -1, 1100 at positions 4 to 6 and an average of 300 from 4 to 6, 428
      // ticks are allowed and 100 were used, so 328 are added.
      int64_t allowed = (int64_t)race_section_avg_time(q - missed - 1, q) + 128;
      if (allowed > t - prev) P += allowed - (t - prev);
    }
    missed = 0;
    prev = t;
  }
  return P;
}

int race_cut_penalty(Bike *b) {
  if (!b) return 0;
  int64_t P = cut_penalty(b);
  return P > INT32_MAX ? INT32_MAX : (int)P;
}

int race_best_lap(Bike *b) {
  int L = race_laps_done(b), best = 2;
  for (int k = 3; k <= L; k++) {
    int tb = race_lap_ticks(b, best), tk = race_lap_ticks(b, k);
    // A time of 0 counts as no time and gives way to any later lap; equal times keep the earlier
    // lap.
    if (tb == 0 || (tk != 0 && tk < tb)) best = k;
  }
  return best;
}

// The final row of one rider: penalty ticks added, and whole laps taken away while
// the penalty is more than its best lap.
static void final_row(StandingEntry *row) {
  Bike *b = rider_bike[row->slot];
  if (!b) return;
  int64_t P = cut_penalty(b);
  int L = race_laps_done(b);
  if (L >= 2) {
    int64_t F = first_lap_count, N = normal_lap_count, best = race_best_lap(b);
    // Lap k ends at position F - 1 + N * (k - 1). With F = 10 and N = 8, lap 3 runs from 17 to 25.
    int64_t B = (int64_t)bike_gate_tick(b, (int)(F - 1 + N * (best - 1))) -
                bike_gate_tick(b, (int)(F - 1 + N * (best - 2)));
    // a lap without its stamps cannot be taken away
    if (B > 0)
      while (P > B && row->gates > F) {
        // A penalty of 2500 with a best lap of 1000 takes two laps and leaves 500 ticks to add.
        P -= B;
        row->gates -= (int)N;
      }
  }
  int64_t tick = (int64_t)row->tick + P;
  row->tick = tick > INT32_MAX ? INT32_MAX : (int)tick;
}

static int keeps_race_going(int slot) {
  if (!net_online()) return 1;
  if (spectated(slot)) return 0;
  // Online, another rider silent for a second or more no longer holds up the end of the race.
  if (slot != net_local_slot() && (race_tick - net_last_state_tick(slot)) * (1.0 / 128.0) >= 1.0) return 0;
  return 1;
}

void race_results_update(void) {
  if (results_final) return;
  standings_count = build_table(standings_live);
  Bike *lead = leader();
  int lead_laps = lead ? race_laps_done(lead) : 0;
  if (half_way_lap == NOT_KNOWN && race_tick >= race_length_ticks / 2) half_way_lap = lead_laps + 1;
  if (race_tick >= race_length_ticks) {
    if (final_lap == NOT_KNOWN) {
      // A leader with 4 laps done and race_laps 2 gives 7: the lap under way, then two more.
      final_lap = lead_laps + race_laps + 1;
    } else {
      // a late gate record shows a lap completed before the time ran out
      int64_t extra = (int64_t)final_lap - race_laps;
      // E is the last gate of the lap the leader was thought to be on when time ran out. A stamp
      // there before that moment means the lap was already done, so the final lap moves on by one.
      int64_t E = extra == 0 ? 0 : first_lap_count - 1 + (int64_t)normal_lap_count * (extra - 1);
      if (E >= 0 && E <= INT32_MAX)
        for (int r = 0; r < standings_count; r++) {
          int t = bike_gate_tick(rider_bike[standings_live[r].slot], (int)E);
          if (t > 0 && t < race_length_ticks) {
            final_lap++;
            break;
          }
        }
    }
  }
  for (int r = 0; r < standings_count; r++) {
    int slot = standings_live[r].slot;
    if (!finished(rider_bike[slot]) && keeps_race_going(slot)) return;
  }
  build_table(standings_final);
  // Penalties change only the final rows; the averages they rest on come from the live table, so
  // the order of this loop does not matter.
  for (int r = 0; r < standings_count; r++) final_row(&standings_final[r]);
  heap_sort(standings_final, standings_count, (int)sizeof(StandingEntry), standings_cmp);
  if (standings_count > 0 && finished(rider_bike[standings_final[0].slot])) results_write();
  // Must be set before the call below, which uses this flag to choose the final table and to count
  // the player without further checks.
  results_final = 1;
  series_record_result();
}
