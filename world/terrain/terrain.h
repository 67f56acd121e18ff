// Terrain: the one record holding the loaded track's ground (height field,
// shading, shadows, tile map, tile physics and roost tables, LOD and ground
// texture state), its files, and the ground queries every subsystem asks.
//
// Coordinates: x and z span the ground, y is up, feet. Vertex (i, j) lies at
// (i * spacing, height, j * spacing). Every query walks the same triangles:
// cell (i, j) splits along (i, j)-(i+1, j+1) when i + j is even, along
// (i+1, j)-(i, j+1) when odd; points on the diagonal belong to the first-named
// triangle, and vertex indices are clamped to the field after the triangle is
// chosen, so outside the field the edge heights continue flat.
#ifndef WORLD_TERRAIN_H
#define WORLD_TERRAIN_H

#include <stdint.h>
#include "core/util/util.h"

struct Stream;

enum {
  TERRAIN_MIN_LEVELS = 7,      // the level-5 texture window needs a 128-entry tile map
  TERRAIN_MAX_LEVELS = 12,     // 8193 x 8193 samples; larger fields are refused
  TERRAIN_MAX_TILES = 256,
  TERRAIN_TILE_POINTS = 8,     // friction / rolling-resistance points per tile
  TERRAIN_ROOST_SLOTS = 4,
  TERRAIN_DECAL_GRID = 8,
  TERRAIN_TEX_LEVELS = 6,      // ground-texture window levels
  TERRAIN_SCRATCH_BYTES = 4 * 1024 * 1024
};

// What the rear wheel throws up on a tile (defaults in brackets).
struct RoostType {
  int32_t kind;                // 0 none, 1 dirt clods, 2 splash [0; a "roost" line makes it 1]
  uint32_t texture;            // GL texture id ["@roost.png"]
  float count;                 // [10]
  float dig;                   // [1]
  float slip_threshold;        // [4]
  float slow_angle;            // radians [pi/2]
  float fast_angle;            // radians [pi/16]
  float slow_speed;            // [0]
  float fast_speed;            // [64]
  float size;                  // feet [0.25]
  float grow;                  // [4]
  float drag;                  // [0.5]
  float vscale;                // [1]
  float randomize;             // [15]
  uint8_t r, g, b, a;          // particle colour [255 255 255 255]
  uint8_t fade_r, fade_g, fade_b, fade_a;  // signed change per tick [0 0 0 254]
};

// A rotated, alpha-blended image laid on the ground.
struct Decal {
  uint8_t *image;              // RGBA pixels from the image cache (method 1), or null
  int32_t image_width, image_height;
  uint32_t texture;            // GL texture id (methods 2 and 3), or 0
  float x, z;                  // centre, world feet
  float angle;                 // radians
  float size;                  // extent along the image y axis, feet
  float aspect;                // extent along the image x axis = size * aspect
  float sin_angle, cos_angle;
  // The image name as the "decals" file gave it (interned). Kept even when the
  // image did not load, so that saving the track never drops the decal; the
  // compositor skips decals with neither image nor texture.
  const char *name;
};

