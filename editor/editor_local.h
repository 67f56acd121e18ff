// The track editor's shared state: one record alive from editor_init to
// editor_free, the panel's widget records, and the calls between the editor's
// files (height tools, gradients, object tools, saving, drawing).
#ifndef EDITOR_LOCAL_H
#define EDITOR_LOCAL_H

#include <stdint.h>
#include "core/ui/ui.h"
#include "core/util/util.h"

struct WexoWindow;
struct Terrain;

enum EditorMode {
  ED_RAISE, ED_LOWER, ED_SMOOTH, ED_SMUDGE, ED_SNAP,
  ED_GRAD_LINEAR_PAINT, ED_GRAD_LINEAR_ADD, ED_GRAD_RADIAL_PAINT, ED_GRAD_RADIAL_ADD,
  ED_GRAD_PLACEMENT, ED_GRAD_EDIT, ED_TIMING_GATE, ED_BILLBOARDS, ED_STATUES,
  ED_TILEMAP, ED_DECALS, ED_MODE_COUNT
};

// Panel items, in hit-test order.
enum {
  ED_ITEM_MODE0 = 0,            // 0..15 the mode buttons
  ED_ITEM_SUBMODE = 16,
  ED_ITEM_SAVE,
  ED_ITEM_ZOOM,
  ED_ITEM_STRENGTH,
  ED_ITEM_FOCUS,
  ED_ITEM_RADIUS,
  ED_ITEM_BB_SPACING,
  ED_ITEM_BB_HEIGHT,
  ED_ITEM_NEW_GRADIENT,
  ED_ITEM_COPY_GRADIENT,
  ED_ITEM_SEGMENT_TYPE,
  ED_ITEM_GRANULARITY,
  ED_ITEM_SET_FROM_TERRAIN,
  ED_ITEM_FLATTEN,
  ED_ITEM_TILE,
  ED_ITEM_DECAL_SPACING,
  ED_ITEM_ORIENTATION,
  ED_ITEM_HIDE_DIFFERENT,
  ED_ITEM_DUMMY,
  ED_ITEM_COUNT
};

enum { ED_SUB_ASSIGN, ED_SUB_RAISE_ONLY, ED_SUB_LOWER_ONLY };
enum { ED_SEG_LINE, ED_SEG_CURVE };
enum { ED_UNDO_SLOTS = 8 };
enum { ED_BUTTON_MAP = 1, ED_BUTTON_ITEM = 0x10000 };

struct ProfilePoint {
  float dist;                   // feet along the gradient from its start
  float height;                 // feet
};

struct EditGradient {
  float x0, z0;                 // start point on the ground
  float x1, z1;                 // end point
  GrowVec points;               // of ProfilePoint, increasing dist
  GrowVec types;                // of uint8_t: segment from point i to i+1, 0 Line, 1 Curve
};

struct EditUndoSlot {
  uint8_t *shading;             // N*N*3 bytes
  float *heights;               // N*N
};

struct EditorState {
  int active;                   // 1 between editor_init and editor_free
  int hovered_item;             // panel item under the mouse, -1 none
  int last_cursor[2];
  WexoWindow *window;
  Terrain *terrain;
  float *baseline;              // heights at the last commit, N*N
  int commit_pending;
  float view_x, view_z;         // ground point at the window centre
  int button_state;             // 0, ED_BUTTON_MAP, or ED_BUTTON_ITEM + item
  int pan_active;
  float pan_anchor[2];
  int step_counter;
  int mode;                     // EditorMode
  int selected_gate;
  int drag_state;               // 0 nothing, 1 the picked thing, 2 its second handle
  float smudge_anchor[2];
  GrowVec gradients;            // of EditGradient
  int selected_point;
  int selected_gradient;
  int selected_billboard;
  int placed_billboard;
  int selected_statue;
  int selected_decal;
  EditUndoSlot undo_ring[ED_UNDO_SLOTS];
  int undo_index;               // slot the next snapshot goes to
  int undo_count;               // snapshots held
  const char *status_text;
  char status_buffer[112];
  // "edinfo" lines the reader could not use, kept so a save writes them back.
  GrowVec edinfo_kept;          // of char * (heap copies, one line each, no line end)
  int edinfo_lines_read;        // lines taken from the file at init
};

