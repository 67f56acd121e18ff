// Stand-in: track folder load and free, gates.
#include "world/track/track.h"
#include "world/track/gates.h"
int track_loaded(void) { return 0; }
void track_free(void) {}
void track_gates_tick(void) {}
TimingGate *gate_table;
int timing_gate_count;
int *lap_gates;
int first_lap_count, normal_lap_count;
int first_lap_sections, normal_lap_sections;
char track_folder[TRACK_NAME_MAX];
