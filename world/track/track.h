// The loaded track: folder load and free, gates, track objects.
#ifndef WORLD_TRACK_H
#define WORLD_TRACK_H

enum { TRACK_NAME_MAX = 256 };
// Folder name of the loaded track.
extern char track_folder[TRACK_NAME_MAX];

// Nonzero while a track is loaded.
int track_loaded(void);
// Releases everything the track load made (nothing when no track is loaded).
void track_free(void);
// Updates the starting-gate statues for this tick (drop animation).
void track_gates_tick(void);

#endif
