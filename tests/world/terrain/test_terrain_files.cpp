// Terrain files: load of every form, the damaged-header table, save round trips
// and saves that fail part way.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>
#include "core/image/image.h"
#include "core/util/console.h"
#include "core/util/digest.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "terrain_fixture.h"
#include "test_files.h"

namespace {

// Owns a terrain built in memory by field_make; terrains loaded from files use Rec instead.
typedef std::unique_ptr<Terrain, FieldDeleter> Field;
// Level 7 gives R = 128 tile map cells and N = 257 height samples per side, 66049 samples in all.
const int L = 7, R = 1 << L, N = 2 * R + 1;

// A failed assertion in here returns from this helper only; the calling test carries on with the
// file missing.
void spit(const std::string &path, const std::string &data) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// Samples of a test field: every value 0..65535 appears (N*N > 65536).
uint16_t sample_at(int i, int j) { return (uint16_t)((j * N + i) * 40503u); }

// Builds a height file with its samples inline: header text, a colon, then 16-bit values row by
// row. The sample count is free, so a caller can cut the data short.
std::string raw_hf(const char *header, int samples) {
  std::string s = header;
  s += ":";
  for (int k = 0; k < samples; k++) {
    uint16_t v = sample_at(k % N, k / N);
    // Low byte first: 0x1234 is stored as 34 12.
    s += (char)(v & 0xFF);
    s += (char)(v >> 8);
  }
  return s;
}

// Gives every channel of every pixel the same value, so a test can check any byte of the result.
std::string ppm(int w, int h, uint8_t value) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  s.append((size_t)w * h * 3, (char)value);
  return s;
}

// Each addtile closes the tile described above it, so tile 0 is grass and tile 1 is dirt with
// friction 1.3. Saving doesn't write this file, so tests that load a saved folder put it there
// themselves.
const char kTiles[] = "texture @t/grass.png\naddtile\ntexture @t/dirt.png\nfriction 1.3 0\naddtile\n";

// A complete folder: raw heights 0..40 ft, shading, two tiles, a tile map.
std::string make_track(const char *name) {
  std::string d = test_dir(name);
  spit(d + "/terrain.hf", raw_hf("7 2.000000 0.000000 40.000000\n", N * N));
  spit(d + "/shadingx2.ppm", ppm(N, N, 100));
  spit(d + "/tileinfo", kTiles);
  std::string map((size_t)R * R, '\0');
  // The bytes run 0, 1, 2, 3, 4 and repeat, which puts both valid and too large tile numbers in
  // the map.
  for (int k = 0; k < R * R; k++) map[k] = (char)(k % 5);  // 2..4 clamp to tile 1
  spit(d + "/tilemap", map);
  return d;
}

// Owns one terrain for the length of a scope. The memory is zeroed before terrain_init, and the
// destructor also runs after a failed load, so terrain_free has to cope with a terrain that holds
// nothing.
struct Rec {
  Terrain *t;
  Rec() : t((Terrain *)calloc(1, sizeof(Terrain))) { terrain_init(t); }
  ~Rec() {
    terrain_free(t);
    free(t);
  }
};

// Counts back from the newest line: 1 is the last one printed, 2 the one before it.
std::string last_console() { return con_line_back(1); }

TEST(TerrainFiles, LoadsRawSamplesShadingTilesAndMap) {
  std::string d = make_track("raw");
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  Terrain *t = r.t;
  EXPECT_EQ(t->levels, 7);
  EXPECT_EQ(t->verts_per_side, N);
  // The 257 samples span 256 gaps of 2.0, hence 512 across.
  EXPECT_FLOAT_EQ(t->world_size, 512.0f);
  EXPECT_FLOAT_EQ(t->double_spacing, 4.0f);
  EXPECT_EQ(t->height_generation, 1);
  EXPECT_EQ(t->render_method, 1);
  // Heights are min + range * sample / 65535, where 1.5259022e-05 is 1/65535. The comparison is
  // exact, so the expression must keep this form and order. Steps of 7 and 3 keep the number of
  // assertions down.
  for (int j = 0; j < N; j += 7)
    for (int i = 0; i < N; i += 3)
      ASSERT_EQ(t->heights[j * N + i], 0.0f + 40.0f * (float)sample_at(i, j) * 1.5259022e-05f);
  EXPECT_EQ(t->shading[0], 100);
  EXPECT_EQ(t->shadows[5], 0);
  EXPECT_EQ(t->tile_count, 2);
  EXPECT_EQ(t->tile_map[0], 0);
  EXPECT_EQ(t->tile_map[1], 1);
  EXPECT_EQ(t->tile_map[4], 1);  // past the table: the last tile
  EXPECT_FLOAT_EQ(t->friction_value[1][0], 1.3f);
  EXPECT_EQ(t->camera_cell_x, -1000000);
  EXPECT_EQ(t->decals.data, nullptr);
  // every shading block starts flagged
  EXPECT_EQ(t->shading_block_dirty[0] & 3u, 3u);
}

