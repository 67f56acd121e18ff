// Robot riders and their riding-line database.
#ifndef RACE_AUTOPILOT_H
#define RACE_AUTOPILOT_H

struct Bike;

void autopilot_step(Bike *rider);
// Saves the riding lines of the loaded track to that file; 1 on success.
int lines_save(const char *file);
// Empties the riding-line database.
void lines_clear(void);

#endif
