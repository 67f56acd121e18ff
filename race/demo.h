// Demo files: recording, playback, seeking and the time-trial ghost.
#ifndef RACE_DEMO_H
#define RACE_DEMO_H

struct Stream;
struct RiderNames;

// Opens a demo for playback; 1 and the track name on success.
int demo_play_open(const char *path, char *track, int track_size);
// Recorded riders of the open demo, and the names of rider i (0 when none).
int demo_play_rider_count(void);
int demo_play_rider(int i, RiderNames *out);
// Closes the playback stream (0 recorded riders).
void demo_play_close(void);
void demo_record_close(void);
// Starts recording the race just set up; 1 on success.
int demo_record_open(void);
void demo_seek(float seconds);
void demo_record_frame(void);
void demo_record_frame_net(void);
void demo_play_frame(void);
// The time trial's lap end; laps done of the player and the ghost before the tick.
void time_trial_lap_end(int player_laps_before, int ghost_laps_before);
// Nonzero while a playback or recording stream is open.
int demo_playing(void);
int demo_recording(void);

#endif
