// The starting gates' fall after the drop: each gate statue tips forward about
// its hinge (local x) as its drop state runs from 1 down to 0 in 16 ticks.
#include <math.h>

#include "platform/wexo.h"
#include "race/race.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

void track_gates_tick(void) {
  int after = race_tick > gate_drop_tick;
  if (race_tick == gate_drop_tick + 1 && starting_gate_count > 0)
    wexo_log("Starting gates drop at tick %d\n", gate_drop_tick);
  TrackObjectInstance *statues = (TrackObjectInstance *)track_statues.data;
  for (int g = 0; g < starting_gate_count; g++) {
    int i = starting_gate_statue[g];
    if (i < 0 || i >= track_statues.count || starting_gate_drop[g] <= 0.0f) continue;
    TrackObjectInstance *s = &statues[i];
    if (after) {
      if (s->contact_tick == race_tick) continue;  // held up by a bike this tick
      starting_gate_drop[g] -= 8.0f / 128.0f;
      if (starting_gate_drop[g] < 0.0f) starting_gate_drop[g] = 0.0f;
    }
    float ground[9];
    terrain_object_matrix(ground, s->x, s->z, s->yaw);
    float a = starting_gate_drop[g] * (3.0f * 3.14159265f / 16.0f);
    float c = cosf(a), sn = sinf(a);
    // ground * rows (1 0 0), (0 c s), (0 -s c)
    for (int r = 0; r < 3; r++) {
      float x = ground[r * 3 + 0], y = ground[r * 3 + 1], z = ground[r * 3 + 2];
      s->rot[r * 3 + 0] = x;
      s->rot[r * 3 + 1] = y * c - z * sn;
      s->rot[r * 3 + 2] = y * sn + z * c;
    }
  }
}
