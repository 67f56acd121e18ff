// "tileinfo" and "texturelist" parsing into the tile tables.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "core/files/files.h"
#include "core/util/console.h"
#include "terrain_fixture.h"
#include "world/terrain/tileinfo.h"

namespace {

// Terrain blocks here come from calloc, so the smart pointer has to release them with free() and
// not with delete.
struct TerrainFree {
  void operator()(Terrain *t) const { free(t); }
};
typedef std::unique_ptr<Terrain, TerrainFree> Rec;

// Parses text from memory into a new Terrain. A nonzero legacy selects texturelist_load, otherwise
// tileinfo_load reads the text. The block starts zeroed and goes through terrain_init before
// either loader runs, so every call starts from the same state and tests can't see each other's
// tiles.
Rec load_text(const std::string &text, int legacy = 0) {
  Rec t((Terrain *)calloc(1, sizeof(Terrain)));
  terrain_init(t.get());
  t->render_method = 2;
  Stream *s = (Stream *)calloc(1, sizeof(Stream));
  // EXPECT and not ASSERT, because the ASSERT macros return nothing and can't be used in a
  // function that returns a value.
  EXPECT_EQ(fs_open_memory(s, text.data(), (int32_t)text.size()), 1);
  if (legacy) texturelist_load(t.get(), s);
  else tileinfo_load(t.get(), s);
  // The stream is closed first, then the struct allocated above is released.
  fs_close_in(s);
  free(s);
  return t;
}

// Console lines printed since the mark, oldest first.
std::vector<std::string> console_since(int mark) {
  std::vector<std::string> out;
  // con_head is an index into a ring. Adding CON_LINES keeps the difference positive when the head
  // has wrapped: in a ring of 100, mark 98 and head 1 give 3 lines. Exactly CON_LINES new lines
  // would count as 0, so the mark must be taken shortly before the output.
  int n = (con_head - mark + CON_LINES) % CON_LINES;
  // con_line_back(1) is the newest line, so counting down from n puts the oldest first.
  for (int k = n; k >= 1; k--) out.push_back(con_line_back(k));
  return out;
}

// Each addtile stores the settings gathered so far and the next tile starts again from the
// defaults, which is why the third addtile, with no statements before it, shows the default
// curves. The blank line of spaces, tab and CR must be skipped without a tile.
TEST(Tileinfo, FrictionPointsSortedAndClamped) {
  Rec t = load_text(
      "texture @x/grass.png\n"
      "friction 0.8 30\n"
      "friction 1.2 10\n"
      "friction 1.0 20\n"
      "roll_resist 3 9 0\n"
      "addtile\n"
      "  \t\r\n"
      "friction 0.9 0\n"
      "friction -1 5\n"
      "roll_resist -2 0 7\n"
      "addtile\n"
      "addtile\n");
  ASSERT_EQ(t->tile_count, 3);
  // tile 0: ascending 10, 20, 30, then the list ends
  EXPECT_FLOAT_EQ(t->friction_speed[0][0], 10.0f);
  // A friction statement gives the value first and the speed second. Sorting moves both together:
  // 1.2 was entered with speed 10 and must stay beside it.
  EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.2f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][1], 20.0f);
  EXPECT_FLOAT_EQ(t->friction_value[0][1], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][2], 30.0f);
  EXPECT_FLOAT_EQ(t->friction_value[0][2], 0.8f);
  // A speed of 0 marks the end of the list, so a real point can't be stored with speed 0.
  EXPECT_FLOAT_EQ(t->friction_speed[0][3], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_value[0][0][0], 3.0f);
  EXPECT_FLOAT_EQ(t->roll_value[0][0][1], 9.0f);
  // roll_resist gives two values and then the speed. Its speed 0 is raised to 2^-20 as well, about
  // 9.54e-07.
  EXPECT_FLOAT_EQ(t->roll_speed[0][0], 9.536743e-07f);
  // tile 1: speed 0 becomes 2^-20 (so it does not end the list), value <= 0 becomes 0
  EXPECT_FLOAT_EQ(t->friction_speed[1][0], 9.536743e-07f);
  EXPECT_FLOAT_EQ(t->friction_value[1][0], 0.9f);
  EXPECT_FLOAT_EQ(t->friction_speed[1][1], 5.0f);
  EXPECT_FLOAT_EQ(t->friction_value[1][1], 0.0f);
  // Both -2 and 0 end up as 0, while the speed 7 on the same line is kept.
  EXPECT_FLOAT_EQ(t->roll_value[1][0][0], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_value[1][0][1], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_speed[1][0], 7.0f);
  // tile 2: the defaults
  EXPECT_FLOAT_EQ(t->friction_value[2][0], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[2][0], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[2][1], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_value[2][0][0], 5.0f);
  EXPECT_FLOAT_EQ(t->roll_value[2][0][1], 15.0f);
  EXPECT_FLOAT_EQ(t->roll_speed[2][0], 1.0f);
  EXPECT_EQ(t->roost_types[2][0].kind, 0);
}

