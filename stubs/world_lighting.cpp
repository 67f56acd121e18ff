// Stand-in: lighting (the default light stays).
#include "world/track/lighting.h"
void lighting_load(const char *) {}
void lighting_free(void) {}
