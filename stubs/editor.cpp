// Stand-in: the track editor's drawing and object tools.
#include "editor/editor.h"
#include "editor/editor_local.h"
void editor_draw(void) {}
void editor_object_press(void) {}
void editor_object_drag(void) {}
void editor_tile_paint(void) {}
int editor_object_key(int) { return 0; }
void editor_billboard_height_changed(float) {}