TEST(TerrainFiles, GzipFormsLoadTheSame) {
  std::string d = make_track("gz");
  // gzip replaces each file with a .gz one, so the load can only succeed by finding the compressed
  // names. The -n option keeps name and time out of the output.
  std::string cmd = "gzip -n '" + d + "/terrain.hf' '" + d + "/tilemap'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  EXPECT_EQ(r.t->heights[N * 3 + 9], 40.0f * (float)sample_at(9, 3) * 1.5259022e-05f);
  EXPECT_EQ(r.t->tile_map[1], 1);
}

TEST(TerrainFiles, PngHeightsAreStretchedAndAbsentPngIsFlat) {
  std::string d = make_track("png");
  // Without a colon after the header, the heights come from terrain.png. Samples 0..65535 map to
  // -5..15 here.
  spit(d + "/terrain.hf", "7 2 -5 15\n");
  // 1 x 1: a flat field at that sample
  uint16_t one = 32768;
  ASSERT_EQ(pngio_write_grey16((d + "/terrain.png").c_str(), &one, 1, 1), 1);
  {
    Rec r;
    ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
    // The sample is just above the middle: 32768 / 65535 * 20 - 5 is about 5.00015.
    float want = -5.0f + 20.0f * 32768.0f * 1.5259022e-05f;
    EXPECT_EQ(r.t->heights[0], want);
    EXPECT_EQ(r.t->heights[N * N - 1], want);
  }
  // 256 x 256: the last row and column repeat
  std::vector<uint16_t> px(256 * 256);
  // The largest value is 255 * 200 + 255 = 51255, which fits in 16 bits. Columns differ by 200 and
  // rows by 1, so swapped axes would show.
  for (int j = 0; j < 256; j++)
    for (int i = 0; i < 256; i++) px[j * 256 + i] = (uint16_t)(i * 200 + j);
  ASSERT_EQ(pngio_write_grey16((d + "/terrain.png").c_str(), px.data(), 256, 256), 1);
  {
    Rec r;
    ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
    // Column 20 of row 10 holds 4010, which is about -3.776 once scaled.
    EXPECT_EQ(r.t->heights[10 * N + 20], -5.0f + 20.0f * (float)(20 * 200 + 10) * 1.5259022e-05f);
    // The field needs 257 samples but the picture has 256, so index 256 repeats index 255 on both
    // axes.
    EXPECT_EQ(r.t->heights[256 * N + 256], r.t->heights[255 * N + 255]);
    EXPECT_EQ(r.t->heights[3 * N + 256], r.t->heights[3 * N + 255]);
  }
  // no picture at all: every height at the minimum
  remove((d + "/terrain.png").c_str());
  {
    Rec r;
    ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
    EXPECT_EQ(r.t->heights[1234], -5.0f);
  }
}