// Overfills both tables of a single tile and checks that surplus or malformed statements are
// reported in file order without disturbing the entries already stored.
TEST(Tileinfo, WarningsAndIgnoredStatements) {
  std::string text;
  for (int k = 1; k <= 9; k++) text += "friction 1 " + std::to_string(k) + "\n";
  text += "friction 1\nroll_resist 1 2\nbogus 1 2 3\n";
  for (int k = 1; k <= 5; k++) text += "roost count=" + std::to_string(k) + "\n";
  // The roost table is already full here, so this line gives a second "too many roost types" and
  // its unknown word is not reported.
  text += "roost wobble=3\naddtile\n";
  // Taken just before loading, so that console output of earlier tests is not counted.
  int mark = con_head;
  Rec t = load_text(text);
  std::vector<std::string> lines = console_since(mark);
  std::vector<std::string> want = {
      "tileinfo warning: too many friction points\n", "tileinfo warning: bad friction parameters\n",
      "tileinfo warning: bad roll_resist parameters\n", "tileinfo warning: Unknown identifier 'bogus'\n",
      "tileinfo warning: too many roost types\n", "tileinfo warning: too many roost types\n"};
  EXPECT_EQ(lines, want);
  ASSERT_EQ(t->tile_count, 1);
  // Speeds 1 to 8 fill slots 0 to 7. The ninth point is refused and must not replace the last one.
  EXPECT_FLOAT_EQ(t->friction_speed[0][7], 8.0f);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(t->roost_types[0][k].kind, 1);
    EXPECT_FLOAT_EQ(t->roost_types[0][k].count, (float)(k + 1));
  }
}

// Words are key=value pairs in free order, and a quoted value may hold a space. A bad number or an
// unknown key costs one warning each, and the other words of the line still count.
TEST(Tileinfo, RoostWords) {
  int mark = con_head;
  Rec t = load_text(
      "roost splash=1 count=3 dig=0.5 size=0.3 r=80 g=300.7 b=-1 a=x fade_a=-256 fade_r=640 "
      "texture=\"@a b.png\" slow_angle=1.25\n"
      "roost count=oops nope=1\n"
      "addtile\n");
  const RoostType &r = t->roost_types[0][0];
  // kind is 2 with splash=1, 1 for a roost line without it, and 0 for a slot that is not used.
  EXPECT_EQ(r.kind, 2);
  EXPECT_FLOAT_EQ(r.count, 3.0f);
  EXPECT_FLOAT_EQ(r.dig, 0.5f);
  EXPECT_FLOAT_EQ(r.size, 0.3f);
  EXPECT_FLOAT_EQ(r.slow_angle, 1.25f);
  EXPECT_EQ(r.r, 80);
  // 300.7 is cut to 300, and the low byte of that is 300 - 256 = 44.
  EXPECT_EQ(r.g, 300 & 255);
  EXPECT_EQ(r.b, 255);    // -1 truncated, low byte
  EXPECT_EQ(r.a, 0);      // not a number
  // The division is by 128 ticks a second, and -2 kept in an unsigned byte reads as 254.
  EXPECT_EQ(r.fade_a, 254);  // -256 per second is -2 per tick
  EXPECT_EQ(r.fade_r, 5);    // 640 / 128
  EXPECT_EQ(r.fade_g, 0);
  // defaults of the fields not named
  EXPECT_FLOAT_EQ(r.fast_speed, 64.0f);
  EXPECT_FLOAT_EQ(r.fast_angle, 0.19634955f);
  EXPECT_FLOAT_EQ(r.randomize, 15.0f);
  const RoostType &r2 = t->roost_types[0][1];
  EXPECT_EQ(r2.kind, 1);
  // A bad number gives 0 and not the field's default, and the line still takes up a slot.
  EXPECT_FLOAT_EQ(r2.count, 0.0f);
  EXPECT_EQ(t->roost_types[0][2].kind, 0);
  std::vector<std::string> lines = console_since(mark);
  std::vector<std::string> want = {"tileinfo warning: bad a\n", "tileinfo warning: bad count\n",
                                   "tileinfo warning: unknown roost parameter 'nope=1'\n"};
  EXPECT_EQ(lines, want);
}

