// Editor input: the event order, the map keys, the panel hand-off, the
// pixel-to-ground mapping and the held-button pacing.
#include <math.h>
#include "editor_fixture.h"

namespace {

class Keys : public EditorField {};

TEST_F(Keys, ScreenToMap) {
  make([](int, int) { return 0.0f; });
  struct Case {
    int px, py, w, hgt;
    double zoom;
    float vx, vz, x, z;
  } cases[] = {
      {64, 64, 128, 128, 0, 4, 4, 4, 4},          // the centre shows the view point
      {0, 0, 128, 128, 0, 4, 4, 0, 0},            // the top-left corner, world size 8 shown
      {128, 32, 128, 128, 1, 4, 4, 6, 3},         // Zoom 1 shows half
      {50, 64, 101, 128, 0, 0, 0, 0, 0},          // odd width: integer half 50
      {0, 64, 256, 128, -1, 10, 10, -6, 10},      // wide window: x reaches further
  };
  for (const Case &c : cases) {
    ui_window_width = c.w;
    ui_window_height = c.hgt;
    ed_zoom.value = c.zoom;
    ed.view_x = c.vx;
    ed.view_z = c.vz;
    float x, z;
    editor_screen_to_map(c.px, c.py, &x, &z);
    EXPECT_FLOAT_EQ(x, c.x) << c.px << "," << c.py;
    EXPECT_FLOAT_EQ(z, c.z) << c.px << "," << c.py;
  }
  ui_window_height = 0;  // before the first frame: no division by zero
  float x, z;
  editor_screen_to_map(10, 10, &x, &z);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(z));
}

TEST_F(Keys, EventOrderAndConsumption) {
  make([](int, int) { return 0.0f; });
  EXPECT_EQ(editor_key(9, 1), 0) << "Tab is the shell's";
  EXPECT_EQ(editor_key('a', 1), 0) << "a key no row takes";
  EXPECT_STREQ(ed.status_text, "Pressed 0x61 ('a')");
  editor_key(13, 1);
  EXPECT_STREQ(ed.status_text, "Pressed 0x0d");
  // Over a panel item: a left press goes to the item and is not consumed; "s" does not save.
  ed_zoom.rect = {0, 0, 100, 20};
  ui_cursor_x = 10, ui_cursor_y = 10;
  EXPECT_EQ(editor_key(0x2000, 1), 0);
  EXPECT_EQ(ed.button_state, ED_BUTTON_ITEM + ED_ITEM_ZOOM);
  EXPECT_EQ(editor_key(0x2000, 0), 1);
  EXPECT_EQ(ed.button_state, 0);
  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STRNE(ed.status_text, "Saved!");
  EXPECT_EQ(editor_key(0x1148, 0), 1) << "releases over the panel are consumed";
  ed_zoom.rect = UI_RECT_NONE;
  ui_cursor_x = 64, ui_cursor_y = 64;
  editor_key('x', 1);  // moves the cursor: hover recomputed, now over the map
  EXPECT_EQ(ed.hovered_item, -1);
  // Arrows: a press moves a quarter of the visible height, a release nothing.
  float vx = ed.view_x;
  EXPECT_EQ(editor_key(0x114d, 1), 1);
  EXPECT_FLOAT_EQ(ed.view_x, vx + 0.25f * 8.0f);
  EXPECT_EQ(editor_key(0x114d, 0), 1);
  EXPECT_FLOAT_EQ(ed.view_x, vx + 2.0f);
  EXPECT_EQ(editor_key(0x1148, 1), 1);
  EXPECT_FLOAT_EQ(ed.view_z, 4.0f - 2.0f);
}

