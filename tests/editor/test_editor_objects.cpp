// The editor's object tools driven through its key and step entry points:
// timing gates, billboards, statues, tile painting and decals, the edit lock,
// and the files they end up in.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "core/files/files.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "shell/shell.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"
#include "world/terrain/terrain_local.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

namespace {

// The same angle unit is used for statue yaws and decal angles, both in radians. Expected values
// built from it are compared with a small tolerance, because the editor computes them in float.
const float kPi = 3.14159265358979323846f;
const int kLeft = 0x2000;

// Materials of the tile set: 0 grass, 1 dirt, 2 mud (the plain tiles), then a
// second grass with grass's own code, then the 14 grass-dirt transitions.
enum { GRASS = 0, DIRT = 1, MUD = 2, GRASS_ALT = 3, FIRST_TRANSITION = 4 };
// Each bit of the mask is one corner that is dirt. Valid masks are 1 to 14, giving tiles 4 to 17.
// Masks 0 and 15 are all grass and all dirt, which the plain tiles cover; passing 0 would give
// GRASS_ALT and 15 would run past the table.
int transition(int mask) { return FIRST_TRANSITION + mask - 1; }

// Replaces the contents of the global terrain with a small known field and resets the object
// tables, gates and panel controls, so a test can act through a mouse press, a step and a release.
// The helpers below place the mouse by ground position and read the tables back.
class ObjectTools : public ::testing::Test {
 protected:
  // A bytewise copy of the global terrain as it was before the test. TearDown copies it back, so
  // nothing may free the arrays it points to in between.
  Terrain saved;
  Terrain *field = nullptr;
  // Cells are 4 ft wide, two height spacings, so the 256 ft field has 64 of them per side.
  int r = 0;  // tile map side

  void SetUp() override {
    // The last argument of setenv replaces a value already in the environment, so a developer's
    // own settings cannot change where the test reads and writes.
    std::string home = test_dir("editor_objects_home");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    // 256 ft square, spacing 2: flat at 5 ft for x < 128, rising 0.25 ft per foot beyond
    field = field_make(6, 2.0f, [](int i, int) { return i < 64 ? 5.0f : 5.0f + 0.5f * (float)(i - 64); });
    // The old contents must be saved before the field is copied over them. The struct is
    // overwritten in place, so code that holds the terrain pointer sees the new field.
    memcpy(&saved, terrain, sizeof(Terrain));
    memcpy(terrain, field, sizeof(Terrain));
    r = 1 << terrain->levels;
    Terrain *t = terrain;
    // A code packs two materials and a corner mask. A plain tile repeats its own index as both
    // materials with mask 0. GRASS_ALT sits at index 3 with code 0, so it breaks that run and the
    // tile slider stops at 2.
    t->tile_count = FIRST_TRANSITION + 14;
    t->tile_codes[GRASS] = 0;
    t->tile_codes[DIRT] = (1 << 16) | (1 << 8);
    t->tile_codes[MUD] = (2 << 16) | (2 << 8);
    t->tile_codes[GRASS_ALT] = 0;
    for (int m = 1; m <= 14; m++) t->tile_codes[transition(m)] = (0 << 16) | (1 << 8) | m;
    growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
    growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
    growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
    growvec_init(&track_flaggers, (int32_t)sizeof(FlaggerInstance));
    // With 0 here every statue and billboard counts as the track's own. The derived fixtures raise
    // these after adding entries the editor must not delete.
    first_editable_statue = first_editable_billboard = 0;
    gates_free();
    snprintf(track_folder, sizeof track_folder, "%s", "no-such-editor-track");
    // At Zoom 0 the 128 pixels show 256 ft, so one pixel is 2 ft. Brush radii are given in pixels:
    // a radius of 10 reaches 20 ft.
    ui_window_width = 128;
    ui_window_height = 128;
    ui_cursor_x = ui_cursor_y = 64;
    // With no panel rectangle set, no press can land on a panel item, so the clicks reach the map.
    for (UiRect *const *rc = editor_hit_list; *rc; rc++) **rc = UI_RECT_NONE;
    ed_zoom.value = 0;  // 256 ft shown: pick radius 1.28 ft, handle distance 10.24 ft
    ed_bb_spacing.value = 1;
    ed_decal_spacing.value = 0.75;
    ed_orientation.current = 0;
    ed_hide_different.current = 0;
    ed_radius.value = 1;
    ed_tile.value = 0;
    menu_keys[MK_CURSOR_LEFT] = kLeft;
    menu_keys[MK_CURSOR_RIGHT] = 0x2002;
    // The tile codes have to be in place by now, since this call derives the tile slider's maximum
    // from them.
    editor_init(nullptr, terrain);
    // A fixed seed makes draws from rand() repeat from run to run, so the tests with random tiles
    // and angles do not pass or fail by chance.
    srand(1);
  }
  // The order matters: the editor lets go first, the statues' shapes are freed while their array
  // still exists, and the object grid is rebuilt once the statues are gone. Decals were added to
  // the global terrain after the copy, so they are freed through it before the saved contents
  // return.
  void TearDown() override {
    editor_free();
    gates_free();
    TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
    for (int i = 0; i < track_statues.count; i++) shape_free(s[i].shape);
    growvec_free(&track_statues);
    growvec_free(&track_billboards);
    growvec_free(&billboard_order);
    growvec_free(&track_flaggers);
    objgrid_rebuild();
    terrain_decals_free(terrain);
    memcpy(terrain, &saved, sizeof(Terrain));
    FieldDeleter()(field);
    // The panel controls are globals that outlive the fixture, so the radius is put back for tests
    // that run later in the same program.
    ed_radius.value = 64;
  }

