// Export of the track as a scene for the off-line ray tracer ("track.pov").
#ifndef EDITOR_POV_H
#define EDITOR_POV_H

struct Stream;
struct Terrain;

// Writes the identifier made from a file name: no leading "@", from the last
// "/" (written as "_"), up to the last "."; "_" first before a digit.
void editor_pov_ident(Stream *s, const char *name);
// 1 when name can stand inside a scene string: no quote, backslash or control character.
int editor_pov_name_safe(const char *name);
// The scene text of the loaded statues and billboards and the ground t, scaled to
// the height range lo..hi that "terrain.png" was last saved with; 1 when every write worked.
int editor_pov_write(Stream *s, const Terrain *t, float lo, float hi);
// Writes dir/track.pov (a real folder path) through a temporary renamed over it.
// On failure prints "Can't open 'track.pov'" and returns 0.
int editor_pov_save(const char *dir, const Terrain *t, float lo, float hi);

#endif
