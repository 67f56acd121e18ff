// Stand-in: race set-up, gate progress and standings.
#include "race/race.h"
void race_start(const int *, int, int, int, int, int) {}
void time_trial_restart(void) {}
void race_progress_step(Bike *) {}
int race_laps_done(Bike *) { return 0; }