TEST(TerrainFiles, DamagedHeightFieldTable) {
  // Each entry damages the height file in one way. Several carry complete sample data, so that
  // only the header can be at fault: level 6 comes with its full 129 x 129 samples. In the entry
  // one byte short, 10 is the length of the header and its colon, and 2 * N * N - 1 is the cut
  // data.
  struct Case {
    const char *what;
    std::string hf;
    const char *message;
  } cases[] = {
      {"three numbers", "7 2 0\n", "Error reading heights"},
      {"words", "seven 2 0 40\n", "Error reading heights"},
      {"empty", "", "Error reading heights"},
      {"levels 6", raw_hf("6 2 0 40\n", (2 * 64 + 1) * (2 * 64 + 1)), "Error reading heights"},
      {"levels 13", "13 2 0 40\n:", "Error reading heights"},
      {"levels 31", "31 2 0 40\n:", "Error reading heights"},
      {"levels negative", "-3 2 0 40\n:", "Error reading heights"},
      {"spacing 0", "7 0 0 40\n", "Error reading heights"},
      {"spacing negative", "7 -2 0 40\n", "Error reading heights"},
      {"spacing tiny", "7 1e-45 0 40\n", "Error reading heights"},
      {"spacing huge", "7 1e38 0 40\n", "Error reading heights"},
      // so small that the normals come out zero, and just outside the bounds
      {"spacing 1e-38", raw_hf("7 1e-38 0 40\n", N * N), "Error reading heights"},
      {"spacing below 1/64", raw_hf("7 0.0156 0 40\n", N * N), "Error reading heights"},
      {"spacing above 4096", raw_hf("7 4097 0 40\n", N * N), "Error reading heights"},
      {"min above max", "7 2 50 40\n", "Error reading heights"},
      {"range overflows", "7 2 -3e38 3e38\n", "Error reading heights"},
      {"short raw data", raw_hf("7 2 0 40\n", N * N - 1), "Error reading heights"},
      {"raw data one byte short", raw_hf("7 2 0 40\n", N * N).substr(0, 10 + 2 * N * N - 1),
       "Error reading heights"},
      {"colon only", "7 2 0 40\n:", "Error reading heights"},
  };
  for (const Case &c : cases) {
    // The other files in the folder are good, so a failure has to come from the heights.
    std::string d = make_track("damaged");
    spit(d + "/terrain.hf", c.hf);
    Rec r;
    EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0) << c.what;
    EXPECT_EQ(last_console(), c.message) << c.what;
    // A failed load must leave no heights and no chosen method behind, as if nothing had been
    // loaded.
    EXPECT_EQ(r.t->heights, nullptr) << c.what;
    EXPECT_EQ(r.t->render_method, 0) << c.what;
  }
  // a bad header says so first
  std::string d = make_track("damaged2");
  spit(d + "/terrain.hf", "7 0 0 40\n");
  Rec r;
  int mark = con_head;
  EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0);
  // con_head is a position in a ring, so the distance is taken modulo CON_LINES. With mark at
  // CON_LINES - 1 and the head at 1, the sum still gives 2 lines.
  EXPECT_EQ((con_head - mark + CON_LINES) % CON_LINES, 2);
  EXPECT_STREQ(con_line_back(2), "Bad height field parameters");
  // and a missing file names itself
  remove((d + "/terrain.hf").c_str());
  // The same record is loaded again after a failure, so a failed load must leave it fit for
  // another try.
  EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0);
  EXPECT_EQ(last_console(), "Can't open '" + d + "/terrain.hf'");
}

