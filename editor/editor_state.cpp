// The editor's state and its life with the track: set-up after a load, release
// before the track goes, the panel records, the pixel-to-ground mapping.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "world/terrain/terrain.h"

// Holds the editor state and panel records shared by the tools, and converts between window pixels
// and ground positions. editor_init fills the state, allocates the undo buffers and commits the
// loaded heights as first baseline; editor_free releases all that and must run before the terrain
// goes. In between, the zoom slider sets the visible height, from which the pixel scale, pick
// radius, handle distance and cursor mapping all follow.
EditorState ed;

// Same order as ed_mode_buttons; a mode added to one has to go into the other at the same place.
const char *const editor_mode_names[ED_MODE_COUNT] = {
    "Raise", "Lower", "Smooth", "Smudge", "Snap",
    "Gradient Linear Paint", "Gradient Linear Add", "Gradient Radial Paint",
    "Gradient Radial Add", "Gradient Placement", "Gradient Edit", "Timing Gate",
    "Billboards", "Statues", "Tilemap Edit", "Decals"};

static const char *const submode_names[] = {"Assign", "Raise Only", "Lower Only"};
static const char *const segment_names[] = {"Line", "Curve"};
static const char *const orientation_names[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
static const char *const no_yes_names[] = {"No", "Yes"};

#define ED_BUTTON(l) {l, UI_RECT_NONE}
UiButton ed_mode_buttons[ED_MODE_COUNT] = {
    ED_BUTTON("Raise"), ED_BUTTON("Lower"), ED_BUTTON("Smooth"), ED_BUTTON("Smudge"),
    ED_BUTTON("Snap"), ED_BUTTON("Gradient Linear Paint"), ED_BUTTON("Gradient Linear Add"),
    ED_BUTTON("Gradient Radial Paint"), ED_BUTTON("Gradient Radial Add"),
    ED_BUTTON("Gradient Placement"), ED_BUTTON("Gradient Edit"), ED_BUTTON("Timing Gate"),
    ED_BUTTON("Billboards"), ED_BUTTON("Statues"), ED_BUTTON("Tilemap Edit"), ED_BUTTON("Decals")};
// The 3 is the length of submode_names and has to follow it; the 0 after it is the initial choice.
UiChoice ed_submode = {"SubMode", submode_names, 3, 0, UI_RECT_NONE};
UiButton ed_save_button = ED_BUTTON("Save");
// The value is an exponent of two: the initial 1 shows half the world's height, -3 eight times it
// and 8 a 256th.
UiSlider ed_zoom = {"Zoom", 1, 0.125, -3, 8, UI_RECT_NONE, 0, 0};
UiSlider ed_strength = {"Strength", 3, 0.25, -5, 5, UI_RECT_NONE, 0, 0};
UiSlider ed_focus = {"Focus", 0.5, 0.03125, 0, 1, UI_RECT_NONE, 0, 0};
UiSlider ed_radius = {"Radius", 64, 1, 1, 128, UI_RECT_NONE, 0, 0};
UiSlider ed_bb_spacing = {"Spacing", 1, 0.25, 0.25, 1000, UI_RECT_NONE, 0, 0};
UiSlider ed_bb_height = {"Height", 0, 0.25, -50, 50, UI_RECT_NONE, 0, 0};
UiButton ed_new_gradient_button = ED_BUTTON("New Gradient");
UiButton ed_copy_gradient_button = ED_BUTTON("Copy Gradient");
UiChoice ed_segment_type = {"Segment Type", segment_names, 2, 0, UI_RECT_NONE};
UiSlider ed_granularity = {"Granularity", 0, 0.0625, 0, 1, UI_RECT_NONE, 0, 0};
UiButton ed_set_from_terrain_button = ED_BUTTON("Set From Terrain");
UiButton ed_flatten_button = ED_BUTTON("Flatten");
// The upper limit of 255 is replaced for each track by editor_tile_slider_reset.
UiSlider ed_tile = {"Tile", 0, 1, 0, 255, UI_RECT_NONE, 0, 0};
UiSlider ed_decal_spacing = {"Spacing", 0.75, 0.0625, 0.25, 4, UI_RECT_NONE, 0, 0};
// Starts at index 2, "Flow".
UiChoice ed_orientation = {"Orientation", orientation_names, 5, 2, UI_RECT_NONE};
UiChoice ed_hide_different = {"Hide different", no_yes_names, 2, 0, UI_RECT_NONE};
UiButton ed_dummy = ED_BUTTON("dummy");

// Mode buttons come first, so positions 0 to 15 equal their index in ed_mode_buttons. The extra
// element holds the null that ends the list.
UiRect *const editor_hit_list[ED_ITEM_COUNT + 1] = {
    &ed_mode_buttons[0].rect, &ed_mode_buttons[1].rect, &ed_mode_buttons[2].rect,
    &ed_mode_buttons[3].rect, &ed_mode_buttons[4].rect, &ed_mode_buttons[5].rect,
    &ed_mode_buttons[6].rect, &ed_mode_buttons[7].rect, &ed_mode_buttons[8].rect,
    &ed_mode_buttons[9].rect, &ed_mode_buttons[10].rect, &ed_mode_buttons[11].rect,
    &ed_mode_buttons[12].rect, &ed_mode_buttons[13].rect, &ed_mode_buttons[14].rect,
    &ed_mode_buttons[15].rect, &ed_submode.rect, &ed_save_button.rect, &ed_zoom.rect,
    &ed_strength.rect, &ed_focus.rect, &ed_radius.rect, &ed_bb_spacing.rect,
    &ed_bb_height.rect, &ed_new_gradient_button.rect, &ed_copy_gradient_button.rect,
    &ed_segment_type.rect, &ed_granularity.rect, &ed_set_from_terrain_button.rect,
    &ed_flatten_button.rect, &ed_tile.rect, &ed_decal_spacing.rect, &ed_orientation.rect,
    &ed_hide_different.rect, &ed_dummy.rect, nullptr};

void editor_mouse(int *x, int *y) {
  *x = ui_cursor_x;
  *y = ui_cursor_y;
}

void editor_window_size(int *w, int *h) {
  *w = ui_window_width;
  *h = ui_window_height;
}

// Keeps the pointer, not a copy, so the text must outlive its display; string literals do.
void editor_set_status(const char *text) { ed.status_text = text; }

static float zoom_scale(void) { return (float)pow(2.0, (double)(float)ed_zoom.value); }

// Zero without a terrain. A world size of 1024 at zoom 1 gives 1024 / 2 = 512.
float editor_visible_height(void) {
  float s = ed.terrain ? ed.terrain->world_size : 0.0f;
  return s / zoom_scale();
}

float editor_feet_per_pixel(void) {
  int w, h;
  editor_window_size(&w, &h);
  if (h < 1) h = 1;  // set-up can run before the first frame stored a size
  return editor_visible_height() / (float)h;
}

float editor_pick_radius(void) {
  float v = (float)((double)editor_visible_height() * 0.01);
  return (v > 1.0f ? v : 1.0f) * 0.5f;
}

// Built on the same one percent as editor_pick_radius and always eight times its result, so at
// least 4.
float editor_handle_distance(void) {
  float v = (float)((double)editor_visible_height() * 0.01);
  return 4.0f * (v > 1.0f ? v : 1.0f);
}

// The window centre maps to the view centre. Both axes are divided by the window height, which
// keeps the ground unstretched in a wide window: at 1280x720 with 360 visible, px 1280 lies 640 /
// 720 * 360 = 320 beyond view_x.
void editor_screen_to_map(int px, int py, float *x, float *z) {
  int w, h;
  editor_window_size(&w, &h);
  float hf = (float)(h < 1 ? 1 : h);
  float vis = editor_visible_height();
  *x = ed.view_x + (float)((float)(px - w / 2) / hf * vis);
  *z = ed.view_z + (float)((float)(py - h / 2) / hf * vis);
}

void editor_hover_update(void) {
  int mx, my;
  editor_mouse(&mx, &my);
  // An unmoved cursor keeps the last hit, so the item list is searched only after a move.
  if (mx == ed.last_cursor[0] && my == ed.last_cursor[1]) return;
  ed.last_cursor[0] = mx;
  ed.last_cursor[1] = my;
  ed.hovered_item = ui_list_hit(editor_hit_list);
}

void editor_select_mode(int mode) {
  if (mode < 0 || mode >= ED_MODE_COUNT) return;
  // A real change commits the edit still pending from the old mode; choosing the current mode
  // again leaves edit and status alone.
  if (mode != ed.mode) {
    editor_set_status("OK");
    editor_commit();
  }
  ed.mode = mode;
}

void editor_tile_slider_reset(const Terrain *t) {
  int count = 0;
  while (count < t->tile_count && count < TERRAIN_MAX_TILES) {
    int code = t->tile_codes[count];
    // A plain tile has its own index in both material bytes, as 0x0303 above the low byte for tile
    // 3. Counting stops at the first that differs, so each slider value names both a tile and its
    // material.
    if (((code >> 16) & 0xff) != count || ((code >> 8) & 0xff) != count) break;
    count++;
  }
  ed_tile.max = count > 0 ? count - 1 : 0;
  // A value kept from a track with more plain tiles would paint a tile this one lacks.
  if (ed_tile.value > ed_tile.max) ed_tile.value = ed_tile.max;
  if (ed_tile.value < 0) ed_tile.value = 0;
}

void editor_init(WexoWindow *window, Terrain *t) {
  // A second set-up without a release would lose the buffers of the first.
  if (ed.active) editor_free();
  ed.active = 1;
  ed.button_state = 0;
  ed.pan_active = 0;
  ed.step_counter = 0;
  ed.mode = ED_RAISE;
  ed.drag_state = 0;
  ed.selected_gate = ed.selected_gradient = ed.selected_point = ed.placed_billboard = -1;
  ed.selected_billboard = ed.selected_statue = ed.selected_decal = 0;
  ed.hovered_item = -1;
  // A position no cursor reports, so the first hover update does search the list.
  ed.last_cursor[0] = ed.last_cursor[1] = -100000;
  ed.window = window;
  ed.terrain = t;
  ed.view_x = ed.view_z = t->world_size * 0.5f;
  ed.smudge_anchor[0] = ed.smudge_anchor[1] = 0.0f;
  growvec_init(&ed.gradients, (int32_t)sizeof(EditGradient));
  growvec_init(&ed.edinfo_kept, (int32_t)sizeof(char *));
  ed.edinfo_lines_read = 0;
  editor_undo_alloc(t->verts_per_side);
  // Forces the commit below to store the loaded heights, the snapshot that undo can't go past. The
  // buffers must exist by now.
  ed.commit_pending = 1;
  editor_commit();
  editor_tile_slider_reset(t);
  editor_edinfo_load();
  editor_save_loaded(t);
  editor_set_status("OK");
}

void editor_free(void) {
  if (!ed.active) return;
  editor_undo_release();
  editor_gradients_free();
  // The kept lines are separate heap strings, so each is freed before the vector that points to
  // them.
  char **kept = (char **)ed.edinfo_kept.data;
  for (int i = 0; i < ed.edinfo_kept.count; i++) free(kept[i]);
  growvec_free(&ed.edinfo_kept);
  ed.active = 0;
  ed.terrain = nullptr;
  ed.window = nullptr;
  ed.selected_gradient = ed.selected_point = -1;
}
