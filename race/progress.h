// Gate progress: which gates a rider has passed, its laps and lap times. The race
// is the first-lap gate list once, then the normal-lap list over and over; a
// position p counts along that sequence from 0. race_progress_step and
// race_laps_done are declared in race/race.h.
#ifndef RACE_PROGRESS_H
#define RACE_PROGRESS_H

struct Bike;

// Nonzero when the loaded track has timing gates (both lap lists non-empty).
int race_has_gates(void);
// Entry of the gate sequence at position p (p >= 0): a gate number, + 100000 when it
// does not end a section; -1 without gates or for p < 0.
int race_gate_entry(int p);
// The checkpoint of position p (flag removed), or -1.
int race_gate_of(int p);
// 1 when position p ends a section (its entry is below 100000).
int race_position_ends_section(int p);
// 1 when position p is the last of a lap (p = F - 1 + k N).
int race_position_ends_lap(int p);
// Section-ending positions among 0 .. n - 1.
int race_sections_passed(int n);
// Storage row of section s in the riding-line database.
int race_section_row(int s);
// Laps done with g gates passed: 0 below F, else (g - F) div N + 1; 0 without gates.
int race_laps_for_gates(int g);
// Gates passed g when g < F, else (g - F) mod N + 1; 0 without gates.
int race_lap_gate_index(const Bike *b);
// Seconds of lap k (1-based; k < 0 the last completed lap), single precision; 0 without
// gates, for a lap not done yet or when a stamp it needs is missing.
float race_lap_time(Bike *b, int k);
// Ticks of lap k the same way (0 when unknown); the results use these.
int race_lap_ticks(Bike *b, int k);

#endif
