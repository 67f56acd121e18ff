// Stand-in: roost.
#include "sim/roost/roost.h"

// For tests only, while this stand-in lasts: the emitters in call order.
Bike *roost_stub_emitters[64];
int roost_stub_emitter_count;

void roost_emit_step(Bike *bike, int) {
  if (roost_stub_emitter_count < 64) roost_stub_emitters[roost_stub_emitter_count++] = bike;
}
void roost_update(void) {}