  // The mouse on ground point (x, z): the view centred there, the cursor at the centre.
  void aim(float x, float z) {
    // Moving the view instead of the cursor makes positions exact. A whole pixel is 2 ft here, so
    // a point such as 100.5 could not be reached with the cursor alone.
    ed.view_x = x;
    ed.view_z = z;
    ui_cursor_x = ui_cursor_y = 64;
  }
  // Sends only the button event and requires the editor to consume it. No step runs, so tools that
  // act while the button is held, such as tile painting, still need editor_update.
  void press(float x, float z) {
    aim(x, z);
    EXPECT_EQ(editor_key(kLeft, 1), 1);
  }
  // Runs exactly one editor step at the new point. It does not press the button, so after a
  // release it checks that a plain mouse move changes nothing.
  void drag(float x, float z) {
    aim(x, z);
    editor_update();
  }
  void release() { editor_key(kLeft, 0); }
  int key(int c) { return editor_key(c, 1); }

  // Feeds the text through the track's own gate reader. A checkpoint line gives the radius, the
  // position and the direction, so "8 [ 100 3 100 ] [ 0 0 2 ]" is a gate of radius 8 at x 100, z
  // 100.
  void gates(const std::string &text) {
    Stream s;
    fs_open_memory(&s, text.data(), (int32_t)text.size());
    gates_read(&s);
  }
  TimingGate &gate(int i) { return gate_table[i]; }
  // Fetches the data pointer on each call, because adding an entry can move the array. A reference
  // kept from here must not be used after the next add.
  Billboard &bb(int i) { return ((Billboard *)track_billboards.data)[i]; }
  TrackObjectInstance &st(int i) { return ((TrackObjectInstance *)track_statues.data)[i]; }
  Decal &dc(int i) { return ((Decal *)terrain->decals.data)[i]; }
  // The map is stored row by row with cj counting along z. The cell size is the same both ways, so
  // cell_x also serves for z: cell 20 is centred at 41 * 2 = 82 ft.
  int tile(int ci, int cj) { return terrain->tile_map[cj * r + ci]; }
  // Ground point at the centre of tile-map cell (ci, cj).
  float cell_x(int ci) { return (float)(2 * ci + 1) * terrain->spacing; }