TEST(TerrainFiles, OtherFilesThatFailTheLoad) {
  // Each entry replaces or removes one file of a good folder and names the message expected for
  // it. A %s in the message stands for the folder, which is only known once make_track has run.
  struct Case {
    const char *what;
    const char *file;
    std::string data;  // "" removes the file
    std::string message;
  } cases[] = {
      {"shading of the wrong size", "shadingx2.ppm", ppm(3, 5, 1), "Bad shading dimensions (3x5)"},
      {"shading unreadable", "shadingx2.ppm", "P9 junk", "Error reading shading"},
      {"no tiles", "tileinfo", "texture @a.png\n", "No tiles"},
      {"short tile map", "tilemap", std::string((size_t)R * R - 1, '\1'), "Error reading tilemap"},
      {"no tile map", "tilemap", "", "Can't open '%s/tilemap'"},
      {"shadows unreadable", "shadows.pgm", "P7\n2 2\n255\n", "Error reading shadows"},
  };
  for (const Case &c : cases) {
    std::string d = make_track("other");
    if (c.data.empty()) remove((d + "/" + c.file).c_str());
    else spit(d + "/" + c.file, c.data);
    // A fresh record for each case keeps the null checks below from depending on the case before.
    Rec r;
    EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0) << c.what;
    std::string want = c.message;
    // Replaced by hand, since the message is compared as a plain string and not used as a format.
    size_t at = want.find("%s");
    if (at != std::string::npos) want.replace(at, 2, d);
    EXPECT_EQ(last_console(), want) << c.what;
    EXPECT_EQ(r.t->heights, nullptr) << c.what;
    // Heights and shading must both be gone whichever file failed, including cases where only the
    // tile map is bad.
    EXPECT_EQ(r.t->shading, nullptr) << c.what;
  }
  // shadows of the wrong size fail too (the message goes to the log only)
  std::string d = make_track("shadow_size");
  // The picture is well formed, with 16 bytes for 4 x 4; only its size differs from the 257 x 257
  // field.
  spit(d + "/shadows.pgm", "P5\n4 4\n255\n" + std::string(16, 'a'));
  Rec r;
  EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0);
  // neither tileinfo nor texturelist
  d = make_track("no_tiles_file");
  remove((d + "/tileinfo").c_str());
  EXPECT_EQ(terrain_load(r.t, d.c_str(), 1), 0);
  // The message names texturelist because that is the file tried once tileinfo is missing.
  EXPECT_EQ(last_console(), "Can't open '" + d + "/texturelist'");
}

TEST(TerrainFiles, ShadingShadowsAndLegacyTiles) {
  std::string d = make_track("shade");
  // With the x2 file gone, the load falls back to shading.ppm, which holds full intensity.
  remove((d + "/shadingx2.ppm").c_str());
  spit(d + "/shading.ppm", ppm(N, N, 255));
  std::string pgm = "P5\n" + std::to_string(N) + " " + std::to_string(N) + "\n255\n";
  // Every third byte is white and the rest are 55. Shadows are stored inverted, so these load as 0
  // and 255 - 55 = 200.
  for (int k = 0; k < N * N; k++) pgm += (char)(k % 3 == 0 ? 255 : 55);
  spit(d + "/shadows.pgm", pgm);
  remove((d + "/tileinfo").c_str());
  // The old form describes a tile on one line; the first number turns up below as the friction of
  // tile 0.
  spit(d + "/texturelist", "0.5 1 2 t/grass.png\n");
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  EXPECT_EQ(r.t->shading[7], 127);  // full intensity 255 is stored halved
  EXPECT_EQ(r.t->shadows[0], 0);    // white is no shadow
  EXPECT_EQ(r.t->shadows[1], 200);
  EXPECT_EQ(r.t->tile_count, 1);
  // With a single tile, map value 3 is clamped to tile 0.
  EXPECT_EQ(r.t->tile_map[3], 0);
  EXPECT_FLOAT_EQ(r.t->friction_value[0][0], 0.5f);
  // saved again, the full-intensity file holds 254
  std::string out = test_dir("shade_out");
  ASSERT_EQ(terrain_save(r.t, out.c_str()), 1);
  std::string s = test_file_bytes_or_missing(out + "/shading.ppm");
  std::string head = "P6\n" + std::to_string(N) + " " + std::to_string(N) + "\n255\n";
  ASSERT_EQ(s.substr(0, head.size()), head);
  // Halving 255 gives 127, and doubling it on save gives 254, so the lowest bit is lost. The x2
  // file holds the 127 itself. Both files have the same size and so the same header length, which
  // is why head serves for both.
  EXPECT_EQ((uint8_t)s[head.size()], 254);
  EXPECT_EQ((uint8_t)test_file_bytes_or_missing(out + "/shadingx2.ppm")[head.size()], 127);
}

