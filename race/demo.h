// Demo files: recording, playback, seeking and the time-trial ghost.
#ifndef RACE_DEMO_H
#define RACE_DEMO_H

struct Stream;
struct RiderNames;

enum {
  DEMO_MAX_RIDERS = 40,
  DEMO_LINE_MAX = 1024,      // every header line is shorter, its line feed included
  DEMO_NAME_MAX = 1024,
  DEMO_MAX_TICKS = 1 << 28   // race ticks and the drop tick of a header
};

// A parsed demo header.
struct DemoHeaderRider {
  char bike[DEMO_NAME_MAX];
  char gear[DEMO_NAME_MAX], graphics[DEMO_NAME_MAX], wheels[DEMO_NAME_MAX], helmet[DEMO_NAME_MAX];
  int has[4];  // gear, graphics, wheels, helmet present and not empty
  char number[4];
};
struct DemoHeader {
  int version, riders, race_ticks, laps, drop_tick;
  int first_frame;  // header bytes
  char track[DEMO_NAME_MAX];
  DemoHeaderRider rider[DEMO_MAX_RIDERS];
};
// Reads and checks a header from the start of s; 1, or 0 when it is refused.
int demo_header_read(Stream *s, DemoHeader *out);

// Opens a demo for playback; 1 and the track name on success. The demo's track
// must be one of the installed tracks.
int demo_play_open(const char *path, char *track, int track_size);
// Recorded riders of the open demo, and the names of rider i (0 when none).
int demo_play_rider_count(void);
int demo_play_rider(int i, RiderNames *out);
// Closes the playback stream (0 recorded riders).
void demo_play_close(void);
// Ends the recording: the file gets its final name (and the "namedemo" name).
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
// The name the next recording is moved to in "demos" ("namedemo"); empty for none.
void demo_name_set(const char *name);
const char *demo_name_get(void);

// Per slot: 1 when this tick's frame gave the slot a state, 0 when the demo ran out.
extern float demo_sound_presence[40];

#endif