  void decals(const std::string &text) {
    Stream s;
    fs_open_memory(&s, text.data(), (int32_t)text.size());
    terrain_decals_read(terrain, &s);
  }
  // Writes the decals to a real file and reads the raw bytes back. The stream has to be closed
  // before the second open, or buffered text could be missing from the result.
  std::string decals_text() {
    std::string path = test_dir("editor_objects_decals") + "/decals";
    Stream *out = fs_open(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (!out) return "";
    EXPECT_EQ(terrain_decals_write(terrain, out), 1);
    fs_close(out);
    FILE *f = fopen(path.c_str(), "rb");
    std::string s;
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    if (f) fclose(f);
    return s;
  }
  // Asks the grid for a box of 0.02 ft around the decal's stored position and looks for its index.
  // This catches an entry left in its old place after a move, or one still carrying its old number
  // after a delete.
  int grid_has(int i) {
    const Decal &d = dc(i);
    const GrowVec *v = decal_grid_query(terrain, d.x - 0.01f, d.z - 0.01f, d.x + 0.01f, d.z + 0.01f);
    for (int k = 0; k < v->count; k++)
      if (((const int32_t *)v->data)[k] == i) return 1;
    return 0;
  }
};

// ---- timing gates ------------------------------------------------------------------

TEST_F(ObjectTools, GateMovesFromItsCentreAndTurnsFromItsHandle) {
  // Gate 0's direction has length 2 and its y is 3 on purpose. The handle must still lie 8 ft out,
  // at (100, 108), so the direction is normalised first, and a later move must write y as 0.
  gates("checkpoints:\n8 [ 100 3 100 ] [ 0 0 2 ]\n6 [ 150 0 100 ] [ 1 0 0 ]\nfirstlap:\n0 1\nnormallap:\n0 1\n");
  ASSERT_EQ(timing_gate_count, 2);
  editor_select_mode(ED_TIMING_GATE);
  float hx, hz;
  editor_gate_handle(1, &hx, &hz);
  EXPECT_FLOAT_EQ(hx, 156.0f) << "the handle lies radius along the direction";
  EXPECT_FLOAT_EQ(hz, 100.0f);

  struct Case {
    float px, pz;  // press
    int gate, drag_state;
  } cases[] = {
      {100.5f, 100.5f, 0, 1},   // within the pick radius of gate 0's centre
      {100.0f, 108.9f, 0, 2},   // gate 0's handle at (100, 108)
      {156.0f, 101.0f, 1, 2},   // gate 1's handle
      {120.0f, 100.0f, -1, 0},  // nothing there
  };
  // The pick radius is 1.28 ft. The first press is 0.71 ft from the centre, the second 0.9 ft and
  // the third 1 ft from a handle, and the last is far from everything and clears the selection.
  for (const Case &c : cases) {
    press(c.px, c.pz);
    EXPECT_EQ(ed.selected_gate, c.gate) << c.px << "," << c.pz;
    EXPECT_EQ(ed.drag_state, c.drag_state) << c.px << "," << c.pz;
    release();
  }

  press(100, 100);
  drag(90, 70);
  release();
  EXPECT_FLOAT_EQ(gate(0).pos[0], 90.0f);
  EXPECT_FLOAT_EQ(gate(0).pos[1], 0.0f);
  EXPECT_FLOAT_EQ(gate(0).pos[2], 70.0f);
  // Despite its name, this flag is also raised by gate, statue and tile changes. Billboard and
  // decal edits leave it at 0.
  EXPECT_EQ(terrain->heights_modified, 1);

  press(90, 78);  // its handle, 8 ft along +z
  EXPECT_EQ(ed.drag_state, 2);
  // The mouse is now 12 ft from the centre along +x. The direction keeps this raw offset, (12, 0,
  // 0), and is not scaled to unit length.
  drag(102, 70);
  release();
  EXPECT_FLOAT_EQ(gate(0).dir[0], 12.0f);
  EXPECT_FLOAT_EQ(gate(0).dir[2], 0.0f);
  EXPECT_FLOAT_EQ(gate(0).radius, 12.0f) << "turning resizes it to the handle's distance";
  EXPECT_FLOAT_EQ(gate(1).pos[0], 150.0f) << "the other gate is untouched";
}

TEST_F(ObjectTools, GateTurnedOntoItsCentreStaysPassableAndEditable) {
  gates("checkpoints:\n8 [ 100 0 100 ] [ 0 0 1 ]\n5 [ 40 0 40 ] [ 0 0 0 ]\nfirstlap:\n0 1\nnormallap:\n0 1\n");
  editor_select_mode(ED_TIMING_GATE);
  press(100, 108);
  ASSERT_EQ(ed.drag_state, 2);
  // This point is 0.36 ft from the centre and the next is exactly on it. Both must be ignored: a
  // zero offset has no direction, and the handle computed from it would not be finite.
  drag(100.3f, 100.2f);  // onto the centre
  drag(100, 100);
  release();
  EXPECT_FLOAT_EQ(gate(0).radius, 8.0f) << "a gate of no width could never be passed";
  EXPECT_FLOAT_EQ(gate(0).dir[2], 1.0f);
  float hx, hz;
  editor_gate_handle(0, &hx, &hz);
  ASSERT_TRUE(std::isfinite(hx) && std::isfinite(hz));
  press(hx, hz);
  EXPECT_EQ(ed.selected_gate, 0);
  EXPECT_EQ(ed.drag_state, 2) << "the handle can still be picked";
  release();

  // a gate read without a direction still has a handle to turn it by
  editor_gate_handle(1, &hx, &hz);
  // With a zero direction the handle falls back to +x at the gate's radius, 40 + 5 = 45.
  EXPECT_FLOAT_EQ(hx, 45.0f);
  EXPECT_FLOAT_EQ(hz, 40.0f);
  press(hx, hz);
  EXPECT_EQ(ed.selected_gate, 1);
  drag(40, 30);
  release();
  EXPECT_FLOAT_EQ(gate(1).dir[2], -10.0f);
  EXPECT_FLOAT_EQ(gate(1).radius, 10.0f);
}

// ---- billboards -------------------------------------------------------------------

class BillboardTools : public ObjectTools {
 protected:
  void SetUp() override {
    ObjectTools::SetUp();
    // two of the particle part of the table (untextured), then the track's own
    billboard_add(60, 0, 60, 1, 1, nullptr);
    // These two take indices 0 and 1, so the track's own billboards begin at 2. Below, the
    // arguments after x, height offset and z are size and aspect, and a colour between "#" signs
    // may come before the image name.
    billboard_add(60, 0, 60, 1, 1, nullptr);
    first_editable_billboard = 2;
    billboard_add(80, 1.5f, 80, 4, 2, "#00ff00#@sign.png");  // 2
    billboard_add(80.5f, 0, 80, 3, 1, "@flag.png");          // 3, overlapping 2
    billboard_add(120, 0, 40, 2, 1, "@flag.png");            // 4
    editor_select_mode(ED_BILLBOARDS);
  }
};

TEST_F(BillboardTools, ClicksCycleThroughAPileAndSetTheHeightSlider) {
  // Billboard 4 is not in the pile, so the first click starts at the pile's lowest index. Later
  // clicks move on from the selected one and wrap around.
  ed.selected_billboard = 4;
  int seen[4];
  for (int &s : seen) {
    press(80.2f, 80);
    release();
    s = ed.selected_billboard;
  }
  EXPECT_EQ(seen[0], 2);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 2) << "repeated clicks cycle through the billboards under the mouse";
  EXPECT_EQ(seen[3], 3);
  EXPECT_EQ(ed.placed_billboard, -1);
  press(80.2f, 80);
  EXPECT_EQ(ed.selected_billboard, 2);
  EXPECT_DOUBLE_EQ(ed_bb_height.value, 1.5);
  release();
  EXPECT_EQ(track_billboards.count, 5) << "selecting places nothing";

