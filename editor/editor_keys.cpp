// The editor's input: key and mouse events, the panel items, and the per-step
// dispatch of held-button actions.
#include <stdio.h>
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "world/terrain/terrain.h"

// Routes key and mouse events either to the panel item under the cursor or to the map, and runs
// whatever a held button repeats. A left press records in ed.button_state whether it began on an
// item or on the map; editor_update reads that on each call to go on with the slider, stroke or
// drag, and the release clears it. Right-button panning has its own state and runs alongside.
// Hover is refreshed before each decision, because the panel code acts on ed.hovered_item.
static int is_key(int code, int which) { return menu_keys[which] != 0 && code == menu_keys[which]; }

static void mouse_ground(float *x, float *z) {
  int mx, my;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, x, z);
}

static float round_single(double v) { return (float)v; }

// Starts the action of the current mode. The terrain brushes commit here and again on release,
// which sets each stroke apart from its neighbours. Modes not listed do nothing at the press;
// their work is done by editor_update.
static void map_press(void) {
  float mx, mz;
  mouse_ground(&mx, &mz);
  switch (ed.mode) {
    case ED_RAISE: case ED_LOWER: case ED_SMOOTH: case ED_SNAP: editor_commit(); break;
    case ED_SMUDGE:
      // Smudge needs the ground point where the stroke began, so it is stored before the first
      // step runs.
      ed.smudge_anchor[0] = mx;
      ed.smudge_anchor[1] = mz;
      editor_commit();
      break;
    case ED_GRAD_PLACEMENT: editor_placement_press(mx, mz); break;
    case ED_GRAD_EDIT: editor_profile_pick(mx, mz); break;
    case ED_TIMING_GATE: case ED_BILLBOARDS: case ED_STATUES: case ED_DECALS:
      editor_object_press();
      break;
    default: break;
  }
}

void editor_panel_input(int code) {
  int item = ed.hovered_item;
  // For the mode buttons, the item number serves as button index and as mode number alike.
  if (item >= ED_ITEM_MODE0 && item < ED_ITEM_MODE0 + ED_MODE_COUNT) {
    if (ui_button_activated(&ed_mode_buttons[item], code)) editor_select_mode(item);
    return;
  }
  switch (item) {
    case ED_ITEM_SUBMODE: ui_choice_input(&ed_submode, code); break;
    case ED_ITEM_ORIENTATION: ui_choice_input(&ed_orientation, code); break;
    case ED_ITEM_HIDE_DIFFERENT: ui_choice_input(&ed_hide_different, code); break;
    case ED_ITEM_SAVE:
      if (ui_button_activated(&ed_save_button, code)) {
        editor_save();
      }
      break;
    case ED_ITEM_ZOOM: ui_slider_input(&ed_zoom, code); break;
    case ED_ITEM_STRENGTH: ui_slider_input(&ed_strength, code); break;
    case ED_ITEM_FOCUS: ui_slider_input(&ed_focus, code); break;
    case ED_ITEM_RADIUS: ui_slider_input(&ed_radius, code); break;
    case ED_ITEM_BB_SPACING: ui_slider_input(&ed_bb_spacing, code); break;
    case ED_ITEM_GRANULARITY: ui_slider_input(&ed_granularity, code); break;
    case ED_ITEM_TILE: ui_slider_input(&ed_tile, code); break;
    case ED_ITEM_DECAL_SPACING: ui_slider_input(&ed_decal_spacing, code); break;
    case ED_ITEM_BB_HEIGHT:
      ui_slider_input(&ed_bb_height, code);
      // Passed on after any input to this slider, whether or not the value changed.
      editor_billboard_height_changed((float)ed_bb_height.value);
      break;
    case ED_ITEM_NEW_GRADIENT:
      if (ui_button_activated(&ed_new_gradient_button, code)) editor_gradient_new();
      break;
    case ED_ITEM_COPY_GRADIENT:
      if (ui_button_activated(&ed_copy_gradient_button, code)) editor_gradient_copy();
      break;
    case ED_ITEM_SET_FROM_TERRAIN:
      if (ui_button_activated(&ed_set_from_terrain_button, code)) editor_gradient_set_from_terrain();
      break;
    case ED_ITEM_FLATTEN:
      if (ui_button_activated(&ed_flatten_button, code)) editor_gradient_flatten();
      break;
    case ED_ITEM_SEGMENT_TYPE: {
      ui_choice_input(&ed_segment_type, code);
      EditGradient *g = editor_selected_gradient();
      // The choice shows the selected point's segment, so a change is written straight back to it.
      // The bounds test covers -1, no point selected, and an index left from a longer profile.
      if (g && ed.selected_point >= 0 && ed.selected_point < g->types.count)
        ((uint8_t *)g->types.data)[ed.selected_point] = (uint8_t)ed_segment_type.current;
      break;
    }
    default: break;
  }
}

