// The track editor.
#ifndef EDITOR_H
#define EDITOR_H

#include <ode/ode.h>

void editor_draw(void);
// Returns nonzero when the editor took the event.
int editor_key(int code, int pressed);
void editor_update(void);
dBodyID dozer_chassis(void);

#endif