TEST_F(Keys, ZoomAndStrengthKeys) {
  make([](int, int) { return 0.0f; });
  ed_zoom.value = 7.5;
  editor_key('=', 1);
  editor_key('=', 1);
  EXPECT_DOUBLE_EQ(ed_zoom.value, 8.5) << "above the slider's maximum";
  for (int k = 0; k < 500; k++) editor_key('=', 1);
  EXPECT_TRUE(std::isfinite(editor_visible_height())) << "2^Zoom stays finite";
  ed_zoom.value = -2.25;
  editor_key('-', 1);
  editor_key('-', 1);
  EXPECT_DOUBLE_EQ(ed_zoom.value, -3.0);
  ed_strength.value = 4.75;
  editor_key(']', 1);
  editor_key(']', 1);
  EXPECT_DOUBLE_EQ(ed_strength.value, 5.0);
  ed_strength.value = -4.9;
  editor_key('[', 1);
  EXPECT_DOUBLE_EQ(ed_strength.value, -5.0);
}

TEST_F(Keys, ModeKeysCommitOnlyOnARealChange) {
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  editor_key('3', 1);
  EXPECT_EQ(ed.mode, ED_GRAD_LINEAR_PAINT);
  editor_stroke(4, 4);  // paints toward height 0 without a gradient: nothing moves, still pending
  ASSERT_EQ(ed.commit_pending, 1);
  int count = ed.undo_count;
  editor_key('3', 1);
  EXPECT_EQ(ed.commit_pending, 1) << "same mode: no commit";
  EXPECT_EQ(ed.undo_count, count);
  ed.mode = ED_RAISE;
  editor_stroke(4, 4);
  editor_key('3', 1);
  EXPECT_EQ(ed.commit_pending, 0);
  EXPECT_EQ(ed.undo_count, count + 1);
  EXPECT_STREQ(ed.status_text, "OK");
  const int want[9] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
  for (int k = 0; k < 9; k++) {
    editor_key('1' + k, 1);
    EXPECT_EQ(ed.mode, want[k]);
  }
}

TEST_F(Keys, HeldButtonStrokesFourTimesASecondAndReleaseCommits) {
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  ui_cursor_x = ui_cursor_y = 64;  // ground (4, 4)
  int commits = ed.undo_count;
  EXPECT_EQ(editor_key(0x2000, 1), 1);
  EXPECT_EQ(ed.button_state, ED_BUTTON_MAP);
  editor_update();
  EXPECT_FLOAT_EQ(h(4, 4), 2.0f) << "the first step after the press strokes";
  ed_strength.value = 2;
  for (int s = 1; s < 32; s++) editor_update();
  EXPECT_FLOAT_EQ(h(4, 4), 2.0f) << "no stroke before the 32nd step";
  editor_update();
  EXPECT_FLOAT_EQ(h(4, 4), 4.0f);
  EXPECT_EQ(editor_key(0x2000, 0), 1);
  EXPECT_EQ(ed.undo_count, commits + 1);
  EXPECT_EQ(ed.commit_pending, 0);
  editor_key(8, 1);  // Backspace
  EXPECT_FLOAT_EQ(h(4, 4), 0.0f);
  // Panning with the right button: the ground under the mouse follows it.
  EXPECT_EQ(editor_key(0x2002, 1), 1);
  ui_cursor_x = 80;
  editor_update();
  EXPECT_FLOAT_EQ(ed.view_x, 4.0f - 16 * (8.0f / 128.0f));
  editor_key(0x2002, 0);
}

TEST_F(Keys, TileSliderMaximumFollowsTheLeadingPlainTiles) {
  make([](int, int) { return 0.0f; });
  editor_free();
  field->tile_count = 5;
  field->tile_codes[0] = 0;
  field->tile_codes[1] = (1 << 16) | (1 << 8);
  field->tile_codes[2] = (2 << 16) | (2 << 8);
  field->tile_codes[3] = (0 << 16) | (1 << 8) | 5;
  field->tile_codes[4] = (4 << 16) | (4 << 8);
  ed_tile.value = 200;  // kept from a track with many tiles
  editor_init(nullptr, field.get());
  EXPECT_DOUBLE_EQ(ed_tile.max, 2.0);
  EXPECT_DOUBLE_EQ(ed_tile.value, 2.0) << "never above this track's tiles";
  editor_free();
  field->tile_codes[0] = (3 << 16) | (3 << 8);
  editor_init(nullptr, field.get());
  EXPECT_DOUBLE_EQ(ed_tile.max, 0.0);
  EXPECT_DOUBLE_EQ(ed_tile.value, 0.0);
}

}  // namespace