// Returns 1 when the key was used. Releases of the four direction keys count as used too; other
// releases do not.
static int map_key(int code, int pressed) {
  float vis = editor_visible_height();
  if (is_key(code, MK_LEFT) || is_key(code, MK_RIGHT) || is_key(code, MK_UP) || is_key(code, MK_DOWN)) {
    if (!pressed) return 1;
    // A quarter of the visible height per press, so the move looks the same at any zoom: 100 when
    // 400 is visible.
    if (is_key(code, MK_LEFT)) ed.view_x -= 0.25f * vis;
    if (is_key(code, MK_RIGHT)) ed.view_x += 0.25f * vis;
    if (is_key(code, MK_UP)) ed.view_z -= 0.25f * vis;
    if (is_key(code, MK_DOWN)) ed.view_z += 0.25f * vis;
    return 1;
  }
  if (!pressed) return 0;
  switch (code) {
    case '=': {
      // No upper clamp as the slider has, but keep 2^Zoom finite.
      double z = round_single(ed_zoom.value + 0.5);
      ed_zoom.value = z > 64.0 ? 64.0 : z;
      return 1;
    }
    case '-': {
      float z = round_single(ed_zoom.value - 0.5);
      // The lower limit for Zoom: from -2.8 a step would give -3.3 and is set to -3.
      ed_zoom.value = z < -3.0f ? -3.0 : (double)z;
      return 1;
    }
    case ']': {
      float v = round_single(ed_strength.value + ed_strength.step);
      // Compared in single precision like v itself; at the limit the slider's exact max is stored,
      // not its rounded form.
      ed_strength.value = v > (float)ed_strength.max ? ed_strength.max : (double)v;
      return 1;
    }
    case '[': {
      float v = round_single(ed_strength.value - ed_strength.step);
      ed_strength.value = v < (float)ed_strength.min ? ed_strength.min : (double)v;
      return 1;
    }
    case 's': editor_save(); return 1;
    case 'p': editor_pov_export(); return 1;
    case 'u': editor_commit(); return 1;
    case 8: editor_undo(); return 1;
    case 'f': editor_gradient_flatten(); return 1;
    default: break;
  }
  if (code >= '1' && code <= '9') {
    static const int modes[9] = {ED_SMOOTH, ED_SNAP, ED_GRAD_LINEAR_PAINT, ED_GRAD_LINEAR_ADD,
                                 ED_GRAD_RADIAL_PAINT, ED_GRAD_RADIAL_ADD, ED_GRAD_PLACEMENT,
                                 ED_GRAD_EDIT, ED_TIMING_GATE};
    // Digits index the table from '1', so '3' takes entry 2, ED_GRAD_LINEAR_PAINT.
    editor_select_mode(modes[code - '1']);
    return 1;
  }
  if (code == 127 || code == 'x' || code == 'X' || code == 'd') return editor_object_key(code);
  return 0;
}

