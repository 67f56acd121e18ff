// Stand-in: the track editor's drawing, object tools and saving.
#include "editor/editor.h"
#include "editor/editor_local.h"
void editor_object_press(void) {}
void editor_object_drag(void) {}
void editor_tile_paint(void) {}
int editor_object_key(int) { return 0; }
void editor_billboard_height_changed(float) {}
// Until the track writers are wired in, saving keeps at least the gradients.
void editor_save(void) { editor_edinfo_save(); }
void editor_pov_export(void) {}