  editor_billboard_height_changed(-2.0f);
  EXPECT_FLOAT_EQ(bb(2).y_offset, -2.0f);
  // The ground at (80, 80) is 5 ft high, so the billboard's own y becomes 3. The offset and the
  // resulting height are stored separately and must change together.
  EXPECT_FLOAT_EQ(bb(2).y, terrain_height(terrain, 80, 80) - 2.0f);
}

TEST_F(BillboardTools, PressPlacesACopyAndDragPlacesMoreAtTheSpacing) {
  press(80, 80);
  release();
  ASSERT_EQ(ed.selected_billboard, 2);
  // The ground here is 5 + 0.25 * 72 = 23 ft high, so the copy of billboard 2 stands at 24.5 ft.
  press(200, 100);  // sloped ground, nothing there
  ASSERT_EQ(track_billboards.count, 6);
  // This reference is used only up to the first drag, because a copy made there may move the
  // array.
  const Billboard &c = bb(5);
  EXPECT_EQ(ed.placed_billboard, 5);
  EXPECT_FLOAT_EQ(c.x, 200.0f);
  EXPECT_FLOAT_EQ(c.z, 100.0f);
  EXPECT_FLOAT_EQ(c.y_offset, 1.5f);
  EXPECT_FLOAT_EQ(c.y, terrain_height(terrain, 200, 100) + 1.5f);
  EXPECT_FLOAT_EQ(c.size, 4.0f);
  EXPECT_FLOAT_EQ(c.aspect, 2.0f);
  EXPECT_STREQ(c.texture_name, "@sign.png");
  EXPECT_EQ(c.rgba[0], 0);
  EXPECT_EQ(c.rgba[1], 255);
  EXPECT_EQ(c.rgba[2], 0);
  // The drawing order holds two entries for each billboard, so adding or deleting one must resize
  // it as well.
  EXPECT_EQ(billboard_order.count, 2 * track_billboards.count);

  // spacing 1 * size 4 * aspect 2 = 8 ft between copies
  drag(207, 100);
  EXPECT_EQ(track_billboards.count, 6) << "within the spacing: nothing";
  drag(208.5f, 100);
  ASSERT_EQ(track_billboards.count, 7);
  EXPECT_EQ(ed.placed_billboard, 6);
  drag(212, 100);
  EXPECT_EQ(track_billboards.count, 7) << "measured from the last copy";
  // The last copy, at 208.5, is 8.5 ft away and would allow another. The first one, at (200, 100),
  // is only 4.1 ft away and blocks it.
  drag(201, 104);
  EXPECT_EQ(track_billboards.count, 7) << "nor beside any other billboard";
  drag(217, 100);
  EXPECT_EQ(track_billboards.count, 8);
  release();
  drag(240, 100);
  EXPECT_EQ(track_billboards.count, 8) << "no copies once the button is up";
}

TEST_F(BillboardTools, DeleteTakesTheTracksOwnAndRefusesTheParticles) {
  terrain->edit_lock = 1;  // billboard edits do not wait for the lock
  aim(120, 40);
  EXPECT_EQ(key('x'), 1);
  ASSERT_EQ(track_billboards.count, 4);
  EXPECT_EQ(billboard_order.count, 8);
  aim(60, 60);
  EXPECT_EQ(key(127), 1);
  EXPECT_EQ(track_billboards.count, 4) << "the particle billboards are not the track's";
  // Only four billboards remain, so this index is past the end. Deleting goes by what lies under
  // the mouse and must cope with a stale selection.
  ed.selected_billboard = 4;
  aim(80, 80);
  key('x');
  ASSERT_EQ(track_billboards.count, 3);
  EXPECT_STREQ(bb(2).texture_name, "@flag.png") << "the later ones move down";
  EXPECT_EQ(terrain->heights_modified, 0);
}

// ---- statues ------------------------------------------------------------------------

class StatueTools : public ObjectTools {
 protected:
  void SetUp() override {
    ObjectTools::SetUp();
    statue_add(40, 0, 40, 0, "@startgate.kq", nullptr, nullptr);  // a starting gate's
    // Statue 0 is below this limit, so it cannot be deleted, yet it can still be picked and moved.
    first_editable_statue = 1;
    statue_add(100, 0.5f, 100, 0, "@objects/crate.kq", "@objects/crate.png", nullptr);  // 1
    statue_add(100, 0, 110, 0, "@objects/crate.kq", nullptr, nullptr);                  // 2, handle at (100, 99.76)
    // The yaw field also carries two special cases: a value above pi, such as 4, faces the camera,
    // and one below -2 pi, such as -7, stays upright.
    statue_add(60, 0, 100, 4.0f, "@objects/bale.kq", nullptr, nullptr);                 // 3, faces the camera
    statue_add(160, 0, 100, -7.0f, "@objects/tree.kq", nullptr, nullptr);          // 4, upright
    editor_select_mode(ED_STATUES);
  }
};

TEST_F(StatueTools, PickPrefersAPositionOverAnotherStatuesHandle) {
  struct Case {
    float px, pz;
    int statue, drag_state;
  } cases[] = {
      {100, 99.5f, 1, 1},     // statue 1's position and statue 2's handle both near: the position wins
      {100, 89.76f, 1, 2},    // statue 1's handle
      {40.5f, 40, 0, 1},      // the starting gate's statue is editable too
      {20, 20, -1, 0},
  };
  // In the first row statue 2's handle is 0.26 ft away and statue 1's position 0.5 ft. The
  // position wins although it is farther, otherwise a handle could hide a statue.
  for (const Case &c : cases) {
    press(c.px, c.pz);
    EXPECT_EQ(ed.selected_statue, c.statue) << c.px << "," << c.pz;
    EXPECT_EQ(ed.drag_state, c.drag_state) << c.px << "," << c.pz;
    release();
  }
}

TEST_F(StatueTools, MoveStandsOnTheGroundAndTurnKeepsTheSpecialYaws) {
  press(100, 100);
  drag(200, 50);
  release();
  EXPECT_FLOAT_EQ(st(1).x, 200.0f);
  EXPECT_FLOAT_EQ(st(1).z, 50.0f);
  // The offset of 0.5 ft is added to the ground at the new place: 23 + 0.5 = 23.5 ft.
  EXPECT_FLOAT_EQ(st(1).y, terrain_height(terrain, 200, 50) + 0.5f);
  float expect_rot[9];
  terrain_object_matrix(expect_rot, 200, 50, 0);
  for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(st(1).rot[k], expect_rot[k]);
  // Without this check the matrix comparison above would also pass if both results were level.
  EXPECT_NE(st(1).rot[1], 0.0f) << "tilted to the slope";
  EXPECT_EQ(terrain->heights_modified, 1);

  struct Case {
    int statue;
    float to_x, to_z;  // where the handle is dragged
    float yaw;
  } cases[] = {
      {1, 210, 50, -kPi / 2},      // handle to +x: yaw atan2(-10, 0)
      {3, 60, 90, 4.0f},           // faces the camera: not turned
      {4, 160, 110, kPi - 4 * kPi}, // upright: the turned yaw stays below -2 pi
  };
  for (const Case &c : cases) {
    ed.selected_statue = c.statue;
    // The drag state is set by hand to go straight to turning, so the rows do not depend on
    // whether each statue's handle can be picked.
    ed.drag_state = 2;
    ed.button_state = ED_BUTTON_MAP;
    drag(c.to_x, c.to_z);
    release();
    EXPECT_NEAR(st(c.statue).yaw, c.yaw, 1e-5) << "statue " << c.statue;
  }
  // The plain yaw here is atan2(0, -10) = pi. Taking off one full turn would leave -pi, which no
  // longer reads as upright; two turns give -3 pi.
  EXPECT_LE(st(4).yaw, -2 * kPi);
  float hx, hz;
  editor_statue_handle(1, &hx, &hz);
  // The mouse was at 210, but the handle is drawn at its fixed distance, 200 + 10.24. Only the
  // direction is taken from the mouse.
  EXPECT_NEAR(hx, 210.24f, 1e-3) << "the handle follows the mouse";
  EXPECT_NEAR(hz, 50.0f, 1e-3);
}

TEST_F(StatueTools, DuplicateAndDeleteKeepTheNamesAndTheStartingGate) {
  // The duplicate is made from the selected statue and placed at the mouse, so the selection comes
  // first and the mouse then moves without a click.
  press(100, 100);
  release();
  aim(30, 140);
  EXPECT_EQ(key('d'), 1);
  ASSERT_EQ(track_statues.count, 6);
  EXPECT_FLOAT_EQ(st(5).x, 30.0f);
  EXPECT_FLOAT_EQ(st(5).z, 140.0f);
  EXPECT_FLOAT_EQ(st(5).y_offset, 0.5f);
  EXPECT_STREQ(st(5).model_name, "@objects/crate.kq");
  EXPECT_STREQ(st(5).texture_name, "@objects/crate.png");
  EXPECT_EQ(st(5).shape_name, nullptr);
  EXPECT_EQ(terrain->heights_modified, 1);

  aim(40, 40);
  EXPECT_EQ(key('x'), 1);
  EXPECT_EQ(track_statues.count, 6) << "the starting gate's statue stays";
  aim(160, 100);
  EXPECT_EQ(key(127), 1);
  ASSERT_EQ(track_statues.count, 5);
  EXPECT_STREQ(st(4).model_name, "@objects/crate.kq") << "the later ones move down";
}

TEST_F(StatueTools, EditLockRefusesEveryStatueChange) {
  terrain->edit_lock = 1;
  press(100, 100);
  EXPECT_EQ(ed.selected_statue, 1) << "picking is still allowed";
  drag(120, 120);
  release();
  aim(160, 100);
  key('x');
  // Statue 1 is still selected, so there is something to duplicate and only the lock can be what
  // stops it.
  key('d');
  EXPECT_FLOAT_EQ(st(1).x, 100.0f);
  EXPECT_EQ(track_statues.count, 5);
  EXPECT_EQ(terrain->heights_modified, 0);
}

// ---- tile map ------------------------------------------------------------------------

TEST_F(ObjectTools, PaintingLaysTransitionsAroundTheCell) {
  editor_select_mode(ED_TILEMAP);
  ed_tile.value = DIRT;
  EXPECT_EQ(ed_tile.max, 2.0) << "three leading plain tiles";
  terrain->tile_map[21 * r + 20] = MUD;  // no grass-mud... nor mud-dirt tiles
  // The radius of 1 pixel is 2 ft and the next cell centres are 4 ft away, so exactly one cell is
  // painted.
  press(cell_x(20), cell_x(20));
  editor_update();
  release();
  EXPECT_EQ(tile(20, 20), DIRT);
  // each neighbour takes dirt on the corners it shares with the painted cell:
  // bit 0 (x+1, z+1), bit 1 (x, z+1), bit 2 (x+1, z), bit 3 (x, z)
  struct Case {
    int ci, cj, tile;
  } cases[] = {
      {19, 19, transition(1)},  {20, 19, transition(3)}, {21, 19, transition(2)},
      {19, 20, transition(5)},  {21, 20, transition(10)}, {19, 21, transition(4)},
      {20, 21, MUD},            {21, 21, transition(8)},  {22, 20, GRASS},
  };
  for (const Case &c : cases) EXPECT_EQ(tile(c.ci, c.cj), c.tile) << c.ci << "," << c.cj;
  EXPECT_EQ(terrain->heights_modified, 1);

  // a second cell two along: the one between becomes dirt on all four corners
  press(cell_x(22), cell_x(20));
  editor_update();
  release();
  // The first stroke gave this cell its two left corners, mask 10, and this one adds the right
  // two, mask 5. Together they make 15, for which no transition exists, so the plain dirt tile
  // must be used.
  EXPECT_EQ(tile(21, 20), DIRT);
  EXPECT_EQ(tile(21, 19), transition(3));
  EXPECT_EQ(tile(23, 20), transition(10));
}

TEST_F(ObjectTools, PaintingMixesTilesOfEqualCodeAndWaitsForTheStepPacing) {
  memset(terrain->tile_map, DIRT, (size_t)r * r);
  editor_select_mode(ED_TILEMAP);
  ed_tile.value = GRASS;
  ed_radius.value = 10;  // 20 ft
  press(64, 64);
  editor_update();
  release();
  int grass = 0, alt = 0, other = 0;
  // These 64 cells have centres within 14 ft of the brush centre on both axes. They stay clear of
  // the rim, where transitions are laid.
  for (int cj = 12; cj < 20; cj++)
    for (int ci = 12; ci < 20; ci++) {
      float dx = cell_x(ci) - 64, dz = cell_x(cj) - 64;
      if (dx * dx + dz * dz > 20 * 20) continue;
      int v = tile(ci, cj);
      (v == GRASS ? grass : v == GRASS_ALT ? alt : other)++;
    }
  EXPECT_GT(grass, 5);
  EXPECT_GT(alt, 5) << "both tiles of grass's code appear";
  EXPECT_EQ(other, 0);

  // held still: the next stroke comes on the 32nd step
  memset(terrain->tile_map, DIRT, (size_t)r * r);
  press(cell_x(40), cell_x(40));
  // The first of these 31 steps paints and the other 30 wait. Setting the cell back to dirt
  // afterwards makes any further stroke visible.
  for (int s = 0; s < 31; s++) editor_update();
  int g = tile(40, 40);
  EXPECT_TRUE(g == GRASS || g == GRASS_ALT);
  terrain->tile_map[40 * r + 40] = DIRT;
  editor_update();
  EXPECT_EQ(tile(40, 40), DIRT) << "only the first step of 32 paints";
  editor_update();
  g = tile(40, 40);
  EXPECT_TRUE(g == GRASS || g == GRASS_ALT);
  release();
}

TEST_F(ObjectTools, EditLockRefusesTileWritesAndGateDrags) {
  gates("checkpoints:\n8 [ 100 0 100 ] [ 0 0 1 ]\nfirstlap:\n0\nnormallap:\n0\n");
  terrain->edit_lock = 1;
  editor_select_mode(ED_TILEMAP);
  ed_tile.value = DIRT;
  press(cell_x(10), cell_x(10));
  editor_update();
  release();
  EXPECT_EQ(tile(10, 10), GRASS);
  // Had the paint gone through, this neighbour would have become transition(10), so both the cell
  // and its surroundings are checked.
  EXPECT_EQ(tile(11, 10), GRASS);
  editor_select_mode(ED_TIMING_GATE);
  press(100, 100);
  drag(120, 120);
  release();
  EXPECT_FLOAT_EQ(gate(0).pos[0], 100.0f);
  EXPECT_EQ(terrain->heights_modified, 0);
}

// ---- decals --------------------------------------------------------------------------

class DecalTools : public ObjectTools {
 protected:
  void SetUp() override {
    ObjectTools::SetUp();
    // After the position come the angle, the size, another number and the image. Decals 0 and 2
    // are 2 ft apart, more than the pick radius, and 0 and 1 share an image for the tests that
    // filter by it.
    decals("[ 50 50 ] 0 4 1 @skid.png\n[ 80 50 ] 1.5707963 4 1 @skid.png\n[ 52 50 ] 0 2 1 @stone.png\n");
    ASSERT_EQ(terrain->decals.count, 3);
    editor_select_mode(ED_DECALS);
  }
};

TEST_F(DecalTools, PickMovesAndTurnsThroughTheGrid) {
  press(80.5f, 50);
  EXPECT_EQ(ed.selected_decal, 1);
  EXPECT_EQ(ed.drag_state, 1);
  drag(150, 200);
  EXPECT_FLOAT_EQ(dc(1).x, 150.0f);
  EXPECT_FLOAT_EQ(dc(1).z, 200.0f);
  EXPECT_TRUE(grid_has(1)) << "found at its new place";
  const GrowVec *old = decal_grid_query(terrain, 79, 49, 81, 51);
  for (int k = 0; k < old->count; k++) EXPECT_NE(((const int32_t *)old->data)[k], 1);
  // The step of 0.0005 ft is well above what EXPECT_FLOAT_EQ tolerates near 150, so the check
  // would notice if the move were taken.
  drag(150.0005f, 200);
  EXPECT_FLOAT_EQ(dc(1).x, 150.0f) << "a move under 0.001 ft is left alone";
  release();

  float hx, hz;
  editor_decal_handle(0, &hx, &hz);  // angle 0: the handle 10.24 ft towards -z
  EXPECT_FLOAT_EQ(hx, 50.0f);
  EXPECT_FLOAT_EQ(hz, 39.76f);
  press(hx, hz);
  EXPECT_EQ(ed.selected_decal, 0);
  EXPECT_EQ(ed.drag_state, 2);
  // The handle now points along -x, which is angle pi / 2. The stored sine and cosine must be
  // updated with the angle, as they are kept beside it.
  drag(40, 50);
  EXPECT_NEAR(dc(0).angle, kPi / 2, 1e-6);
  EXPECT_NEAR(dc(0).sin_angle, 1.0f, 1e-6);
  EXPECT_NEAR(dc(0).cos_angle, 0.0f, 1e-6);
  EXPECT_EQ(terrain->decals.count, 3) << "picking placed nothing";
  EXPECT_EQ(terrain->heights_modified, 0);
}

TEST_F(DecalTools, PressOnBareGroundPaintsCopiesAtTheSpacing) {
  ed.selected_decal = 0;
  press(100, 120);
  ASSERT_EQ(terrain->decals.count, 4);
  EXPECT_EQ(ed.selected_decal, 3);
  EXPECT_EQ(ed.drag_state, 0);
  EXPECT_FLOAT_EQ(dc(3).x, 100.0f);
  EXPECT_FLOAT_EQ(dc(3).size, 4.0f);
  // This compares the pointers, not the text: a copy must share the name string of its original.
  EXPECT_EQ(dc(3).name, dc(0).name);
  EXPECT_TRUE(grid_has(3));
  // spacing 0.75 * size 4 = 3 ft
  drag(102.9f, 120);
  EXPECT_EQ(terrain->decals.count, 4);
  drag(103.1f, 120);
  ASSERT_EQ(terrain->decals.count, 5);
  EXPECT_EQ(ed.selected_decal, 4) << "the next one is measured from the new one";
  drag(105, 120);
  EXPECT_EQ(terrain->decals.count, 5);
  release();
}

TEST_F(DecalTools, OrientationRulesGiveTheNewAngleAndPlace) {
  // An angle a points along (-sin a, -cos a): 0 is -z, pi / 2 is -x and -pi / 2 is +x. The uphill
  // row therefore expects -pi / 2 on ground rising toward +x.
  struct Case {
    int orientation;
    float mx, mz;      // mouse, from decal 0 at (50, 50) angle 0, size 4
    int from_key;
    float x, z, angle; // NAN: random
  } cases[] = {
      {0, 60, 50, 0, 60, 50, 0},                    // Copy
      {2, 60, 50, 0, 60, 50, -kPi / 2},             // Flow: from the mouse toward the decal
      {2, 50, 60, 1, 50, 53, kPi},                  // key "d": one spacing (3 ft) toward the mouse
      // Flow2: the decal's back end b = (50, 48.5); half = 1.5
      {3, 50, 40, 0, 50, 41.5f, 0},
      {3, 50, 40, 1, 50, 47.0f, 0},                 // from the key: end to end behind b
      {4, 200, 100, 0, 200, 100, -kPi / 2},         // Uphill on the slope rising in +x
      {4, 20, 100, 0, 20, 100, NAN},                // flat: random
      {1, 20, 100, 0, 20, 100, NAN},                // Random
  };
  // Each row adds one more decal, and placing selects the new one, so decal 0 is selected again
  // every time. The two random rows must stay last, because the check after the loop compares the
  // last two angles.
  for (const Case &c : cases) {
    ed_orientation.current = c.orientation;
    ed.selected_decal = 0;
    aim(c.mx, c.mz);
    editor_decal_place(c.from_key);
    const Decal &d = dc(terrain->decals.count - 1);
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " key " << c.from_key);
    EXPECT_NEAR(d.x, c.x, 1e-4);
    EXPECT_NEAR(d.z, c.z, 1e-4);
    if (std::isnan(c.angle)) {
      EXPECT_GE(d.angle, -kPi - 1e-6f);
      EXPECT_LE(d.angle, kPi + 1e-6f);
    } else {
      EXPECT_NEAR(d.angle, c.angle, 1e-5);
    }
    EXPECT_NEAR(d.sin_angle, sinf(d.angle), 1e-6);
    EXPECT_NEAR(d.cos_angle, cosf(d.angle), 1e-6);
  }
  // the random draws differ from one another
  EXPECT_NE(dc(terrain->decals.count - 1).angle, dc(terrain->decals.count - 2).angle);
}

