// Stand-in: the model cache.
#include "core/model/model.h"
int model_generation;
void model_purge(void) {}
