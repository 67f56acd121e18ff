// Stand-in: the track editor's drawing.
#include "editor/editor.h"
#include "editor/editor_local.h"
void editor_draw(void) {}