struct Terrain {
  float *heights;              // N*N feet, index j*N + i
  float *lod_error;            // per quadtree node, front buffer
  float *lod_error_back;       // back buffer being filled
  uint32_t *low_detail_textures;   // n*n GL ids (methods 2, 3)
  uint8_t *shading;            // N*N RGB, half intensity (128 = full)
  uint8_t *shadows;            // N*N, 0 none .. 255 full shadow
  uint8_t *tile_map;           // R*R tile numbers, index row*R + column (row along z)
  uint32_t *lod_active;        // one bit per quadtree node
  uint32_t *low_detail_dirty;  // one bit per low-detail texture
  uint32_t *shading_block_dirty;   // M*M bits
  GrowVec decals;              // of Decal, ascending index = drawing order
  GrowVec decal_grid[TERRAIN_DECAL_GRID][TERRAIN_DECAL_GRID];  // decal indices, ascending
  GrowVec decal_query_a, decal_query_b;   // scratch of decal_grid_query
  uint32_t slot_textures[TERRAIN_TEX_LEVELS][4][4];
  uint32_t *shading_block_textures;        // M*M GL ids
  int32_t slot_state[TERRAIN_TEX_LEVELS][4][4];
  int32_t slot_dirty[TERRAIN_TEX_LEVELS][4][4];
  int32_t texture_dim;         // texels per window texture side [128]
  int32_t render_method;       // 1 software, 2 copy, 3 framebuffer object; 0 unloaded
  uint32_t framebuffer;        // GL framebuffer object (method 3)
  float world_size;            // 2R * spacing
  float spacing;               // feet between neighbouring vertices
  float double_spacing;        // side of one tile-map block
  float camera_pos[3];         // eye of the frame being drawn (scene)
  float view_dir[3];           // unit viewing direction of that frame
  float lod_tolerance;
  float max_height, min_height;
  float friction_value[TERRAIN_MAX_TILES][TERRAIN_TILE_POINTS];
  float friction_speed[TERRAIN_MAX_TILES][TERRAIN_TILE_POINTS];
  float roll_value[TERRAIN_MAX_TILES][TERRAIN_TILE_POINTS][2];
  float roll_speed[TERRAIN_MAX_TILES][TERRAIN_TILE_POINTS];
  RoostType roost_types[TERRAIN_MAX_TILES][TERRAIN_ROOST_SLOTS];
  float low_detail_texel;
  int32_t levels;              // L; the tile map is R = 2^L per side
  int32_t verts_per_side;      // N = 2R + 1
  int32_t camera_cell_x, camera_cell_z;   // -1000000 forces the windows to rebuild
  uint32_t tile_textures[TERRAIN_MAX_TILES];   // owned by the texture cache
  uint8_t *tile_pixels[TERRAIN_MAX_TILES];     // owned by the image cache (method 1)
  int32_t tile_widths[TERRAIN_MAX_TILES];
  int32_t tile_heights[TERRAIN_MAX_TILES];
  int32_t tile_codes[TERRAIN_MAX_TILES];       // (a << 16) | (b << 8) | corner bits
  int32_t tile_count;
  int32_t ground_polygons;     // fans drawn this frame
  int32_t decals_composed;
  int32_t view_octant;
  int32_t low_detail_per_side; // n
  int32_t height_generation;   // 1 after load, +1 per editor height edit
  float pass_max;              // level-of-detail error pass state
  int32_t pass_generation, pass_budget, pass_level, pass_x, pass_z, pass_half, pass_row;
  uint8_t compose_scratch[TERRAIN_SCRATCH_BYTES];
  int32_t low_detail_next;
  int32_t draw_count;
  int32_t heights_modified;    // 1 once any height changed since load
  int32_t edit_lock;           // 1: height changes are refused
};

// The one record lives for the whole run (static storage: it is too large for
// a stack). `terrain` points at it from the start and never changes.
extern Terrain terrain_store;
extern Terrain *terrain;

// Puts the record into the unloaded state without freeing anything (start-up).
void terrain_init(Terrain *t);

// ---- files ------------------------------------------------------------------
// folder is "@" + the track folder name; method 1, 2 or 3. 1 on success; 0 after
// the message of the failure (the record is then unloaded, nothing leaks).
int terrain_load(Terrain *t, const char *folder, int method);
// Frees every buffer and GL object of the record (tile textures and images stay
// with their caches) and leaves it unloaded. Safe on an unloaded record.
void terrain_free(Terrain *t);
// Writes "terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap"
// and "decals" of the track folder `folder` ("@" + name), each to a temporary
// name renamed into place. 1 when all were written; 0 at the first failure
// (message on the console; the files not yet renamed keep their old content).
int terrain_save(Terrain *t, const char *folder);
enum { TERRAIN_SAVE_FILES = 6 };
// The writing half of terrain_save: the same files into the real folder dir
// ("/"-terminated) as dir + name + suffix, renamed by the caller. names receives
// the file names written, in order. Returns their count (5, or 6 with decals), or
// 0 after the console message, with every file it wrote removed. t's min_height
// and max_height become the range "terrain.png" was written with.
int terrain_save_files(Terrain *t, const char *dir, const char *suffix, const char *names[TERRAIN_SAVE_FILES]);
// Opens folder + "/" + name; null on failure, after "Can't open '%.950s'" on
// the console when report is set.
Stream *track_open_file(const char *folder, const char *name, const char *mode, int report);

