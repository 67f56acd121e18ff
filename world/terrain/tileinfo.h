// Tile info: per-tile friction and rolling-resistance curves, roost types and
// the relation codes that tile names give, read from a track's "tileinfo" (or
// the older "texturelist") into the Terrain's tile tables.
#ifndef WORLD_TILEINFO_H
#define WORLD_TILEINFO_H

struct Stream;
struct Terrain;

// Reads "tileinfo" statements from the open stream (the caller closes it) and
// fills tile_count, the physics and roost tables, the tile textures and the
// relation codes. Textures come from the image cache for render method 1, the
// texture cache otherwise. Warnings go to the console. Returns 1.
int tileinfo_load(Terrain *t, Stream *s);
// The older one-tile-per-line "texturelist"; fills the same tables. Returns 1.
int texturelist_load(Terrain *t, Stream *s);
// Relation code of a tile name against the tile names so far (null entries are
// skipped): (a << 16) | (b << 8) | corner bits; -1 when the name does not start
// with another tile's name, -256 when its second tile is not among them.
int tile_name_relation(const char *name, const char *const *names, int count);
// Resets the tables to the defaults and tile_count to 0.
void tileinfo_reset(Terrain *t);

#endif
