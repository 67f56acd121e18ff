// Stand-in: race set-up.
#include "race/race.h"
void race_start(const int *, int, int, int, int, int) {}
void time_trial_restart(void) {}
