// The track editor.
#ifndef EDITOR_H
#define EDITOR_H

#include <ode/ode.h>

struct WexoWindow;
struct Terrain;

// Sets the editor up for a freshly loaded track (only with "--editor").
void editor_init(WexoWindow *window, Terrain *terrain);
// Releases what editor_init made.
void editor_free(void);
void editor_draw(void);
// Returns nonzero when the editor took the event.
int editor_key(int code, int pressed);
void editor_update(void);
dBodyID dozer_chassis(void);

#endif