TEST_F(DecalTools, DuplicatingUnderTheMouseKeepsTheFileReadable) {
  ed.selected_decal = 2;  // stone, angle 0, size 2
  press(30, 30);          // a copy exactly at the mouse
  release();
  ASSERT_EQ(terrain->decals.count, 4);
  for (int orientation : {0, 1, 2, 3, 4}) {
    // The source lies exactly under the mouse, so the offset between them is zero. Each rule that
    // takes a direction from it would get NaN unless it handles this case.
    ed_orientation.current = orientation;
    ed.selected_decal = 3;   // the mouse still on it
    EXPECT_EQ(key('d'), 1);
  }
  ASSERT_EQ(terrain->decals.count, 9);
  for (int i = 0; i < terrain->decals.count; i++)
    EXPECT_TRUE(std::isfinite(dc(i).x) && std::isfinite(dc(i).z) && std::isfinite(dc(i).angle)) << i;
  // with no direction to the mouse the copy goes one spacing along the decal's own axis
  EXPECT_FLOAT_EQ(dc(4).x, 30.0f);
  // The spacing is 0.75 * 2 = 1.5 ft and angle 0 points toward -z, so the copy lands at 30 - 1.5.
  EXPECT_FLOAT_EQ(dc(4).z, 28.5f);
  std::string text = decals_text();
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  Decal before[9];
  // The copy has to be taken before the decals are freed. The name pointers in it are only
  // compared afterwards, and reading the same name again must give the same pointer.
  memcpy(before, terrain->decals.data, sizeof before);
  terrain_decals_free(terrain);
  decals(text);
  ASSERT_EQ(terrain->decals.count, 9) << text;
  for (int i = 0; i < 9; i++) {
    EXPECT_NEAR(dc(i).x, before[i].x, 1e-4) << i;
    EXPECT_NEAR(dc(i).z, before[i].z, 1e-4) << i;
    EXPECT_NEAR(dc(i).angle, before[i].angle, 1e-5) << i;
    EXPECT_EQ(dc(i).name, before[i].name) << i;
  }
}

