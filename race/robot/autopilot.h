// Robot riders and their riding-line database.
#ifndef RACE_AUTOPILOT_H
#define RACE_AUTOPILOT_H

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

// Riding-line rows of a freshly loaded track: first + normal sections of 45
// empty slots each, empty pick tables, line serial 0 (allocate-or-die).
void lines_rows_create(int first_lap_sections, int normal_lap_sections);
// Frees the rows and pick tables (nothing when there are none).
void lines_rows_free(void);
// Reads the riding lines of that skill (0..2) for the loaded track, prunes them
// and computes the picks; remembers the skill in lines_skill.
void lines_load(int skill);
// Every slot's last-picked tick becomes -1000000 (race set-up).
void lines_picked_reset(void);
// Saves the riding lines of the loaded track to that file; 1 on success.
int lines_save(const char *file);
// Empties the riding-line database.
void lines_clear(void);

#endif
