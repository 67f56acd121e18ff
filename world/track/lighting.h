// Lighting, sky and lens flares of the loaded track ("lighting").
#ifndef WORLD_TRACK_LIGHTING_H
#define WORLD_TRACK_LIGHTING_H

// Resets the lighting to its defaults, then reads the file (missing: defaults).
void lighting_load(const char *path);
// Frees the lens flares.
void lighting_free(void);

#endif
