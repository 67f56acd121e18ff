// Stand-in: texture caches.
#include "core/texture/texture.h"
unsigned tex_find(const char *) { return 0; }
