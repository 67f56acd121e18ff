// Stand-in: crashes and recovery (the rider never comes off).
#include "sim/physics/crash.h"
void bike_crash_detect(Bike *) {}
void bike_crashed_step(Bike *) {}
void bike_crash_action(Bike *) {}
void bike_crash_recover(Bike *) {}
void bike_tether(dBodyID, const float *, dBodyID, const float *, float) {}
