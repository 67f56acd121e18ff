// Stand-in: roost.
#include "sim/roost/roost.h"
void roost_emit_step(Bike *, int) {}
void roost_update(void) {}