TEST(TerrainFiles, SaveLoadRoundTripIsExact) {
  std::string d = make_track("round");
  Rec a;
  ASSERT_EQ(terrain_load(a.t, d.c_str(), 1), 1);
  // raw samples -> saved as a picture -> loaded from the picture: identical heights
  std::string out = test_dir("round_out");
  // Saving takes the header range from the heights themselves. The samples cover 0 and 65535, so
  // that range is again 0..40 and each height goes back to the same 16-bit value. Samples with a
  // narrower spread would be scaled anew and might not match bit for bit.
  ASSERT_EQ(terrain_save(a.t, out.c_str()), 1);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.hf"), "7 2.000000 0.000000 40.000000\n");
  spit(out + "/tileinfo", kTiles);  // not a file the terrain writes
  Rec b;
  ASSERT_EQ(terrain_load(b.t, out.c_str(), 1), 1);
  ASSERT_EQ(memcmp(a.t->heights, b.t->heights, (size_t)N * N * sizeof(float)), 0);
  ASSERT_EQ(memcmp(a.t->shading, b.t->shading, (size_t)N * N * 3), 0);
  ASSERT_EQ(memcmp(a.t->tile_map, b.t->tile_map, (size_t)R * R), 0);
  // the picture passes an outside check, and a second save writes the same bytes
  std::string check = "pngcheck -q '" + out + "/terrain.png' >/dev/null 2>&1";
  EXPECT_EQ(system(check.c_str()), 0);
  std::string out2 = test_dir("round_out2");
  ASSERT_EQ(terrain_save(b.t, out2.c_str()), 1);
  // Saves from the loaded copy, so equal bytes show that a further save and load cycle changes
  // nothing.
  for (const char *f : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap"})
    EXPECT_EQ(test_file_bytes_or_missing(out + "/" + f), test_file_bytes_or_missing(out2 + "/" + f)) << f;
  // no temporaries are left behind
  struct stat st;
  EXPECT_NE(stat((out + "/terrain.png.new~").c_str(), &st), 0);
}

TEST(TerrainFiles, FlatFieldSavesWithoutDividingByZero) {
  // With every height at 12.5 the range is zero, so scaling by max - min would divide by zero. The
  // samples are written as 0, and loading gives 12.5 + 0.
  Field f(field_make(7, 2.0f, [](int, int) { return 12.5f; }));
  std::string out = test_dir("flat");
  spit(out + "/tileinfo", kTiles);
  ASSERT_EQ(terrain_save(f.get(), out.c_str()), 1);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.hf"), "7 2.000000 12.500000 12.500000\n");
  uint16_t *px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(pngio_read_grey16((out + "/terrain.png").c_str(), &px, &w, &h), 1);
  EXPECT_EQ(w, N);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[N * N - 1], 0);
  // The reader hands over a malloc'd buffer that the caller must free.
  free(px);
  Rec r;
  ASSERT_EQ(terrain_load(r.t, out.c_str(), 1), 1);
  EXPECT_EQ(r.t->heights[777], 12.5f);
}

TEST(TerrainFiles, FailedSaveKeepsTheOldFiles) {
  std::string d = make_track("failsave");
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  std::string out = test_dir("failsave_out");
  ASSERT_EQ(terrain_save(r.t, out.c_str()), 1);
  // A copy of the four files from a good save, to compare with after each failed one.
  std::string before[4] = {test_file_bytes_or_missing(out + "/terrain.hf"), test_file_bytes_or_missing(out + "/terrain.png"), test_file_bytes_or_missing(out + "/shadingx2.ppm"),
                           test_file_bytes_or_missing(out + "/tilemap")};
  // change the heights, then make the tile map's temporary name unwritable
  for (int k = 0; k < N * N; k++) r.t->heights[k] += 3.0f * (float)(k % 7);
  // A directory under the temporary name makes opening it for writing fail, even for root, whom
  // file permissions would not stop.
  ASSERT_EQ(mkdir((out + "/tilemap.new~").c_str(), 0777), 0);
  EXPECT_EQ(terrain_save(r.t, out.c_str()), 0);
  EXPECT_EQ(last_console(), "Can't open 'tilemap'");
  // One file that cannot be written must hold back the others too: a new height picture beside an
  // old header would give wrong heights.
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.hf"), before[0]);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.png"), before[1]);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/shadingx2.ppm"), before[2]);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/tilemap"), before[3]);
  struct stat st;
  EXPECT_NE(stat((out + "/terrain.png.new~").c_str(), &st), 0);
  // heights that no header could describe are not saved at all
  float keep = r.t->heights[99];
  // One infinite sample is enough, since it makes the range for the header infinite.
  r.t->heights[99] = INFINITY;
  EXPECT_EQ(terrain_save(r.t, out.c_str()), 0);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.hf"), before[0]);
  r.t->heights[99] = keep;
  // a picture that cannot be written is reported by name
  rmdir((out + "/tilemap.new~").c_str());
  ASSERT_EQ(mkdir((out + "/terrain.png.new~").c_str(), 0777), 0);
  EXPECT_EQ(terrain_save(r.t, out.c_str()), 0);
  EXPECT_EQ(last_console(), "Can't open 'terrain.png'");
  EXPECT_EQ(test_file_bytes_or_missing(out + "/terrain.hf"), before[0]);
}

