// The object tools on a copy of a starter track: gates, billboards, statues,
// tiles and decals edited through the editor's keys and steps, saved with "s",
// and found exactly so by the next load of the saved folder.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

namespace {

// Round-trip test of the editor's object tables: one test drives the tools through simulated mouse
// and key events, then compares the tables in memory with those a second load reads back. The
// mouse helpers share the editor's global view and cursor, and a gesture runs press, move with an
// update, release. Snapshots copy the global tables into plain records, so they outlive the track
// they came from. The order matters: the editor option goes on before loading, the edited snapshot
// is taken before the track is freed, and only then is the folder loaded again.
const int kLeft = 0x2000;

// The mouse on ground point (x, z): the view centred there.
void at(float x, float z) {
  // The cursor stays at the middle of the 640 x 480 window the test sets up, so moving the view
  // alone decides which ground point lies under it.
  ed.view_x = x;
  ed.view_z = z;
  ui_cursor_x = 320;
  ui_cursor_y = 240;
}

// Sends only the button-down event; the button counts as held until release(), so a drag_to() in
// between continues the same gesture.
void press_at(float x, float z) {
  at(x, z);
  editor_key(kLeft, 1);
}

// The key handler is not involved here: the held tool follows the mouse when the editor's update
// runs, so moving the view without that call would leave the object where it was.
void drag_to(float x, float z) {
  at(x, z);
  editor_update();
}

void release() { editor_key(kLeft, 0); }

struct GateRec { float pos[3], dir[3], radius; };
// Only the first three rgba bytes are kept, so the fourth takes no part in the comparison.
struct BillboardRec { float x, y_offset, z, size, aspect; std::string name; uint8_t rgb[3]; };
struct StatueRec { float x, y_offset, z, yaw; std::string model, texture, shape; };
struct DecalRec { float x, z, angle, size, aspect; std::string name; };

// Building a std::string from a null pointer is undefined, so a missing name becomes the text
// "null" and two missing names compare equal.
std::string str(const char *s) { return s ? s : "null"; }

// Holds its own copies, names included, because track_free() comes between taking the edited
// snapshot and comparing it.
struct Tables {
  std::vector<GateRec> gates;
  std::vector<BillboardRec> billboards;
  std::vector<StatueRec> statues;
  std::vector<DecalRec> decals;
  std::vector<uint8_t> tiles;
};

// The saved part of every table: the track's own billboards and statues.
Tables snapshot() {
  Tables t;
  for (int i = 0; i < timing_gate_count; i++) {
    GateRec g;
    memcpy(g.pos, gate_table[i].pos, sizeof g.pos);
    memcpy(g.dir, gate_table[i].dir, sizeof g.dir);
    g.radius = gate_table[i].radius;
    t.gates.push_back(g);
  }
  const Billboard *b = (const Billboard *)track_billboards.data;
  // Entries below the first editable index are skipped, so the sizes here count only the track's
  // own objects and not the whole table.
  for (int i = first_editable_billboard; i < track_billboards.count; i++)
    t.billboards.push_back({b[i].x, b[i].y_offset, b[i].z, b[i].size, b[i].aspect, str(b[i].texture_name),
                            {b[i].rgba[0], b[i].rgba[1], b[i].rgba[2]}});
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  for (int i = first_editable_statue; i < track_statues.count; i++)
    t.statues.push_back({s[i].x, s[i].y_offset, s[i].z, s[i].yaw, str(s[i].model_name), str(s[i].texture_name),
                         str(s[i].shape_name)});
  const Decal *d = (const Decal *)terrain->decals.data;
  for (int i = 0; i < terrain->decals.count; i++)
    t.decals.push_back({d[i].x, d[i].z, d[i].angle, d[i].size, d[i].aspect, str(d[i].name)});
  // The tile map is a square of 2^levels tiles a side, one byte each: 8 levels would give 256 x
  // 256 = 65536 bytes.
  int r = 1 << terrain->levels;
  t.tiles.assign(terrain->tile_map, terrain->tile_map + (size_t)r * r);
  return t;
}

// Written with six decimals: the same within a float's step at these sizes.
void expect_same(const Tables &a, const Tables &b) {
  // A float near 1000 has a step of about 0.00006, far below this tolerance, while the smallest
  // edit made here is 2 units and stands well clear of it.
  const double eps = 1e-3;
  // The sizes must match before the loop indexes both tables. A failed ASSERT leaves only this
  // function, so the caller still frees the track.
  ASSERT_EQ(a.gates.size(), b.gates.size());
  for (size_t i = 0; i < a.gates.size(); i++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(a.gates[i].pos[k], b.gates[i].pos[k], eps) << "gate " << i;
      EXPECT_NEAR(a.gates[i].dir[k], b.gates[i].dir[k], eps) << "gate " << i;
    }
    EXPECT_NEAR(a.gates[i].radius, b.gates[i].radius, eps) << "gate " << i;
  }
  ASSERT_EQ(a.billboards.size(), b.billboards.size());
  for (size_t i = 0; i < a.billboards.size(); i++) {
    const BillboardRec &p = a.billboards[i], &q = b.billboards[i];
    EXPECT_NEAR(p.x, q.x, eps) << "billboard " << i;
    EXPECT_NEAR(p.y_offset, q.y_offset, eps) << "billboard " << i;
    EXPECT_NEAR(p.z, q.z, eps) << "billboard " << i;
    EXPECT_NEAR(p.size, q.size, eps) << "billboard " << i;
    EXPECT_NEAR(p.aspect, q.aspect, eps) << "billboard " << i;
    EXPECT_EQ(p.name, q.name) << "billboard " << i;
    EXPECT_EQ(memcmp(p.rgb, q.rgb, 3), 0) << "billboard " << i;
  }
  ASSERT_EQ(a.statues.size(), b.statues.size());
  for (size_t i = 0; i < a.statues.size(); i++) {
    const StatueRec &p = a.statues[i], &q = b.statues[i];
    EXPECT_NEAR(p.x, q.x, eps) << "statue " << i;
    EXPECT_NEAR(p.y_offset, q.y_offset, eps) << "statue " << i;
    EXPECT_NEAR(p.z, q.z, eps) << "statue " << i;
    // Angles are small numbers where six decimals lose at most 0.0000005, so a tighter limit than
    // the one for positions fits.
    EXPECT_NEAR(p.yaw, q.yaw, 1e-5) << "statue " << i;
    EXPECT_EQ(p.model, q.model) << "statue " << i;
    EXPECT_EQ(p.texture, q.texture) << "statue " << i;
    EXPECT_EQ(p.shape, q.shape) << "statue " << i;
  }
  ASSERT_EQ(a.decals.size(), b.decals.size());
  for (size_t i = 0; i < a.decals.size(); i++) {
    const DecalRec &p = a.decals[i], &q = b.decals[i];
    EXPECT_NEAR(p.x, q.x, eps) << "decal " << i;
    EXPECT_NEAR(p.z, q.z, eps) << "decal " << i;
    EXPECT_NEAR(p.angle, q.angle, 1e-5) << "decal " << i;
    EXPECT_NEAR(p.size, q.size, eps) << "decal " << i;
    EXPECT_NEAR(p.aspect, q.aspect, eps) << "decal " << i;
    EXPECT_EQ(p.name, q.name) << "decal " << i;
  }
  EXPECT_TRUE(a.tiles == b.tiles) << "the tile map comes back byte for byte";
}

