// Stand-in: texture caches.
#include "core/texture/texture.h"
unsigned tex_find(const char *) { return 0; }
int texture_generation;
int texture_bytes;
void tex_sweep(void) {}
// Stand-in for the image cache (declared by its callers until the cache is built).
#include <stdint.h>
int img_find(const char *, uint8_t **, int *, int *) { return 0; }
