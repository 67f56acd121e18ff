// Stand-in declarations of the timing gates until the gate reader lands.
#ifndef WORLD_TRACK_GATES_H
#define WORLD_TRACK_GATES_H

#include <stdint.h>

enum { GATE_NO_SECTION = 100000 };

struct TimingGate {
  float pos[3];
  float dir[3];
  float radius;
  int32_t hazard;
};

extern TimingGate *gate_table;
extern int timing_gate_count;
extern int *lap_gates;
extern int first_lap_count, normal_lap_count;
extern int first_lap_sections, normal_lap_sections;

#endif
