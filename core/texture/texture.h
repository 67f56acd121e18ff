// Texture and image caches.
#ifndef CORE_TEXTURE_H
#define CORE_TEXTURE_H

// GL texture id of the named texture, loading it on first use; 0 when it cannot
// be loaded or no GL context exists.
unsigned tex_find(const char *name);
// Bumped by race set-up before a track load; entries of older generations go at the next sweep.
extern int texture_generation;
// Bytes of texels uploaded or reused in the current generation.
extern int texture_bytes;
// Frees what the current generation did not use.
void tex_sweep(void);

#endif