extern EditorState ed;

// ---- panel records (static, keep their values for the run) ----
extern UiButton ed_mode_buttons[ED_MODE_COUNT];
extern UiChoice ed_submode;
extern UiButton ed_save_button;
extern UiSlider ed_zoom, ed_strength, ed_focus, ed_radius;
extern UiSlider ed_bb_spacing, ed_bb_height;
extern UiButton ed_new_gradient_button, ed_copy_gradient_button;
extern UiChoice ed_segment_type;
extern UiSlider ed_granularity;
extern UiButton ed_set_from_terrain_button, ed_flatten_button;
extern UiSlider ed_tile;
extern UiSlider ed_decal_spacing;
extern UiChoice ed_orientation, ed_hide_different;
extern UiButton ed_dummy;
// The items' hit rectangles in item order, null-ended (drawing fills them).
extern UiRect *const editor_hit_list[ED_ITEM_COUNT + 1];
extern const char *const editor_mode_names[ED_MODE_COUNT];

// ---- what the editor reads from the shell (tests set these directly) ----
// Mouse position and client size in window pixels.
void editor_mouse(int *x, int *y);
void editor_window_size(int *w, int *h);

// ---- state (editor_state.cpp) ----
// Ground point under window pixel (px, py).
void editor_screen_to_map(int px, int py, float *x, float *z);
// World size / 2^Zoom: feet shown from the top to the bottom of the window.
float editor_visible_height(void);
float editor_feet_per_pixel(void);
float editor_pick_radius(void);
float editor_handle_distance(void);
// Selects a mode: a real change shows "OK" and commits first.
void editor_select_mode(int mode);
void editor_hover_update(void);
// Tile slider maximum from the leading plain tiles (value clamped to it).
void editor_tile_slider_reset(const Terrain *t);
void editor_set_status(const char *text);

// ---- keys and panel (editor_keys.cpp) ----
void editor_panel_input(int code);

// ---- height tools (editor_brush.cpp, editor_undo.cpp) ----
// One stroke of modes 0-3 and 5-8 at ground point (cx, cz).
void editor_stroke(float cx, float cz);
// One Snap stroke at (cx, cz).
void editor_snap(float cx, float cz);
float editor_base_height_level(int level, int i, int j);
float editor_base_height_at(int level, float x, float z);
void editor_commit(void);
void editor_undo(void);
// Allocates the ring and the baseline for a field of N*N vertices.
void editor_undo_alloc(int n);
void editor_undo_release(void);

// ---- gradients (editor_gradient.cpp, editor_edinfo.cpp) ----
// The selected gradient, or null.
EditGradient *editor_selected_gradient(void);
int editor_gradient_new(void);   // index of the new gradient, -1 when not added
void editor_gradient_flatten(void);
void editor_gradient_copy(void);
void editor_gradient_set_from_terrain(void);
int editor_gradient_is_flat(const EditGradient *g);
float editor_profile_eval(float t);
float editor_profile_slope(int i);
float editor_profile_hermite(int i, float u);
float editor_gradient_linear(float x, float z);
float editor_gradient_radial(float x, float z);
void editor_placement_press(float mx, float mz);
void editor_placement_drag(float mx, float mz);
void editor_placement_release(void);
void editor_profile_pick(float mx, float mz);
void editor_profile_drag(float mx, float mz);
void editor_gradients_free(void);
// Reads "edinfo" lines from text (len bytes); used by editor_init and the fuzzer.
void editor_edinfo_parse(const char *text, int32_t len);
// The file's bytes for the current gradients plus the kept lines (malloc'd, *len set).
char *editor_edinfo_format(int32_t *len);
// "@" + track folder + "/edinfo", read at init; a missing file is silent.
void editor_edinfo_load(void);
// Writes "edinfo" (temporary name, then renamed). 1 on success.
int editor_edinfo_save(void);