int editor_key(int code, int pressed) {
  if (!ed.active) return 0;
  if (code == 9) return 0;
  if (pressed && code >= 0 && code < 256) {
    if (code >= 32 && code < 127)
      snprintf(ed.status_buffer, sizeof ed.status_buffer, "Pressed 0x%02x ('%c')", code, code);
    else
      snprintf(ed.status_buffer, sizeof ed.status_buffer, "Pressed 0x%02x", code);
    ed.status_text = ed.status_buffer;
  }
  editor_hover_update();
  if (is_key(code, MK_CURSOR_LEFT)) {
    if (pressed) {
      // Zeroing the counter makes the first brush step fall on the next update instead of
      // somewhere within the period.
      ed.step_counter = 0;
      if (ed.hovered_item >= 0) {
        ed.button_state = ED_BUTTON_ITEM + ed.hovered_item;
        editor_panel_input(code);
        return 0;
      }
      ed.button_state = ED_BUTTON_MAP;
      map_press();
      return 1;
    }
    // What the release finishes depends on where the press began, not on what the cursor is over
    // now, so a stroke that ends over the panel is still committed.
    if (ed.button_state == ED_BUTTON_MAP) {
      if (ed.mode <= ED_SNAP) editor_commit();
      if (ed.mode == ED_GRAD_PLACEMENT) editor_placement_release();
    }
    ed.button_state = 0;
    return 1;
  }
  if (is_key(code, MK_CURSOR_RIGHT)) {
    ed.pan_active = pressed;
    if (pressed) {
      int mx, my;
      editor_mouse(&mx, &my);
      // The anchor is in window pixels, not ground units, because the ground under the cursor
      // shifts while panning.
      ed.pan_anchor[0] = (float)mx;
      ed.pan_anchor[1] = (float)my;
    }
    return 1;
  }
  // An item under the cursor takes the key, so shortcuts such as 's' don't reach the map there.
  if (ed.hovered_item >= 0) {
    if (pressed) editor_panel_input(code);
    return 1;
  }
  return map_key(code, pressed);
}

void editor_update(void) {
  if (!ed.active) return;
  editor_hover_update();
  int mx, my;
  editor_mouse(&mx, &my);
  if (ed.pan_active) {
    float k = editor_feet_per_pixel();
    // The view moves against the mouse, so the ground follows the cursor: 10 pixels to the right
    // at 0.5 feet per pixel lowers view_x by 5. Resetting the anchor makes each update add only
    // the movement since the last.
    ed.view_x += (ed.pan_anchor[0] - (float)mx) * k;
    ed.view_z += (ed.pan_anchor[1] - (float)my) * k;
    ed.pan_anchor[0] = (float)mx;
    ed.pan_anchor[1] = (float)my;
  }
  if (ed.button_state == 0) return;
  if (ed.button_state >= ED_BUTTON_ITEM) {
    // Dragging acts only while the cursor is over the item where the press began; sliding onto a
    // neighbour doesn't change that one.
    if (ed.hovered_item == ed.button_state - ED_BUTTON_ITEM) editor_panel_input(UI_CODE_DRAG);
    return;
  }
  float cx, cz;
  editor_screen_to_map(mx, my, &cx, &cz);
  int mode = ed.mode;
  // Relies on the order of the mode numbers: the brush and gradient paint modes come first, up to
  // ED_GRAD_RADIAL_ADD.
  if (mode <= ED_GRAD_RADIAL_ADD) {
    int period = mode == ED_SNAP ? 16 : 32;
    // A held button repeats on steps 0, 32, 64 and so on; Snap runs twice as often.
    if (ed.step_counter % period == 0) {
      if (mode == ED_SNAP)
        editor_snap(cx, cz);
      else
        editor_stroke(cx, cz);
    }
    ed.step_counter++;
  } else if (mode == ED_TILEMAP) {
    if (ed.step_counter % 32 == 0) editor_tile_paint();
    ed.step_counter++;
  } else if (mode == ED_GRAD_PLACEMENT) {
    // Drags follow the mouse at every update, without the counter.
    editor_placement_drag(cx, cz);
  } else if (mode == ED_GRAD_EDIT) {
    editor_profile_drag(cx, cz);
  } else {
    editor_object_drag();
  }
}
