// Texture and image caches.
#ifndef CORE_TEXTURE_H
#define CORE_TEXTURE_H

// GL texture id of the named texture, loading it on first use; 0 when it cannot
// be loaded or no GL context exists.
unsigned tex_find(const char *name);

#endif