// ---- queries ----------------------------------------------------------------
// Height in feet at world (x, z), planar on the triangle under the point.
float terrain_height(const Terrain *t, float x, float z);
inline float terrain_height_at(const Terrain *t, float x, float z) { return terrain_height(t, x, z); }
// Unnormalised upward normal of the triangle under (x, z); out[1] = spacing^2.
void terrain_normal_at(const Terrain *t, float x, float z, float out[3]);
// Height averaged over a disc of radius r with a one-cell falloff ring (the
// cameras keep their eye above this).
float terrain_height_disc(const Terrain *t, float x, float z, float r);
// 3x3 orientation (row by row, columns x axis, up, z axis) of an object at
// (x, z) of the global terrain: yaw >= 3.25 identity (faces the camera),
// yaw <= -2 pi upright with that heading, otherwise tilted to the ground slope.
void terrain_object_matrix(float out[9], float x, float z, float yaw);
// Tile under world (x, z) (tile map cell of 2 x 2 cells, clamped); 0 when no
// tile map is loaded.
int terrain_tile_at(const Terrain *t, float x, float z);
// Friction coefficient of a tile at contact speed squared (ft^2/s^2),
// interpolated in speed squared between the tile's points.
float terrain_tile_friction(const Terrain *t, int tile, float speed_sq);
// Rolling-resistance pair (surface, full compression) of a tile at speed (ft/s).
void terrain_tile_roll_resist(const Terrain *t, int tile, float speed, float out[2]);
// Both of the above for the tile under (x, z).
float terrain_friction_at(const Terrain *t, float x, float z, float speed_sq);
void terrain_roll_resist_at(const Terrain *t, float x, float z, float speed, float out[2]);

// ---- shading and deformation -------------------------------------------------
// The light that shades the ground: unit vector towards the sun, its colour,
// ambient. The lighting load sets it; until then the lighting defaults
// (sun (1,1,1) normalised, colour (1,1,1), ambient (0.5,0.5,0.5)) hold.
void terrain_set_light(const float sun[3], const float sun_colour[3], const float ambient[3]);
// Shading of vertex (i, j) (clamped) from heights, sun and shadow; not stored.
void terrain_shade_vertex(const Terrain *t, int i, int j, uint8_t out[3]);
// Recomputes and stores the shading of the vertex rectangle (inclusive,
// clamped), then flags the ground textures over it.
void terrain_reshade_rect(Terrain *t, int i0, int j0, int i1, int j1);
// Moves the vertex's deviation from its computed shading towards target by factor.
void terrain_shade_adjust(Terrain *t, int i, int j, float factor, const float target[3]);
// Raises (amount > 0) or lowers the ground around (x, z) by amount feet under a
// smooth 4x4 kernel; heights are kept under edit_lock, shading follows.
void terrain_deform(Terrain *t, float x, float z, float amount);
// The tick the shading dither is seeded with (the world tick sets it).
extern int32_t terrain_shade_tick;

// ---- level-of-detail mesh ------------------------------------------------------
// 1 when the error values are complete and current, 0 when the budget ran out.
int terrain_update_errors(Terrain *t, int budget);
// Once per main-loop iteration: a slice of the error pass and of the shading textures.
void terrain_background_step(Terrain *t);
// Finishes the error pass and forces the ground-texture windows to rebuild.
void terrain_background_finish(Terrain *t);
// Draws the mesh for the camera stored in the record (needs a GL context).
void terrain_draw(Terrain *t);

// ---- decals ------------------------------------------------------------------
// Adds decal index i to every grid bucket its bounding square touches.
void decal_grid_insert(Terrain *t, int i);
// Removes the first occurrence of index i from each bucket it covers; later
// indices are not renumbered (rebuild after deleting a decal).
void decal_grid_remove(Terrain *t, int i);
// Empties the grid and inserts every decal again.
void decal_grid_rebuild(Terrain *t);
// Ascending, repeat-free indices of the decals whose buckets touch the world
// rectangle; the list lives in the record until the next query.
const GrowVec *decal_grid_query(Terrain *t, float x0, float z0, float x1, float z1);

#endif
