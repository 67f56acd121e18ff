// Saving an edited track: a starter track edited through the editor and its
// tables, saved with "s" into the home folder (the data folder stays as it
// was), then loaded by a fresh process that finds exactly those objects, gates,
// tiles and heights and races a robot round it. A save that cannot write one of
// its files leaves the previous folder untouched and says so.
#include <gtest/gtest.h>

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "core/util/console.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "editor/track_dump.h"
#include "shell/shell.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/shape.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"
#include "test_files.h"

namespace {

// Every regular file of a folder (not below it) with its bytes.
std::map<std::string, std::string> folder_files(const std::string &dir) {
  std::map<std::string, std::string> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (struct dirent *e = readdir(d)) {
    std::string p = dir + "/" + e->d_name;
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[e->d_name] = test_file_bytes_or_missing(p);
  }
  closedir(d);
  return out;
}

int run(const std::string &cmd) { return system(cmd.c_str()); }

// The home folder of this test program ("<XDG_DATA_HOME>/Vorlane/").
std::string home_folder() {
  ride_data_folders(VL_GAME_DIR);
  fs_reset();  // an earlier test of the program may have settled the folders without these
  fs_build_table();
  const char *h = fs_home_folder();
  if (!h || run(std::string("mkdir -p '") + h + "'") != 0) return "";
  return h;
}

void editor_view(void) {
  ui_window_width = 640;
  ui_window_height = 480;
  ui_cursor_x = 320;
  ui_cursor_y = 240;
  for (UiRect *const *r = editor_hit_list; *r; r++) **r = UI_RECT_NONE;
  for (UiButton &b : ed_mode_buttons) b.rect = UI_RECT_NONE;
  ed.hovered_item = -1;
  ed.last_cursor[0] = ed.last_cursor[1] = -100000;
}

float max_height_of(const Terrain *t) {
  float hi = t->heights[0];
  size_t nn = (size_t)t->verts_per_side * t->verts_per_side;
  for (size_t k = 1; k < nn; k++) hi = t->heights[k] > hi ? t->heights[k] : hi;
  return hi;
}

// Edits of every kind the save writes, on the loaded starter track.
void edit_track(void) {
  Terrain *t = terrain;
  // Heights: one Raise stroke off the riding line, not committed.
  ed.mode = ED_RAISE;
  ed_zoom.value = 1;
  ed_radius.value = 40;
  ed_focus.value = 0.5;
  ed_strength.value = 3;
  ed_submode.current = ED_SUB_ASSIGN;
  float before = terrain_height(t, 600, 650);
  editor_stroke(600, 650);
  ASSERT_NEAR(terrain_height(t, 600, 650), before + 8.0f, 0.01f);
  ASSERT_EQ(ed.commit_pending, 1) << "the save is to write strokes not yet committed";

  // Tiles: a 6 x 6 patch of another tile.
  int r = 1 << t->levels;
  ASSERT_GT(t->tile_count, 1);
  for (int j = 78; j < 84; j++)
    for (int i = 72; i < 78; i++) t->tile_map[j * r + i] = t->tile_map[j * r + i] == 1 ? 2 : 1;

  // Decals: the first moved and turned, the second deleted, a copy of the third added.
  ASSERT_GE(t->decals.count, 3);
  Decal *d = (Decal *)t->decals.data;
  d[0].x += 5.0f;
  d[0].angle += 0.25f;
  Decal copy = d[2];
  copy.x += 12.0f;
  copy.z -= 7.0f;
  memmove(&d[1], &d[2], sizeof(Decal) * (size_t)(t->decals.count - 2));
  t->decals.count--;
  growvec_append(&t->decals, &copy);
  decal_grid_rebuild(t);

  // Gates: a checkpoint moved, another widened.
  ASSERT_GE(timing_gate_count, 5);
  gate_table[3].pos[2] += 3.0f;
  gate_table[4].radius = 30.0f;

  // Statues: the first moved, the last deleted, one whose assets are nowhere added.
  ASSERT_GE(track_statues.count - first_editable_statue, 2);
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  s[first_editable_statue].x += 4.0f;
  statue_replace(&s[first_editable_statue]);
  shape_free(s[track_statues.count - 1].shape);
  track_statues.count--;
  ASSERT_GE(statue_add(512.0f, 0.0f, 480.0f, 1.0f, "@objects/no-such-model.kq", "@no-such-picture.png",
                       "@no-such-shape.shp"),
            0);
  objgrid_rebuild();

  // Billboards: the first moved, the last deleted, a tinted copy and one whose
  // picture is nowhere added.
  ASSERT_GE(track_billboards.count - first_editable_billboard, 2);
  Billboard *b = (Billboard *)track_billboards.data;
  b[first_editable_billboard].x -= 6.0f;
  track_billboards.count--;
  billboard_order.count -= 2;
  ASSERT_GE(billboard_add(540.0f, 1.0f, 500.0f, 5.0f, 2.0f, "#ff8000#@crowd.png"), 0);
  ASSERT_GE(billboard_add(545.0f, 0.0f, 505.0f, 4.0f, 1.0f, "@no-such-billboard.png"), 0);
}

struct EditorSave : ::testing::Test {
  std::string home;
  void SetUp() override {
    home = home_folder();
    ASSERT_FALSE(home.empty()) << "the tests write into a temporary home folder";
    shell_opts.editor = 1;
  }
  void TearDown() override {
    if (track_loaded()) track_free();
    shell_opts.editor = 0;
  }
};

TEST_F(EditorSave, EditedStarterTrackReloadsInAFreshProcessAndRaces) {
  const std::string pack = std::string(VL_GAME_DIR) + "/rabbithill", saved = home + "rabbithill";
  ASSERT_EQ(run("rm -rf '" + saved + "'"), 0);
  std::map<std::string, std::string> pack_before = folder_files(pack);
  ASSERT_GT(pack_before.size(), 10u);

  snprintf(track_folder, sizeof track_folder, "%s", "rabbithill");
  ASSERT_EQ(track_load(), 1);
  ASSERT_EQ(ed.active, 1);
  editor_view();
  edit_track();
  if (HasFatalFailure()) return;
  int undo_count = ed.undo_count;

  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STREQ(ed.status_text, "Saved!");
  EXPECT_EQ(ed.undo_count, undo_count) << "saving leaves the undo ring alone";
  std::string expect = track_dump();

  // The data folder is as it was; the home folder holds the whole track.
  EXPECT_TRUE(folder_files(pack) == pack_before) << "the save wrote into the data folder";
  std::map<std::string, std::string> home_files = folder_files(saved);
  for (const auto &f : pack_before) {
    ASSERT_TRUE(home_files.count(f.first)) << f.first << " missing from the saved folder";
    if (f.first == "tileinfo" || f.first == "lighting" || f.first == "grass.png") {
      EXPECT_TRUE(home_files[f.first] == f.second) << f.first << " copied as it was";
    }
  }
  for (const auto &f : home_files) {
    EXPECT_EQ(f.first.find('~'), std::string::npos) << "left behind: " << f.first;
  }
  EXPECT_NE(home_files["statues"], pack_before["statues"]);
  EXPECT_NE(home_files["statues"].find("@objects/no-such-model.kq @no-such-picture.png @no-such-shape.shp"),
            std::string::npos)
      << "a statue whose assets did not load keeps its names";
  EXPECT_NE(home_files["billboards"].find("#ff8000#@crowd.png"), std::string::npos);
  EXPECT_NE(home_files["billboards"].find("@no-such-billboard.png"), std::string::npos);

  // The export after a further edit: the ground keeps the range "terrain.png" was saved with.
  float saved_max = max_height_of(terrain), saved_min = terrain->min_height;
  float hf_min = 0, hf_max = 0;
  int levels = 0;
  float spacing = 0;
  ASSERT_EQ(sscanf(home_files["terrain.hf"].c_str(), "%d %f %f %f", &levels, &spacing, &hf_min, &hf_max), 4);
  EXPECT_NEAR(hf_max, saved_max, 1e-4);
  EXPECT_NEAR(hf_min, saved_min, 1e-4);
  ed_strength.value = 5;
  editor_stroke(700, 500);  // 32 ft up: above the saved maximum
  ASSERT_GT(max_height_of(terrain), saved_max + 1.0f);
  EXPECT_EQ(editor_key('p', 1), 1);
  EXPECT_STREQ(ed.status_text, "Pov!");
  char scale[160];
  snprintf(scale, sizeof scale, "\tscale <%f,%f,%f>\n\ttranslate <0,%f,0>\n", terrain->world_size,
           saved_max - saved_min, terrain->world_size, saved_min);
  std::string pov = test_file_bytes_or_missing(saved + "/track.pov");
  EXPECT_NE(pov.find(scale), std::string::npos) << pov.substr(pov.size() > 400 ? pov.size() - 400 : 0);
  EXPECT_NE(pov.find("no_such_billboard()"), std::string::npos) << "billboards exported by their names";
  track_free();

  // A fresh process loads the saved folder, finds the same tables and races on it.
  std::string out = home + "rabbithill-check.txt";
  std::string xdg = home.substr(0, home.size() - strlen("Vorlane/"));
  ASSERT_EQ(run(std::string(VL_BINARY_DIR) + "/tests/vl_track_check '" + VL_GAME_DIR + "' '" + xdg +
                "' rabbithill '" + out + "' 1 1"),
            0);
  std::string got = test_file_bytes_or_missing(out);
  size_t race_at = got.rfind("race ");
  ASSERT_NE(race_at, std::string::npos) << got;
  std::string race = got.substr(race_at);
  got.erase(race_at);
  EXPECT_EQ(track_dump_compare(expect, got, 2e-3, (hf_max - hf_min) / 65535.0 + 1e-4), "");
  EXPECT_NE(expect.find("statue 512.000000 0.000000 480.000000 1.000000 @objects/no-such-model.kq"),
            std::string::npos);
  int riders = 0, finished = 0, finite = 0, ticks = 0;
  ASSERT_EQ(sscanf(race.c_str(), "race riders %d finished %d finite %d ticks %d", &riders, &finished, &finite,
                   &ticks),
            4)
      << race;
  EXPECT_EQ(riders, 1);
  EXPECT_EQ(finished, 1) << "the robot finished its lap of the saved track";
  EXPECT_EQ(finite, 1);
  run("rm -rf '" + saved + "' '" + out + "'");
}

// The editor's own tools at work (mouse presses, drags and keys on the map),
// then a save: the fresh process finds what the tools made.
void mouse_at(float x, float z) {
  ed.view_x = x;  // the window centre is under the mouse
  ed.view_z = z;
}
void drag(float x0, float z0, float x1, float z1, int steps = 1) {
  mouse_at(x0, z0);
  editor_key(0x2000, 1);
  mouse_at(x1, z1);
  for (int k = 0; k < steps; k++) editor_update();
  editor_key(0x2000, 0);
}

TEST_F(EditorSave, WhatTheToolsMadeIsWhatAFreshProcessLoads) {
  const std::string saved = home + "rabbithill";
  ASSERT_EQ(run("rm -rf '" + saved + "'"), 0);
  snprintf(track_folder, sizeof track_folder, "%s", "rabbithill");
  ASSERT_EQ(track_load(), 1);
  editor_view();
  menu_keys[MK_CURSOR_LEFT] = 0x2000;
  ed_zoom.value = 1;
  srand(7);

  editor_select_mode(ED_TIMING_GATE);
  float gx = gate_table[3].pos[0], gz = gate_table[3].pos[2];
  drag(gx, gz, gx, gz + 3.0f);
  EXPECT_FLOAT_EQ(gate_table[3].pos[2], gz + 3.0f);

  editor_select_mode(ED_STATUES);
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  int statues = track_statues.count, last = statues - 1;
  float sx = s[first_editable_statue].x, sz = s[first_editable_statue].z;
  float lx = s[last].x, lz = s[last].z;
  drag(sx, sz, sx + 4.0f, sz);
  mouse_at(512.0f, 480.0f);
  editor_key('d', 1);  // a copy of the moved statue
  mouse_at(lx, lz);
  editor_key('x', 1);
  s = (TrackObjectInstance *)track_statues.data;
  ASSERT_EQ(track_statues.count, statues);
  EXPECT_FLOAT_EQ(s[first_editable_statue].x, sx + 4.0f);
  EXPECT_FLOAT_EQ(s[track_statues.count - 1].x, 512.0f) << "the copy is the last; the deleted one is gone";

  editor_select_mode(ED_BILLBOARDS);
  Billboard *b = (Billboard *)track_billboards.data;
  int billboards = track_billboards.count;
  float bx = b[first_editable_billboard].x, bz = b[first_editable_billboard].z;
  float ex = b[billboards - 1].x, ez = b[billboards - 1].z;
  drag(bx, bz, bx, bz, 0);          // selects it
  drag(540.0f, 500.0f, 540.0f, 500.0f, 0);  // a copy of it there
  mouse_at(ex, ez);
  editor_key('x', 1);
  ASSERT_EQ(track_billboards.count, billboards);
  b = (Billboard *)track_billboards.data;
  EXPECT_FLOAT_EQ(b[track_billboards.count - 1].x, 540.0f);

  editor_select_mode(ED_DECALS);
  Terrain *t = terrain;
  const Decal *d = (const Decal *)t->decals.data;
  int decals = t->decals.count;
  float dx = d[0].x, dz = d[0].z, ox = d[2].x, oz = d[2].z;
  drag(dx, dz, dx + 5.0f, dz);  // picks and moves it
  mouse_at(dx + 25.0f, dz + 10.0f);
  editor_key('d', 1);           // a copy one spacing toward the mouse
  mouse_at(ox, oz);
  editor_key('x', 1);
  EXPECT_EQ(t->decals.count, decals);

  editor_select_mode(ED_TILEMAP);
  ed_tile.value = 1;
  ed_radius.value = 12;
  std::string tiles_before((const char *)t->tile_map, (size_t)(1 << t->levels) * (1 << t->levels));
  drag(600.0f, 650.0f, 600.0f, 650.0f, 33);
  EXPECT_NE(std::string((const char *)t->tile_map, tiles_before.size()), tiles_before) << "painted";

  editor_select_mode(ED_RAISE);
  ed_radius.value = 40;
  ed_strength.value = 3;
  float h0 = terrain_height(t, 620, 700);
  drag(620.0f, 700.0f, 620.0f, 700.0f, 33);
  EXPECT_NEAR(terrain_height(t, 620, 700), h0 + 8.0f, 0.01f);

  EXPECT_EQ(editor_key('s', 1), 1);
  ASSERT_STREQ(ed.status_text, "Saved!");
  std::string expect = track_dump();
  float range = t->max_height - t->min_height;
  track_free();

  std::string out = home + "tools-check.txt";
  std::string xdg = home.substr(0, home.size() - strlen("Vorlane/"));
  ASSERT_EQ(run(std::string(VL_BINARY_DIR) + "/tests/vl_track_check '" + VL_GAME_DIR + "' '" + xdg +
                "' rabbithill '" + out + "' 1 1"),
            0);
  std::string got = test_file_bytes_or_missing(out);
  size_t race_at = got.rfind("race ");
  ASSERT_NE(race_at, std::string::npos) << got;
  EXPECT_NE(got.find("race riders 1 finished 1 finite 1"), std::string::npos) << got.substr(race_at);
  got.erase(race_at);
  EXPECT_EQ(track_dump_compare(expect, got, 2e-3, range / 65535.0 + 1e-4), "");
  run("rm -rf '" + saved + "' '" + out + "'");
}

// A file the save cannot write, in every place one can fail: the old folder
// stays byte for byte and the status says the save failed.
TEST_F(EditorSave, BlockedFileLeavesTheOldFolderAndReportsFailure) {
  const std::string saved = home + "blockcopy";
  struct {
    const char *blocker;   // an empty folder of this name stands in the way
    const char *message;   // the console's complaint
  } cases[] = {
      {"statues.new~", "Can't open 'statues'"},        // a writer after others have written
      {"billboards.new~", "Can't open 'billboards'"},  // the first writer
      {"terrain.png.new~", "Can't open 'terrain.png'"},
      {"shading.ppm.new~", "Can't open 'shading.ppm'"},
      {"tilemap", "Can't open 'tilemap'"},             // a target that cannot be replaced
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.blocker);
    ASSERT_EQ(run("rm -rf '" + saved + "' && cp -r '" + VL_GAME_DIR + "/rabbithill' '" + saved + "'"), 0);
    snprintf(track_folder, sizeof track_folder, "%s", "blockcopy");
    ASSERT_EQ(track_load(), 1);
    editor_view();
    TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
    s[first_editable_statue].x += 4.0f;
    ((Decal *)terrain->decals.data)[0].x += 3.0f;
    ed.mode = ED_RAISE;
    ed_zoom.value = 1;
    ed_radius.value = 40;
    ed_strength.value = 3;
    editor_stroke(600, 650);
    const std::string block = saved + "/" + c.blocker;
    ASSERT_EQ(run("rm -f '" + block + "' && mkdir '" + block + "'"), 0);
    std::map<std::string, std::string> before = folder_files(saved);

    EXPECT_EQ(editor_key('s', 1), 1);
    EXPECT_STREQ(ed.status_text, "Save failed!");
    int said = 0;
    for (int k = 1; k <= 8; k++)
      if (con_line_back(k) && strstr(con_line_back(k), c.message)) said = 1;
    EXPECT_TRUE(said) << "newest console line: " << con_line_back(1);
    EXPECT_TRUE(folder_files(saved) == before) << "the old track changed or a temporary stayed";

    // With the way clear the same edits save.
    ASSERT_EQ(rmdir(block.c_str()), 0) << "the save took the folder in its way for a file of its own";
    EXPECT_EQ(editor_key('s', 1), 1);
    EXPECT_STREQ(ed.status_text, "Saved!");
    std::map<std::string, std::string> after = folder_files(saved);
    EXPECT_NE(after["statues"], before["statues"]);
    EXPECT_NE(after["decals"], before["decals"]);
    EXPECT_NE(after["terrain.png"], before["terrain.png"]);
    track_free();
  }
  run("rm -rf '" + saved + "'");
}