// ---- object tools, saving, drawing (the second half of the editor) ----
// Mode 11-13, 15 left press on the map at the mouse.
void editor_object_press(void);
// Held-button step of modes 11-13 and 15 (every step).
void editor_object_drag(void);
// Mode 14 tile painting stroke (every 32nd step while held).
void editor_tile_paint(void);
// Map keys "x", DEL, "X", "d" by mode; 1 when consumed.
int editor_object_key(int code);
// Billboard Height slider changed: selected billboard takes the offset.
void editor_billboard_height_changed(float offset);
// The first billboard within radius of (x, z), searching cyclically from the
// one after the selection; -1 none.
int editor_billboard_search(float x, float z, float radius);
// Deletes the first editable statue under the mouse (refused under the lock).
void editor_statue_delete(void);
// A copy of the selected decal at the mouse, or with from_key one spacing
// from it toward the mouse; it becomes the selection.
void editor_decal_place(int from_key);
// Mode 15 press: a decal or its rotate handle, else a new copy.
void editor_decal_pick(void);
// Erases decals within radius of the mouse (0: the pick radius).
void editor_decal_erase(float radius);
// Whether two decals show the same image ("Hide different" keeps only those); decals whose
// images did not load are told apart by their file names.
int editor_decal_same_image(const struct Decal *a, const struct Decal *b);
// Where the direction or rotate handles of gate, statue and decal i lie (0, 0
// for an index outside the table).
void editor_gate_handle(int gate, float *x, float *z);
void editor_statue_handle(int statue, float *x, float *z);
void editor_decal_handle(int decal, float *x, float *z);
// Saves the track files and "edinfo", all or none; status "Saved!" or "Save failed!".
void editor_save(void);
// The save behind editor_save: 1 when every file was written and renamed into
// the track folder of the home folder (else the first data folder that takes files).
int editor_save_track(void);
// Writes "track.pov" beside the saved files; status "Pov!" or "Pov failed!".
void editor_pov_export(void);
// The export behind editor_pov_export; 1 on success.
int editor_pov_export_track(void);
// editor_init: the height range the loaded ground came with, which the export
// uses until the first save.
void editor_save_loaded(const Terrain *t);

// ---- drawing (editor_draw.cpp: GL; editor_draw_geom.cpp: the shapes as numbers) ----
enum { ED_RING_VERTICES = 130 };  // 65 pairs: inner, outer
// m = max(1, world_size / 2^Zoom * 0.01): symbols and rings scale with it.
float editor_symbol_scale(void);
// Ground height at (x, z), on the same triangles as every other height query.
float editor_terrain_height(float x, float z);
// A flat ring of 65 inner/outer vertex pairs at angle steps of 2 pi / 64 (x, z each).
void editor_ring_vertices(float x, float z, float radius, float width,
                          float out[ED_RING_VERTICES][2]);
// The arrow symbol's shaft and the two chevron arms (four x, z corners each) for rings
// of radius a at 0 and at -b along z, width w; returns 3.
int editor_arrow_quads(float a, float b, float w, float quads[3][4][2]);
// The Snap cell under (cx, cz): its top-left corner; returns its side.
float editor_cursor_cell(float cx, float cz, float *x0, float *z0);
// Graph vertices (dist, -height) of segment i of the selected gradient's profile, its
// end point excluded (the last point alone for i = last); writes at most n, returns
// how many the segment has.
int editor_profile_graph_vertices(int i, int n, float (*out)[2]);
void editor_ring(float x, float z, float radius, float width);
void editor_arrow_symbol(float a, float b, float w);
void editor_draw_gradient(int index);
void editor_draw_billboard_symbol(int index, const float colour1[4], const float colour2[4]);
void editor_draw_cursor_cell(void);
void editor_draw_objects_flat(void);
void editor_draw_decal_symbols(void);
// Draws the panel and lays out its hit rectangles (also without a GL context).
void editor_draw_panel(void);

#endif
