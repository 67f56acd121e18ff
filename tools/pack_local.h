// State shared by the pack builder's own files (not for content writers).
#ifndef TOOLS_PACK_LOCAL_H
#define TOOLS_PACK_LOCAL_H

#include "tools/pack.h"

// Adds a member to "zzzz.saf", the archive whose first MiB is the data digest. Only small,
// fixed content belongs there: every changed byte is a new data release.
int pack_saf_add(PackCtx *ctx, const char *name, const void *data, size_t n);
// Builds the archive text: "<size> <name>\n" per member, "-\n", then the members back to back.
int pack_saf_write(PackCtx *ctx, const char *name);

// Writes an 8-bit RGB or RGBA PNG with libpng to a real path; 1 or 0.
int pack_png_write_path(const char *path, const uint8_t *pixels, int w, int h, int channels,
                        const char *comment);

#endif
