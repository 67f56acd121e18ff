// "timing_gates" on arbitrary text: the kept tables stay within their limits,
// every lap entry names a gate that exists, and a rejected file keeps nothing.
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "sim/physics/shape.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

// Reads one input with gates_read, checks the global tables it leaves, then releases them so that
// the next input in the same process starts afresh. Each starting gate comes with one statue, so
// the statue list is set up before the read and must end with the same count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  fs_open_memory(&s, data, (int32_t)size);
  gates_read(&s);
  if (starting_gate_count < 0 || starting_gate_count > GATES_MAX_STARTING) abort();
  if (track_statues.count != starting_gate_count) abort();
  for (int g = 0; g < starting_gate_count; g++) {
    float a = starting_gate_angle[g];
    // A NaN angle fails the range test but is let through by a == a, which is false for NaN.
    if (!(a >= -3.1416f && a <= 3.1416f) && a == a) abort();
  }
  if (timing_gate_count == 0) {
    if (gate_table || lap_gates || first_lap_count || normal_lap_count) abort();
  } else {
    if (timing_gate_count > GATES_MAX_CHECKPOINTS || first_lap_count < 1 || normal_lap_count < 1) abort();
    if (first_lap_count > GATES_MAX_LAP_ENTRIES || normal_lap_count > GATES_MAX_LAP_ENTRIES) abort();
    if (first_lap_sections < 1 || normal_lap_sections < 1) abort();
    for (int k = 0; k < first_lap_count + normal_lap_count; k++) {
      // An entry of GATE_NO_SECTION or more is a gate number with that constant added:
      // GATE_NO_SECTION + 3 still names gate 3, hence the remainder.
      int e = lap_gates[k] % GATE_NO_SECTION;
      if (lap_gates[k] < 0 || lap_gates[k] >= 2 * GATE_NO_SECTION || e >= timing_gate_count) abort();
    }
    for (int k = 0; k < 600; k++) {
      int g = gates_sequence_gate(k);
      if (g < 0 || g >= timing_gate_count) abort();
    }
  }
  gates_free();
  starting_gate_count = 0;
  TrackObjectInstance *st = (TrackObjectInstance *)track_statues.data;
  // The shape pointers live in the vector's records, so the shapes go first.
  for (int i = 0; i < track_statues.count; i++) shape_free(st[i].shape);
  growvec_free(&track_statues);
  return 0;
}
