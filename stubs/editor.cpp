// Stand-in: the track editor.
#include "editor/editor.h"
void editor_init(WexoWindow *, Terrain *) {}
void editor_free(void) {}
void editor_draw(void) {}
int editor_key(int, int) { return 0; }
void editor_update(void) {}
