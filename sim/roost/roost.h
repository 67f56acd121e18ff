// Roost: material thrown by the rear wheel.
#ifndef SIM_ROOST_H
#define SIM_ROOST_H

struct Bike;

void roost_emit_step(Bike *bike, int simulated);
void roost_update(void);

#endif
