// Stand-in: the track editor's drawing and saving.
#include "editor/editor.h"
#include "editor/editor_local.h"
void editor_draw(void) {}
// Until the track writers are wired in, saving keeps at least the gradients.
void editor_save(void) { editor_edinfo_save(); }
void editor_pov_export(void) {}