// The export says when it fails, and before any save it scales the ground by
// the range the loaded "terrain.png" came with.
TEST_F(EditorSave, ExportFailureAndTheLoadedRange) {
  const std::string saved = home + "povcopy";
  ASSERT_EQ(run("rm -rf '" + saved + "' && cp -r '" + VL_GAME_DIR + "/rabbithill' '" + saved + "'"), 0);
  snprintf(track_folder, sizeof track_folder, "%s", "povcopy");
  ASSERT_EQ(track_load(), 1);
  editor_view();
  float lo = terrain->min_height, hi = terrain->max_height;
  ed.mode = ED_RAISE;
  ed_zoom.value = 1;
  ed_radius.value = 40;
  ed_strength.value = 5;
  editor_stroke(700, 500);
  ASSERT_GT(terrain->max_height, hi) << "the edit widened the record's range";

  ASSERT_EQ(mkdir((saved + "/track.pov.tmp").c_str(), 0755), 0);
  EXPECT_EQ(editor_key('p', 1), 1);
  EXPECT_STREQ(ed.status_text, "Pov failed!");
  EXPECT_NE(strstr(con_line_back(1), "Can't open 'track.pov'"), nullptr) << con_line_back(1);
  EXPECT_EQ(test_file_bytes_or_missing(saved + "/track.pov"), "<missing>");
  ASSERT_EQ(rmdir((saved + "/track.pov.tmp").c_str()), 0);

  EXPECT_EQ(editor_key('p', 1), 1);
  EXPECT_STREQ(ed.status_text, "Pov!");
  char scale[160];
  snprintf(scale, sizeof scale, "\tscale <%f,%f,%f>\n\ttranslate <0,%f,0>\n", terrain->world_size, hi - lo,
           terrain->world_size, lo);
  EXPECT_NE(test_file_bytes_or_missing(saved + "/track.pov").find(scale), std::string::npos);
  track_free();
  run("rm -rf '" + saved + "'");
}

}  // namespace
