// A small in-memory field with the editor set up on it, and a known view:
// window 128 x 128 pixels, Zoom 0, so one pixel is world_size / 128 feet.
#ifndef TESTS_EDITOR_FIXTURE_H
#define TESTS_EDITOR_FIXTURE_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <memory>
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "world/terrain/terrain_fixture.h"
#include "world/track/track.h"

class EditorField : public ::testing::Test {
 protected:
  std::unique_ptr<Terrain, FieldDeleter> field;

  // levels 2: 9 x 9 vertices, spacing 1, world size 8 ft.
  template <class F>
  void make(F f, int levels = 2) {
    field.reset(field_make(levels, 1.0f, f));
    snprintf(track_folder, sizeof track_folder, "%s", "no-such-editor-track");
    ui_window_width = 128;
    ui_window_height = 128;
    ui_cursor_x = ui_cursor_y = 64;
    for (UiButton &b : ed_mode_buttons) b.rect = UI_RECT_NONE;
    for (UiRect *const *r = editor_hit_list; *r; r++) **r = UI_RECT_NONE;
    ed_zoom.value = 0;
    ed_strength.value = 1;
    ed_focus.value = 0.5;
    ed_submode.current = ED_SUB_ASSIGN;
    ed_granularity.value = 0;
    menu_keys[MK_CURSOR_LEFT] = 0x2000;
    menu_keys[MK_CURSOR_RIGHT] = 0x2002;
    menu_keys[MK_LEFT] = 0x114b;
    menu_keys[MK_RIGHT] = 0x114d;
    menu_keys[MK_UP] = 0x1148;
    menu_keys[MK_DOWN] = 0x1150;
    editor_init(nullptr, field.get());
  }
  // Radius in feet with the fixture's 128-pixel window at Zoom 0.
  void radius_feet(float r) { ed_radius.value = r / (field->world_size / 128.0f); }
  float h(int i, int j) const { return field->heights[j * field->verts_per_side + i]; }
  void TearDown() override { editor_free(); }
};

#endif