TEST(EditorObjectsSave, EditedObjectsComeBackFromTheSavedFolder) {
  ride_data_folders(VL_GAME_DIR);
  fs_build_table();
  ASSERT_NE(fs_data_dir(0), nullptr);
  // Joined without a slash, so the folder string has to end in one for the copy to lie inside it.
  std::string copy = std::string(fs_data_dir(0)) + "objcopy";
  // The old copy goes first because cp -r into an existing folder would nest the track one level
  // deeper instead of replacing it.
  ASSERT_EQ(system(("mkdir -p '" + std::string(fs_data_dir(0)) + "' && rm -rf '" + copy + "' && cp -r '" +
                    VL_GAME_DIR + "/rabbithill' '" + copy + "'")
                       .c_str()),
            0);
  shell_opts.editor = 1;
  snprintf(track_folder, sizeof track_folder, "%s", "objcopy");
  ASSERT_EQ(track_load(), 1);
  ASSERT_EQ(ed.active, 1);
  ui_window_width = 640;
  ui_window_height = 480;
  menu_keys[MK_CURSOR_LEFT] = kLeft;
  // Empties the editor's hit rectangles, so a press at the window centre reaches the ground and
  // not a panel.
  for (UiRect *const *r = editor_hit_list; *r; r++) **r = UI_RECT_NONE;
  ed_zoom.value = 2;  // a quarter of the field shown: a small pick radius
  ed_orientation.current = 0;
  ed_hide_different.current = 0;
  ed_bb_spacing.value = 1;
  ed_decal_spacing.value = 0.75;
  // A fixed seed makes whatever the tools draw from rand() repeat from run to run.
  srand(7);
  Tables loaded = snapshot();
  // These minimums cover the fixed indices used below, such as gate 1 and decal 2.
  ASSERT_GE(loaded.gates.size(), 2u);
  ASSERT_GE(loaded.billboards.size(), 2u);
  ASSERT_GE(loaded.statues.size(), 2u);
  ASSERT_GE(loaded.decals.size(), 3u);
  const float mid = terrain->world_size * 0.5f;

  // gates: move the first, turn the second
  editor_select_mode(ED_TIMING_GATE);
  press_at(gate_table[0].pos[0], gate_table[0].pos[2]);
  ASSERT_EQ(ed.selected_gate, 0);
  // The target is computed from the gate's position before the call, so the gate moving during the
  // update does not shift it.
  drag_to(gate_table[0].pos[0] + 10, gate_table[0].pos[2] + 5);
  release();
  float hx, hz;
  editor_gate_handle(1, &hx, &hz);
  press_at(hx, hz);
  ASSERT_EQ(ed.selected_gate, 1);
  // State 2 is the handle drag; a drag of the object itself shows as state 1, as the decal step
  // checks.
  ASSERT_EQ(ed.drag_state, 2);
  // The mouse ends 12 units from the gate's centre along z alone, so the radius becomes sqrt(0 +
  // 12 * 12) = 12.
  drag_to(gate_table[1].pos[0], gate_table[1].pos[2] + 12);
  release();
  EXPECT_FLOAT_EQ(gate_table[1].radius, 12.0f);

  // billboards: select the first of the track's own, raise it, lay two copies, delete the next
  editor_select_mode(ED_BILLBOARDS);
  int fb = first_editable_billboard;
  Billboard *b = (Billboard *)track_billboards.data;
  // Starts from a different index, so the check after the press passes only if the press itself
  // made the selection.
  ed.selected_billboard = fb - 1;
  press_at(b[fb].x, b[fb].z);
  release();
  ASSERT_EQ(ed.selected_billboard, fb);
  editor_billboard_height_changed(2.5f);
  // With a billboard selected, a press on open ground lays one copy and the drag of 30 units lays
  // the second.
  press_at(mid, mid);
  drag_to(mid + 30, mid);
  release();
  EXPECT_EQ(track_billboards.count - fb, (int)loaded.billboards.size() + 2);
  // Adding entries may have moved the table, so the pointer is fetched again before use.
  b = (Billboard *)track_billboards.data;
  at(b[fb + 1].x, b[fb + 1].z);
  EXPECT_EQ(editor_key('x', 1), 1);
  EXPECT_EQ(track_billboards.count - fb, (int)loaded.billboards.size() + 1);

  // statues: move the first of the track's own, duplicate it, delete the last loaded one
  int fs = first_editable_statue;
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  editor_select_mode(ED_STATUES);
  press_at(s[fs].x, s[fs].z);
  ASSERT_EQ(ed.selected_statue, fs);
  drag_to(s[fs].x + 8, s[fs].z + 6);
  release();
  at(mid + 40, mid + 40);
  EXPECT_EQ(editor_key('d', 1), 1);
  s = (TrackObjectInstance *)track_statues.data;
  // Index of the last statue that was loaded, not of the new duplicate: with fs = 3 and 5 loaded
  // it is 7, and the duplicate follows at 8.
  int last = fs + (int)loaded.statues.size() - 1;
  at(s[last].x, s[last].z);
  // 127 is the ASCII delete code. One duplicate added and one statue removed bring the count back
  // to the loaded number.
  EXPECT_EQ(editor_key(127, 1), 1);
  EXPECT_EQ(track_statues.count - fs, (int)loaded.statues.size());

  // tiles: a patch of the second plain tile
  editor_select_mode(ED_TILEMAP);
  // Makes sure tile index 1 exists before it is chosen.
  ASSERT_GE(ed_tile.max, 1.0);
  ed_tile.value = 1;
  ed_radius.value = 16;
  press_at(mid - 60, mid + 20);
  editor_update();
  release();

  // decals: move the first, duplicate it with the mouse on it, erase the third
  editor_select_mode(ED_DECALS);
  Decal *d = (Decal *)terrain->decals.data;
  press_at(d[0].x, d[0].z);
  ASSERT_EQ(ed.selected_decal, 0);
  ASSERT_EQ(ed.drag_state, 1);
  drag_to(d[0].x + 3, d[0].z + 2);
  release();
  EXPECT_EQ(editor_key('d', 1), 1);
  d = (Decal *)terrain->decals.data;
  at(d[2].x, d[2].z);
  EXPECT_EQ(editor_key('x', 1), 1);
  // The duplicate and the erased decal cancel out in the count, so it is the snapshots that tell
  // the changed contents apart.
  EXPECT_EQ(terrain->decals.count, (int)loaded.decals.size());

  // Taken while the edits are still in memory, as the reference for what the files must give back.
  Tables edited = snapshot();
  // Without this check a stroke that painted nothing would still pass the round trip.
  EXPECT_NE(edited.tiles, loaded.tiles) << "the tile patch was painted";
  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STREQ(ed.status_text, "Saved!");

  // Freeing first means the second snapshot can only hold what the load read from the folder.
  track_free();
  ASSERT_EQ(track_load(), 1);
  Tables reread = snapshot();
  expect_same(edited, reread);
  track_free();
  // The option is global to the test program, so it is put back for tests that run later.
  shell_opts.editor = 0;
}

}  // namespace
