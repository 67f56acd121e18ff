// The whole editor flow headless: a starter track copied into the home folder,
// loaded with "--editor", shaped through the editor's key and brush entry
// points, committed, saved and loaded again; the ground queries and a bike's
// contacts see the new heights.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string>

#include "core/files/files.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"
#include "world/track/track.h"

// The ride harness is a source file of the simulation tests; the editor's
// program builds its own copy.
#include "sim/ride_harness.cpp"

namespace {

// Frame height of a bike dropped at (x, z) after two seconds with the brakes on.
double settled_height(float x, float z) {
  ride_begin();
  Bike *b = ride_add_bike("crf250(2009)", x, z, 0.0f);
  if (!b) return NAN;
  RideControls c = {};
  c.sit_dab = 1;
  c.front_brake = c.rear_brake = 1.0f;
  for (int i = 0; i < 256; i++) {
    ride_controls(b, &c);
    ride_tick();
  }
  double y = dBodyGetPosition(b->body[BIKE_FRAME])[1];
  ride_end();
  return y;
}

TEST(EditorFlow, EditsReachTheGroundAndTheBike) {
  ride_data_folders(VL_GAME_DIR);
  fs_build_table();
  ASSERT_NE(fs_data_dir(0), nullptr);
  std::string copy = std::string(fs_data_dir(0)) + "editcopy";
  ASSERT_EQ(system(("mkdir -p '" + std::string(fs_data_dir(0)) + "' && rm -rf '" + copy + "' && cp -r '" +
                    VL_GAME_DIR + "/rabbithill' '" + copy + "' && rm -f '" + copy + "/edinfo'")
                       .c_str()),
            0);
  shell_opts.editor = 1;
  snprintf(track_folder, sizeof track_folder, "%s", "editcopy");
  ASSERT_EQ(track_load(), 1);
  ASSERT_EQ(ed.active, 1) << "the load handed the track to the editor";
  ASSERT_EQ(ed.terrain, terrain);
  EXPECT_EQ(ed.undo_count, 1);
  EXPECT_EQ(ed.gradients.count, 0) << "no edinfo: no gradients";

  // A point of the track, under the window centre after panning there.
  const float px = terrain->world_size * 0.5f + 37.0f, pz = terrain->world_size * 0.5f - 23.0f;
  double before = settled_height(px, pz);
  ASSERT_TRUE(std::isfinite(before));
  float ground_before = terrain_height(terrain, px, pz);

  ui_window_width = 640;
  ui_window_height = 480;
  menu_keys[MK_CURSOR_LEFT] = 0x2000;
  for (UiRect *const *r = editor_hit_list; *r; r++) **r = UI_RECT_NONE;
  ed.view_x = px;
  ed.view_z = pz;
  ui_cursor_x = 320;
  ui_cursor_y = 240;
  ed_zoom.value = 1;
  ed_radius.value = 64;  // 64 px at world / (2 * 480) feet per pixel
  ed_focus.value = 1;    // the whole disc moves by the same amount
  ed_strength.value = 3; // 8 ft
  ed_submode.current = ED_SUB_ASSIGN;
  editor_key('1', 1);
  EXPECT_EQ(ed.mode, ED_SMOOTH);
  // Back to Raise with its panel button (where a drawn panel would put it).
  ui_key_cursor = 0x2000;
  ed_mode_buttons[ED_RAISE].rect = {0, 0, 100, 20};
  ui_cursor_x = ui_cursor_y = 10;
  EXPECT_EQ(editor_key(0x2000, 1), 0) << "a press on the panel is left to the shell too";
  editor_key(0x2000, 0);
  EXPECT_EQ(ed.mode, ED_RAISE);
  ed_mode_buttons[ED_RAISE].rect = UI_RECT_NONE;
  ui_cursor_x = 320;
  ui_cursor_y = 240;
  int gen = terrain->height_generation;
  ASSERT_EQ(editor_key(0x2000, 1), 1);
  editor_update();
  ASSERT_EQ(editor_key(0x2000, 0), 1);
  EXPECT_EQ(ed.commit_pending, 0) << "the release committed";
  EXPECT_GT(terrain->height_generation, gen);
  EXPECT_NEAR(terrain_height(terrain, px, pz), ground_before + 8.0f, 1e-3);
  double after = settled_height(px, pz);
  EXPECT_NEAR(after - before, 8.0, 0.1) << "the bike stands on the raised ground";

  // A gradient, saved with the track's "s" and read again by the next load.
  editor_gradient_new();
  EditGradient *g = editor_selected_gradient();
  ASSERT_NE(g, nullptr);
  editor_gradient_set_from_terrain();
  int points = g->points.count;
  EXPECT_GE(points, 2);
  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STREQ(ed.status_text, "Saved!");
  FILE *f = fopen((copy + "/edinfo").c_str(), "rb");
  ASSERT_NE(f, nullptr) << "edinfo written into the home copy";
  fclose(f);

  // Undo takes the raise back off the ground and the bike.
  editor_key(8, 1);
  EXPECT_STREQ(ed.status_text, "Undo!");
  EXPECT_NEAR(terrain_height(terrain, px, pz), ground_before, 1e-6);

  track_free();
  EXPECT_EQ(ed.active, 0) << "the release ran before the track went";
  ASSERT_EQ(track_load(), 1);
  ASSERT_EQ(ed.gradients.count, 1);
  EXPECT_EQ(editor_selected_gradient()->points.count, points);
  track_free();
  shell_opts.editor = 0;
}

}  // namespace
