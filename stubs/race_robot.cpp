// Stand-in: robot riders and riding lines.
#include "race/robot/autopilot.h"
void autopilot_step(Bike *) {}
int lines_save(const char *) { return 0; }
void lines_clear(void) {}
