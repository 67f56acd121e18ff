// Edits a track through the editor in a process of its own and saves and
// exports it, as a user would with "s" and "p": a hill raised with the Raise
// brush, three copies of the starting-gate statue and a crowd billboard beside
// it. Prints what it placed ("hill X Z", "statue X Y Z", "billboard X Z").
//   vl_track_edit GAME_DIR XDG_DATA_HOME TRACK
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"
#include "world/track/track.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: vl_track_edit GAME_DIR XDG_DATA_HOME TRACK\n");
    return 1;
  }
  setenv("VL_HOME", argv[1], 1);
  setenv("XDG_DATA_HOME", argv[2], 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  shell_opts.editor = 1;
  snprintf(track_folder, sizeof track_folder, "%s", argv[3]);
  if (!track_load() || !ed.active) {
    fprintf(stderr, "vl_track_edit: the track did not load\n");
    return 1;
  }
  // the editor's view: 640 x 480 pixels, Zoom 1, nothing of the panel under the mouse
  ui_window_width = 640;
  ui_window_height = 480;
  ui_cursor_x = 320;
  ui_cursor_y = 240;
  for (UiRect *const *r = editor_hit_list; *r; r++) **r = UI_RECT_NONE;
  ed_zoom.value = 1;
  ed_radius.value = 60;
  ed_focus.value = 0.3;
  ed_strength.value = 5;  // 32 ft
  ed_submode.current = ED_SUB_ASSIGN;
  editor_key('u', 1);
  ed.mode = ED_RAISE;
  const float hx = 620.0f, hz = 700.0f;
  editor_stroke(hx, hz);
  printf("hill %.1f %.1f\n", hx, hz);

  const float sx = 540.0f;
  for (int k = 0; k < 3; k++) {
    float z = 695.0f + 5.0f * (float)k;
    int i = statue_add(sx, 0.0f, z, 0.0f, "@startgate.kq", "@startgate.ppm", "@startgate.shp");
    if (i < 0) return 1;
    printf("statue %.1f %.1f %.1f\n", sx, ((TrackObjectInstance *)track_statues.data)[i].y, z);
  }
  if (billboard_add(548.0f, 0.0f, 706.0f, 8.0f, 2.0f, "@crowd.png") < 0) return 1;
  printf("billboard %.1f %.1f\n", 548.0f, 706.0f);

  editor_key('s', 1);
  if (strcmp(ed.status_text, "Saved!") != 0) {
    fprintf(stderr, "vl_track_edit: save: %s\n", ed.status_text);
    return 1;
  }
  editor_key('p', 1);
  if (strcmp(ed.status_text, "Pov!") != 0) {
    fprintf(stderr, "vl_track_edit: export: %s\n", ed.status_text);
    return 1;
  }
  track_free();
  return 0;
}
