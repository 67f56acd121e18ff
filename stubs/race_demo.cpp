// Stand-in: demo files.
#include "race/demo.h"
// Neither playback nor recording ever starts: both opens return 0, both state queries stay 0, and
// the name buffer and rider names are left unwritten.
int demo_play_open(const char *, char *, int) { return 0; }
int demo_play_rider_count(void) { return 0; }
int demo_play_rider(int, RiderNames *) { return 0; }
void demo_play_close(void) {}
void demo_record_close(void) {}
int demo_record_open(void) { return 0; }
void demo_seek(float) {}
void demo_record_frame(void) {}
void demo_record_frame_net(void) {}
void demo_play_frame(void) {}
void time_trial_lap_end(int, int) {}
int demo_playing(void) { return 0; }
int demo_recording(void) { return 0; }
