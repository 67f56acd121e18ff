// Robot riders: the auto pilot that rides a Bike along riding lines.
#ifndef RACE_AUTOPILOT_H
#define RACE_AUTOPILOT_H

#include "race/robot/lines.h"

struct Bike;

enum { ROBOT_RIDER_COUNT = 80 };

// One robot of the line-up pool; texture names may be null (row defaults).
struct RobotRiderIdentity {
  const char *number;
  const char *personality;
  const char *bike;
  const char *gear, *helmet, *graphics, *wheels;
};
// Row 0..79 of the robot rider table.
const RobotRiderIdentity *robot_rider(int row);

void autopilot_step(Bike *rider);
// The point a stopped bike turns toward (k sections further on).
void autopilot_target_point(Bike *rider, float out[3], int k);

#endif
