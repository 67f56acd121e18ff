// "KQ" models: the model cache and its generations.
#ifndef CORE_MODEL_H
#define CORE_MODEL_H

// Bumped by race set-up with texture_generation before a track load.
extern int model_generation;
// Frees the models the current generation did not use.
void model_purge(void);

#endif