TEST(TerrainFiles, DecalsLoadKeepTheirNamesAndSaveBack) {
  std::string d = make_track("decals");
  // Two good lines and one broken one. The first number after the brackets is the angle in
  // radians, as the sine check below shows.
  spit(d + "/decals",
       "[ 100 200 ] 0.5 10 2 @t/ruts.png\n"
       "[ 300.5 40 ] 0 4 1 @t/missing.png\n"
       "[ 1 2 ] broken\n");
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  ASSERT_EQ(r.t->decals.count, 2);  // images that did not load keep their decal
  // The list is stored untyped, hence the cast. The pointer is good only while r keeps its
  // terrain.
  const Decal *dc = (const Decal *)r.t->decals.data;
  EXPECT_FLOAT_EQ(dc[0].x, 100.0f);
  EXPECT_FLOAT_EQ(dc[0].sin_angle, sinf(0.5f));
  // The name is kept even without an image, so saving doesn't drop decals whose picture is absent.
  EXPECT_STREQ(dc[1].name, "@t/missing.png");
  std::string out = test_dir("decals_out");
  ASSERT_EQ(terrain_save(r.t, out.c_str()), 1);
  // The saved lines are in a fixed form with six decimals and no spaces inside the brackets; the
  // broken line is gone.
  EXPECT_EQ(test_file_bytes_or_missing(out + "/decals"),
            "[100.000000 200.000000] 0.500000 10.000000 2.000000 @t/ruts.png\n"
            "[300.500000 40.000000] 0.000000 4.000000 1.000000 @t/missing.png\n");
}

// Without a GL context only the two methods that need no framebuffer object
// can be had; the window texture side follows the setting, capped for them.
TEST(TerrainFiles, RenderMethodChoiceWithoutAContext) {
  std::string d = make_track("method");
  // Method 3 needs a framebuffer object, so without a context the request ends up as method 1.
  // Sizes of 512 and 1024 both come out as 256.
  struct Case {
    int requested, size, method, dim;
    const char *message;
  } cases[] = {
      {1, 64, 1, 64, "Terrain texture rendering with TexSubImage"},
      {2, 64, 2, 64, "Terrain texture rendering with CopyTexSubImage"},
      {3, 64, 1, 64, "Terrain texture rendering with TexSubImage"},
      {1, 512, 1, 256, "Terrain texture rendering with TexSubImage"},
      {2, 1024, 2, 256, "Terrain texture rendering with CopyTexSubImage"},
  };
  int saved_size = ground_texture_size;
  float saved_tol = terrain_detail_tolerance;
  // Set before the loads, because terrain_load copies it into lod_tolerance, which is checked for
  // each case.
  terrain_detail_tolerance = 0.0375f;
  for (const Case &c : cases) {
    ground_texture_size = c.size;
    int mark = con_head;
    Rec r;
    ASSERT_EQ(terrain_load(r.t, d.c_str(), c.requested), 1) << c.requested;
    EXPECT_EQ(r.t->render_method, c.method) << c.requested;
    EXPECT_EQ(r.t->texture_dim, c.dim) << c.requested << " " << c.size;
    EXPECT_EQ(r.t->lod_tolerance, 0.0375f);
    // the choice is the first thing the load says
    ASSERT_NE(con_head, mark);
    // con_head is the slot the next line goes into, so the slot noted before the load holds the
    // first line it printed.
    EXPECT_STREQ(con_ring[mark], c.message) << c.requested;
    // low-detail shading textures belong to the GL-drawn methods only
    EXPECT_EQ(r.t->low_detail_textures != nullptr, c.method != 1) << c.requested;
  }
  ground_texture_size = saved_size;
  terrain_detail_tolerance = saved_tol;
}

