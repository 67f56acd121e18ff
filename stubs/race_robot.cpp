// Stand-in: robot riders.
#include "race/robot/autopilot.h"

#include <stdio.h>

#include "sim/bike/bike.h"

// A pool of robots by the table's number rule (numbers 20..99), no textures.
const RobotRiderIdentity *robot_rider(int row) {
  static RobotRiderIdentity rows[ROBOT_RIDER_COUNT];
  static char numbers[ROBOT_RIDER_COUNT][4];
  if (row < 0 || row >= ROBOT_RIDER_COUNT) return NULL;
  RobotRiderIdentity *r = &rows[row];
  if (!r->number) {
    int n = 20 + row;
    static const char *const small[4] = {"kx125", "yz125", "cr125", "rm125"};
    static const char *const big[4] = {"crf250", "kx250f", "rmz250", "yz250f"};
    snprintf(numbers[row], sizeof numbers[row], "%d", n);
    r->number = numbers[row];
    r->personality = n < 40 ? "zerant" : n < 60 ? "bolmo" : n < 80 ? "zerant" : "fesk";
    r->bike = n < 40 ? small[(n - 20) / 5] : big[(n % 20) / 5];
  }
  return r;
}
void autopilot_step(Bike *) {}
float autopilot_line_progress(Bike *) { return 0; }
// The bike's own position: a stopped bike is not turned.
void autopilot_target_point(Bike *rider, float out[3], int) {
  const dReal *p = dBodyGetPosition(bike_frame_body(rider));
  out[0] = (float)p[0];
  out[1] = (float)p[1];
  out[2] = (float)p[2];
}
