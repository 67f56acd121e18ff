// Every test of the race program uses the game folder for data and a fresh home
// folder: set before any test opens a file, since the folder list is settled then.
#include "race_home.h"

static const int race_home_ready = (race_test_home(), 1);
