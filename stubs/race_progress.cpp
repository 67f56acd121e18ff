// Stand-in: gate progress, standings and rider settings.
#include "race/race.h"
void race_progress_step(Bike *) {}
int race_laps_done(Bike *) { return 0; }
void race_results_update(void) {}
void bike_setup_apply(Bike *) {}
