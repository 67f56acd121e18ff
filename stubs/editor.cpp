// Stand-in: the track editor's saving.
#include "editor/editor.h"
#include "editor/editor_local.h"
// Until the track writers are wired in, saving keeps at least the gradients.
void editor_save(void) { editor_edinfo_save(); }
void editor_pov_export(void) {}