TEST(TerrainFiles, NoDecalsFileWithoutDecals) {
  std::string d = make_track("nodecals");
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  std::string out = test_dir("nodecals_out");
  ASSERT_EQ(terrain_save(r.t, out.c_str()), 1);
  EXPECT_EQ(test_file_bytes_or_missing(out + "/decals"), "<missing>");
  // Shows that the save did write its files, so the absent decals file is not just the result of
  // an empty folder.
  EXPECT_NE(test_file_bytes_or_missing(out + "/tilemap"), "<missing>");
}

TEST(TerrainFiles, HeightDigestIsLoggedAtSuperDebug) {
  // the digest covers the N*N samples, low byte first: the raw ':' bytes as stored
  std::string d = make_track("digest");
  std::string raw = test_file_bytes_or_missing(d + "/terrain.hf");
  // The header has no colon of its own, so the first one ends it; later colons may be sample
  // bytes.
  size_t colon = raw.find(':');
  Ripemd160Context md;
  rmd160_init(&md);
  rmd160_update(&md, raw.data() + colon + 1, raw.size() - colon - 1);
  rmd160_final(&md);
  char hex[41];
  // Each call writes two digits and a terminator that the next call overwrites, so 20 bytes fill
  // 40 characters plus one.
  for (int k = 0; k < 20; k++) snprintf(hex + 2 * k, 3, "%02x", md.digest[k]);
  std::string log = test_dir("digest_log") + "/log.txt";
  wexo_log_name(log.c_str());
  int saved = debug_level;
  // Raised only around each load, so that other output stays at the usual level.
  debug_level = 2;
  Rec r;
  ASSERT_EQ(terrain_load(r.t, d.c_str(), 1), 1);
  debug_level = saved;
  // heights from a picture smaller than the field: the digest covers the N*N
  // samples as read, the repeated last row and column included
  std::string p = make_track("digest_png");
  spit(p + "/terrain.hf", "7 2 0 40\n");
  // A 2 x 2 picture is stretched over the whole field: columns and rows from 2 on repeat index 1,
  // so 0x8001 fills most of it.
  uint16_t px[4] = {0x1234, 0xABCD, 0x00FF, 0x8001};
  ASSERT_EQ(pngio_write_grey16((p + "/terrain.png").c_str(), px, 2, 2), 1);
  rmd160_init(&md);
  for (int j = 0; j < N; j++)
    for (int i = 0; i < N; i++) {
      // For example, column 5 of row 0 takes px[1] = 0xABCD, and column 0 of row 5 takes px[2] =
      // 0x00FF.
      uint16_t v = px[(j < 2 ? j : 1) * 2 + (i < 2 ? i : 1)];
      // The bytes are split by hand, low one first, so the digest doesn't depend on the byte order
      // of the machine.
      uint8_t b[2] = {(uint8_t)(v & 0xFF), (uint8_t)(v >> 8)};
      rmd160_update(&md, b, 2);
    }
  rmd160_final(&md);
  char hex_png[41];
  for (int k = 0; k < 20; k++) snprintf(hex_png + 2 * k, 3, "%02x", md.digest[k]);
  debug_level = 2;
  Rec q;
  ASSERT_EQ(terrain_load(q.t, p.c_str(), 1), 1);
  debug_level = saved;
  std::string text = test_file_bytes_or_missing(log);
  // The log name can be set only once per process, so if another test got there first this file is
  // never written and there is nothing to check.
  if (text == "<missing>") GTEST_SKIP() << "the log was named earlier in this process";
  // The newline means the digest must stand at the end of a log line.
  EXPECT_NE(text.find(std::string(hex) + "\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(hex_png) + "\n"), std::string::npos);
}

}  // namespace
