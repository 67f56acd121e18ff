// The starter data pack writer: the pieces every content writer in tools/ uses.
// Names are relative to the game folder, with "/" between folders ("rabbithill/terrain.hf").
// Every byte written must be deterministic: no time stamps, fixed seeds.
#ifndef TOOLS_PACK_H
#define TOOLS_PACK_H

#include <stddef.h>
#include <stdint.h>

struct PackCtx;

// Writes n bytes as <game folder>/<name>, making missing folders; the file goes to a
// temporary name first and is renamed over the old one. 1 or 0 (reported on stderr,
// and the whole pack run then fails). Names with ".." or a leading "/" are refused.
int pack_write_file(PackCtx *ctx, const char *name, const void *data, size_t n);
// pack_write_file of a zero-terminated text.
int pack_write_text(PackCtx *ctx, const char *name, const char *text);
// The real path of a name inside the game folder, for the game's own writers that take a
// path (pngio_write_grey16, pngio_write_rgb). Folders are made; the text stays valid until
// the next call. Null for a refused name.
const char *pack_path(PackCtx *ctx, const char *name);
// Marks the run as failed (for writers that report their own errors).
void pack_fail(PackCtx *ctx, const char *what);

// Images. Pixels are rows top-down, channel bytes R, G, B[, A]. 1 or 0.
// PNG, 8 bits; channels 3 without a comment goes through the game's own RGB writer, the
// rest is written here with libpng. A non-null comment becomes a tEXt "Comment" chunk
// (e.g. "[mip_max_alpha]").
int pack_write_png(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                   int channels, const char *comment);
// Raw PPM "P6" (channels 3) or PGM "P5" (channels 1), maximum 255.
int pack_write_pnm(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                   int channels);
// The game's predictive format: "K6" for channels 3, "K7" for channels 4.
int pack_write_delta(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                     int channels);

// Content writers, each in its own file; called once by the builder's main.
void pack_hud(PackCtx *ctx);     // HUD textures and the title picture (pack_hud.cpp)
void pack_tracks(PackCtx *ctx);  // track folders (pack_tracks.cpp, track_*.cpp)
void pack_bikes(PackCtx *ctx);   // bike folders and assets (pack_bikes.cpp, bike_*.cpp)
void pack_sounds(PackCtx *ctx);  // engine sound tables, samples and ".braap" files (pack_sounds.cpp)
void pack_models(PackCtx *ctx);  // meshes and their textures (pack_models.cpp, model_*.cpp)
void pack_fonts(PackCtx *ctx);   // the three font images and the animated flag (pack_fonts.cpp)
void pack_startgate(PackCtx *ctx);  // the starting-gate shape (pack_startgate.cpp)
void pack_scene(PackCtx *ctx);   // lighting, sky, flares, billboard pictures, maps (pack_scene.cpp)
struct CircuitDesign;
// A starter track's "statues", "billboards" and "flaggers", and the statue shapes (pack_objects.cpp).
void pack_track_objects(PackCtx *ctx, const CircuitDesign *design);

#endif
