// Stand-in: robot riders.
#include "race/robot/autopilot.h"
void autopilot_step(Bike *) {}
