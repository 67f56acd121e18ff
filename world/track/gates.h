// Timing gates and starting gates of the loaded track ("timing_gates").
//
// The race walks the first-lap list once, then the normal-lap list over and
// over. An entry below 100000 is a gate number that ends a riding-line section;
// 100000 + g names gate g without ending one. The tables stay valid from
// gates_load to gates_free (track_free); every reader may index them directly.
#ifndef WORLD_TRACK_GATES_H
#define WORLD_TRACK_GATES_H

#include <stdint.h>

struct Stream;

enum {
  GATES_MAX_STARTING = 40,
  GATES_MAX_CHECKPOINTS = 256,
  GATES_MAX_LAP_ENTRIES = 256,
  GATE_NO_SECTION = 100000  // entries from here on do not end a section
};

// One checkpoint.
struct TimingGate {
  float pos[3];
  float dir[3];    // as read: points along the direction of travel, not normalised
  float radius;
  int32_t hazard;  // set by the scene each frame: a fallen rider is about to pass
};

// ---- checkpoints and lap lists (null and 0 without gates) ----
extern TimingGate *gate_table;
extern int timing_gate_count;
extern int *lap_gates;            // first-lap entries, then normal-lap entries
extern int first_lap_count, normal_lap_count;
extern int first_lap_sections, normal_lap_sections;  // entries below 100000

// ---- starting gates (parallel arrays, starting_gate_count used) ----
extern int starting_gate_count;
extern float starting_gate_pos[GATES_MAX_STARTING][3];  // x, height offset, z as read
extern float starting_gate_angle[GATES_MAX_STARTING];   // radians in [-pi, pi]
extern float starting_gate_drop[GATES_MAX_STARTING];    // 1 up .. 0 down
extern int starting_gate_statue[GATES_MAX_STARTING];    // statue index, -1 none

// Forgets the previous gates (freeing them), then reads the file at path ("rb").
// A missing or damaged file leaves the track without timing gates; surplus
// entries beyond the table sizes are skipped with a console warning.
void gates_load(const char *path);
// The same over an open stream (the caller keeps it).
void gates_read(Stream *in);
// Writes "@" + track_folder + "/timing_gates"; 1, or 0 after "Can't open
// 'timing_gates'" on the console.
int gates_save(void);
// Writes the gates in the file's form to an open stream; 1 when every write succeeded.
int gates_write(Stream *out);
// Frees the gate and entry tables and the riding-line rows; counts become 0.
void gates_free(void);

// Normalises an angle outside [-pi, pi] into it.
float gates_normalise_angle(float angle);
// Entry k of the race gate sequence (the first-lap list once, then the normal
// lap repeated) without its 100000 flag; -1 without gates or for k < 0.
int gates_sequence_gate(int k);

#endif