TEST_F(DecalTools, EraseHonoursTheRadiusAndHideDifferent) {
  // decals: 0 skid at (50, 50), 1 skid at (80, 50), 2 stone at (52, 50)
  struct Case {
    int key;
    int hide, selected;
    float mx, mz;
    int left;            // decals left
    int selected_after;  // the last left of the selected one's image, else the last
  } cases[] = {
      {'x', 0, 0, 50.5f, 50, 2, 0},  // the pick radius takes decal 0; skid 1 moves down to 0
      {'X', 0, 0, 10, 50, 1, 0},     // 50 ft takes 0 and 2, not 1 (70 ft away)
      {'X', 1, 0, 60, 50, 1, 0},     // only the skid decals go; no skid left: the last decal
      {127, 1, 2, 51, 50, 2, 1},     // stone selected: the skid under the mouse stays
      {'x', 0, 1, 30, 30, 3, 1},     // nothing there: nothing changes
  };
  for (const Case &c : cases) {
    // Each row deletes decals and renumbers the rest, so the three are loaded afresh to keep the
    // indices in the table true.
    terrain_decals_free(terrain);
    decals("[ 50 50 ] 0 4 1 @skid.png\n[ 80 50 ] 1.5707963 4 1 @skid.png\n[ 52 50 ] 0 2 1 @stone.png\n");
    ed_hide_different.current = c.hide;
    ed.selected_decal = c.selected;
    aim(c.mx, c.mz);
    SCOPED_TRACE(testing::Message() << "key " << c.key << " hide " << c.hide << " at " << c.mx);
    EXPECT_EQ(key(c.key), 1);
    EXPECT_EQ(terrain->decals.count, c.left);
    EXPECT_EQ(ed.selected_decal, c.selected_after);
    for (int i = 0; i < terrain->decals.count; i++) EXPECT_TRUE(grid_has(i)) << "grid renumbered " << i;
  }
  ed_hide_different.current = 0;
  aim(60, 50);
  key('X');
  EXPECT_EQ(terrain->decals.count, 0);
  // The selection is 0 even when the list is empty, so code that uses it must check the count
  // first, as the "d" key below relies on.
  EXPECT_EQ(ed.selected_decal, 0) << "none left";
  aim(60, 50);
  EXPECT_EQ(key('d'), 1) << "nothing to copy, still consumed";
  EXPECT_EQ(terrain->decals.count, 0);
}

