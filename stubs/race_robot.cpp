// Stand-in: robot riders.
#include "race/robot/autopilot.h"
void autopilot_step(Bike *) {}
float autopilot_line_progress(Bike *) { return 0; }
