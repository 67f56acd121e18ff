// Stand-in: the processor test of the ground compositor.
#include "world/terrain/ground_mmx.h"
int ground_mmx;
int ground_detect_mmx(void) { return ground_mmx = 1; }