// Infinite and NaN numbers are damaged numbers: warned about and handled as other bad text.
TEST(Tileinfo, NonFiniteNumbersAreBadNumbers) {
  // Lambdas without captures convert to this pointer type, so byte and float fields can be
  // compared through one double. It is null for the friction and roll_resist cases, which have no
  // roost field to look at.
  typedef double (*Field)(const RoostType &);
  struct Case {
    const char *line, *warning;
    Field field;  // the damaged roost field, which becomes 0
  } cases[] = {
      {"roost b=1e999", "tileinfo warning: bad b\n", [](const RoostType &r) { return (double)r.b; }},
      {"roost r=-1e999", "tileinfo warning: bad r\n", [](const RoostType &r) { return (double)r.r; }},
      {"roost a=nan", "tileinfo warning: bad a\n", [](const RoostType &r) { return (double)r.a; }},
      {"roost fade_a=1e999", "tileinfo warning: bad fade_a\n", [](const RoostType &r) { return (double)r.fade_a; }},
      {"roost fade_g=-inf", "tileinfo warning: bad fade_g\n", [](const RoostType &r) { return (double)r.fade_g; }},
      {"roost count=inf", "tileinfo warning: bad count\n", [](const RoostType &r) { return (double)r.count; }},
      {"friction 1e999 5", "tileinfo warning: bad friction parameters\n", nullptr},
      {"friction 1 nan", "tileinfo warning: bad friction parameters\n", nullptr},
      {"roll_resist 1 inf 3", "tileinfo warning: bad roll_resist parameters\n", nullptr},
  };
  for (const Case &c : cases) {
    int mark = con_head;
    Rec t = load_text(std::string(c.line) + "\naddtile\n");
    // Comparing the whole list proves that the damaged number gives exactly one warning and that
    // nothing else on the line is reported.
    EXPECT_EQ(console_since(mark), std::vector<std::string>{c.warning}) << c.line;
    ASSERT_EQ(t->tile_count, 1);
    if (c.field) {
      EXPECT_EQ(c.field(t->roost_types[0][0]), 0.0) << c.line;
      EXPECT_FLOAT_EQ(t->roost_types[0][0].size, 0.25f) << c.line;  // the rest keep their defaults
    }
    // A refused point leaves the tile's default curves.
    EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.0f) << c.line;
    EXPECT_FLOAT_EQ(t->friction_speed[0][0], 1.0f) << c.line;
    EXPECT_FLOAT_EQ(t->roll_value[0][0][1], 15.0f) << c.line;
  }
  // The older list: damaged numbers give the default tile, the name still follows them.
  Rec t = load_text("inf 2 3 grass.png\n", 1);
  ASSERT_EQ(t->tile_count, 1);
  EXPECT_FLOAT_EQ(t->friction_value[0][0], 1.0f);
  EXPECT_FLOAT_EQ(t->roll_value[0][0][0], 5.0f);
  EXPECT_EQ(t->tile_codes[0], 0);
}

