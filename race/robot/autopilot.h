// Robot riders: the auto pilot that rides a Bike along riding lines.
#ifndef RACE_AUTOPILOT_H
#define RACE_AUTOPILOT_H

#include "race/robot/lines.h"

struct Bike;

void autopilot_step(Bike *rider);

#endif