TEST_F(DecalTools, HideDifferentLimitsPickingToTheSelectedImage) {
  ed_hide_different.current = 1;
  ed.selected_decal = 2;
  // The stone decal is 1.5 ft away, outside the pick radius of 1.28 ft, and the skid is filtered
  // out. With nothing to pick, the press counts as bare ground.
  press(50.5f, 50);  // decal 0 (skid) lies under the mouse, but the stone one is selected
  EXPECT_EQ(ed.drag_state, 0);
  EXPECT_EQ(terrain->decals.count, 4) << "a stone copy was placed instead";
  EXPECT_STREQ(dc(3).name, "@stone.png");
  release();
  ed_hide_different.current = 0;
  ed.selected_decal = 2;
  // The stone copy placed above lies exactly under the mouse, yet decal 0, half a foot away, is
  // expected. Picking does not simply take the nearest.
  press(50.5f, 50);
  EXPECT_EQ(ed.selected_decal, 0);
  EXPECT_EQ(ed.drag_state, 1);
  release();
}

// ---- keys ------------------------------------------------------------------------------

TEST_F(DecalTools, EveryKeyAToolActsOnIsConsumed) {
  struct Case {
    int mode, code, consumed;
  } cases[] = {
      {ED_DECALS, 127, 1}, {ED_DECALS, 'x', 1}, {ED_DECALS, 'X', 1}, {ED_DECALS, 'd', 1},
      {ED_STATUES, 127, 1}, {ED_STATUES, 'x', 1}, {ED_STATUES, 'd', 1}, {ED_STATUES, 'X', 0},
      {ED_BILLBOARDS, 'x', 1}, {ED_BILLBOARDS, 127, 1}, {ED_BILLBOARDS, 'd', 0},
      {ED_TIMING_GATE, 'x', 0}, {ED_TILEMAP, 'd', 0}, {ED_RAISE, 'X', 0},
  };
  for (const Case &c : cases) {
    editor_select_mode(c.mode);
    // Nothing lies near this point. A tool must consume its own keys even when there is nothing to
    // act on, while keys it does not use are passed on.
    aim(5, 5);
    EXPECT_EQ(key(c.code), c.consumed) << "mode " << c.mode << " key " << c.code;
  }
}

}  // namespace
