// Robot riders: the auto pilot that rides a Bike through its nine control
// inputs along riding lines (start procedure, line picks, recovery), and the
// steering and speed controllers behind it. The world tick calls autopilot_step
// for every robot slot before the force model.
#ifndef RACE_AUTOPILOT_H
#define RACE_AUTOPILOT_H

#include "race/robot/lines.h"

struct Bike;

// Rows of the personality table; row = the Bike's personality (0 = human).
struct AutoPilotPersonality {
  const char *name;
  int type_near;        // skill type while near the rider behind
  int type_far;         // skill type while leading by more than the gap
  float gap;            // seconds
  float reaction_min, reaction_max;  // seconds after the gate drop
};
enum { AUTOPILOT_PERSONALITIES = 5 };
extern const AutoPilotPersonality autopilot_personalities[AUTOPILOT_PERSONALITIES];

// The robots the line-up draws from: numbers 20 .. 99 in order. Texture fields
// are null where the model row's default applies.
struct RobotRiderIdentity {
  const char *number;
  const char *personality;
  const char *bike;
  const char *gear, *helmet, *graphics, *wheels;
};
enum { ROBOT_RIDER_COUNT = 80 };
extern const RobotRiderIdentity robot_riders[ROBOT_RIDER_COUNT];
// Row 0..79 of the table, or null.
const RobotRiderIdentity *robot_rider(int row);

// One tick of a robot (nothing for personality 0).
void autopilot_step(Bike *rider);
// Where the bike is along its followed line: the integer part is the first point
// ahead of it; 0 when no point is behind it.
float autopilot_line_progress(Bike *rider);
// Clutch and controls of the launch, x seconds after the reaction time; returns the clutch.
float autopilot_launch_control(Bike *rider, float x);
// Skill type the robot picks with now (personality, lead over the runner-up).
int autopilot_skill_type(Bike *rider);
// Point the slow-speed assist turns a stopped bike toward (k = section offset);
// robots aim at their followed point, humans along the best stored line; the
// next gate otherwise, the frame position when there is none.
void autopilot_target_point(Bike *rider, float out[3], int k);

// ---- steering and speed control ----
// One tick of normal riding along the followed line.
void autopilot_steer_control(Bike *rider);
// Throttle, brakes and clutch for speed v toward target speed S.
void autopilot_throttle_control(Bike *rider, float v, float S);
// Heading frame of a bike: rows x, y, z (z = -velocity direction).
void autopilot_heading_frame(Bike *rider, float H[3][3]);
// Signed radius of the turn that reaches target, given lean radius R.
float autopilot_curvature_to(Bike *rider, const float target[3], float R, const float H[3][3]);
// Corners centre + lat*H[0] + lon*H[2] with (lat, lon) = (a,b), (a,d), (c,d), (c,b).
void autopilot_rect_corners(float out[4][3], const float centre[3], const float H[3][3], float a, float b, float c,
                            float d);
// Target speed when `other` is in the way.
float autopilot_speed_target(Bike *rider, float R, const float H[3][3], float v, float S, Bike *other);
// The nearest rider ahead in this robot's corridor (the following rule), or null.
Bike *autopilot_rider_in_the_way(Bike *rider);
// Bracket the robots' pass of a world tick: in between, every robot's corridor
// test shares one view of each rider's frame (nothing moves a frame there).
void autopilot_views_begin(void);
void autopilot_views_end(void);

#endif
