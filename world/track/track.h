// The loaded track: folder load and free, and the track hash.
#ifndef WORLD_TRACK_H
#define WORLD_TRACK_H

#include <stdint.h>

enum { TRACK_NAME_MAX = 256 };

// Folder name (data-relative, no "@") of the track to load or loaded; "" when none.
extern char track_folder[TRACK_NAME_MAX];
// The track list's display name of the folder, or the folder name itself.
extern char track_long_name[TRACK_NAME_MAX];
// RIPEMD-160 of the files that decide the physics, from the last successful
// load; kept after track_free.
extern uint8_t track_hash[20];
// GL texture of "map.png", 0 when absent.
extern unsigned map_texture;

// Loads the folder named by track_folder: terrain, gates, objects, lighting,
// the map, and the hash. 1 on success; 0 when the folder name is unsafe or the
// terrain cannot be loaded (track_folder and track_long_name are then cleared
// and nothing stays allocated).
int track_load(void);
// Releases everything track_load made (nothing when no track is loaded).
void track_free(void);
// Nonzero while a track is loaded.
int track_loaded(void);
// 1 when a folder name stays inside the data folders: not empty, no ".."
// component, no leading "/", no "\\" or ":".
int track_name_ok(const char *name);

// The starting-gate statues for this tick: after the drop an untouched gate
// falls by 8/128 a tick; each gate's rotation is its ground rotation tipped
// about x by drop * 3pi/16.
void track_gates_tick(void);

#endif
