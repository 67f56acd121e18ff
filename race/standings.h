// Standings: the live order of the race, the final order with cut-track penalties,
// the results file and the hand-over to the points series. The tables themselves
// (standings_live, standings_final, standings_count) are declared in race/race.h.
#ifndef RACE_STANDINGS_H
#define RACE_STANDINGS_H

struct Bike;
struct StandingEntry;

// Rebuilds the live table, settles the half-way and final laps of a timed race and,
// once every rider that counts is finished, builds the final table once, writes
// "results.txt" in the home folder and records the series result. Nothing once the
// results are final.
void race_results_update(void);
// Row order: more gates, then the earlier last-gate tick, then the lower slot.
int standings_cmp(const void *a, const void *b);
// Typical ticks from race position start to end over the live field; 7680 when no
// rider gives a sample.
int race_section_avg_time(int start, int end);
// Cut-track penalty of a rider in ticks: for every run of skipped gates, the field's
// time for the stretch + 1 s less the rider's own, when that is more.
int race_cut_penalty(Bike *b);
// The best lap (2 .. laps done; lap 1 never counts), 2 when fewer than two laps.
int race_best_lap(Bike *b);
// Clears the final flag and both tables (race set-up).
void standings_reset(void);

#endif
