// Stand-in: slow-speed assists (none).
#include "sim/physics/assist.h"
void bike_pivot_assist(Bike *) {}