// A code packs two tile indices and four corner bits: first index << 16, second index << 8,
// corners in the low bits. A plain tile names itself twice, so tile 1 gets 65536 + 256 = 65792.
TEST(Tileinfo, RelationCodes) {
  Rec t = load_text(
      "texture @trk/tiles/grass.png\naddtile\n"
      "texture @trk/tiles/dirt.png\naddtile\n"
      "texture @trk/tiles/grass-dirt-0110.png\naddtile\n"
      "texture @trk/tiles/grass-alt2.png\naddtile\n"
      "texture @trk/tiles/grass-mud-0110.png\naddtile\n"
      "texture rock.png\naddtile\n"
      "addtile\n"
      "texture @dirt-grass-1x01.png\naddtile\n");
  ASSERT_EQ(t->tile_count, 8);
  EXPECT_EQ(t->tile_codes[0], 0);
  EXPECT_EQ(t->tile_codes[1], (1 << 16) | (1 << 8));
  // grass is tile 0, dirt is tile 1, and the corner digits 0110 read as binary are 6, which makes
  // 256 + 6 = 262.
  EXPECT_EQ(t->tile_codes[2], (0 << 16) | (1 << 8) | 6);
  // The variant gets the code of plain grass, tile 0, and not one built from its own index 3.
  EXPECT_EQ(t->tile_codes[3], 0);
  // No tile is called mud. The result is -1 * 256, and the corner digits 0110 are not added to it.
  EXPECT_EQ(t->tile_codes[4], -256);
  EXPECT_EQ(t->tile_codes[5], (5 << 16) | (5 << 8));
  EXPECT_EQ(t->tile_codes[6], (6 << 16) | (6 << 8));  // no texture, no name
  EXPECT_EQ(t->tile_codes[7], (1 << 16) | (0 << 8));  // bad corner digits: no bits
  // A null entry is a tile without a name. It is passed over but keeps its index, so dirt is 2
  // here.
  const char *names[] = {"grass.png", nullptr, "dirt.png"};
  EXPECT_EQ(tile_name_relation("grass-dirt-1000.png", names, 3), (0 << 16) | (2 << 8) | 8);
  // The whole word before the dash has to match, so grassy is not grass. -1 means that no relation
  // was found for the first name or that there is no dash, while -256 means that only the first
  // name was known.
  EXPECT_EQ(tile_name_relation("grassy-dirt-1000.png", names, 3), -1);
  EXPECT_EQ(tile_name_relation("grass.png", names, 3), -1);
  EXPECT_EQ(tile_name_relation("grass-", names, 3), -256);
}

// Each tile carries its own number as friction, so the last slot shows which statement filled it:
// the tile with k = 255 wrote 256, and the 44 tiles after it changed nothing.
TEST(Tileinfo, StopsAfter256Tiles) {
  std::string text;
  for (int k = 0; k < 300; k++) text += "friction " + std::to_string(k + 1) + " 1\naddtile\n";
  Rec t = load_text(text);
  EXPECT_EQ(t->tile_count, 256);
  EXPECT_FLOAT_EQ(t->friction_value[255][0], 256.0f);
}

TEST(Tileinfo, LegacyTexturelist) {
  // CRLF line ends and a last line without one keep the whole names
  Rec t = load_text("0.8 4 12 trk/grass.png\r\n\r\n   trk/dirt.png\n1.5 2 3 trk/grass-dirt-0001.png", 1);
  // The empty CRLF line makes no tile, so four lines give three tiles.
  ASSERT_EQ(t->tile_count, 3);
  EXPECT_FLOAT_EQ(t->friction_value[0][0], 0.8f);
  // The older format has a single friction number per tile. It is repeated up to slot 7, but the
  // speeds 1 and 0 end the curve after the first point.
  EXPECT_FLOAT_EQ(t->friction_value[0][7], 0.8f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][0], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][1], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_value[0][3][0], 4.0f);
  EXPECT_FLOAT_EQ(t->roll_value[0][3][1], 12.0f);
  // A line holding just a name takes the default friction 1 and the default roll values 5 and 15.
  EXPECT_FLOAT_EQ(t->friction_value[1][0], 1.0f);
  EXPECT_FLOAT_EQ(t->roll_value[1][0][0], 5.0f);
  EXPECT_FLOAT_EQ(t->roll_value[1][0][1], 15.0f);
  EXPECT_EQ(t->roost_types[0][0].kind, 1);
  EXPECT_EQ(t->roost_types[0][1].kind, 0);
  EXPECT_EQ(t->tile_codes[2], (0 << 16) | (1 << 8) | 1);
}

}  // namespace
