// Stand-in: downed-rider limbs and dab decay; the feet stay on the pegs.
#include <ode/ode.h>

#include "sim/bike/bike.h"
#include "sim/rider/rider.h"

void rider_limbs_step(Bike *) {}
void rider_feet_pose(const Bike *b, float left[3], float right[3], float *left_weight, float *right_weight) {
  float *out[2] = {left, right};
  for (int k = 0; k < 2; k++) {
    const float *p = b->model.peg[k];
    dVector3 w;
    dBodyGetRelPointPos(b->body[BIKE_FRAME], p[0], p[1], p[2], w);
    for (int i = 0; i < 3; i++) out[k][i] = (float)w[i];
  }
  *left_weight = *right_weight = 0.0f;
}
