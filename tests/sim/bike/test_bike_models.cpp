// The model table: torque curves rebuilt from their rules, gearing, names,
// lookups and the setup-menu conversions.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>

#include "core/util/console.h"
#include "sim/bike/bike.h"

namespace {

// Pointer subtraction gives the index, which works because a found model points into bike_models.
// A miss becomes -1, so it can't be mistaken for row 0.
int row_index(const char *name) {
  const BikeModel *m = bike_model_find(name);
  return m ? (int)(m - bike_models) : -1;
}

// Closed-throttle curve by class, from the rules of the model sheet.
float closed_rule(const std::string &cls, int k) {
  // Covers entries 0 to 21 of the 125 curve. Past that the curve falls by 1 every two entries,
  // starting at -10 for entry 22.
  static const float head125[22] = {2, 2, 1, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2, -2.25f,
                                    -2.5f, -2.75f, -3, -3.33f, -3.67f, -4, -5, -6, -7, -8, -9};
  // Entries 0 to 2 are 2, 2, 1 in every class, so they return before the class is looked at.
  if (k < 3) return head125[k];
  // The division is done on integers before the cast, so the curve drops in steps two entries
  // wide: entry 3 gives 0, entries 4 and 5 give -1, and entry 49 gives -(47 / 2) = -23.
  if (cls == "250f") return -(float)((k - 2) / 2);
  // The k < 22 test also keeps the index inside head125.
  float v125 = k < 22 ? head125[k] : -(float)((k - 2) / 2);
  if (cls == "125") return v125;
  // Only the 50 class gets here, at half the 125 value: entry 15 is -3.67 / 2 = -1.835 and entry
  // 49 is -23 / 2 = -11.5.
  return k == 3 ? 0.0f : v125 / 2;
}

}  // namespace

// Pins the row order, because other tests address rows by number, such as 8 to 11 for the 125s
// that the 50s are compared with. Inserting or moving a row means updating those numbers too.
TEST(BikeModels, TableOrderAndClasses) {
  static const char *names[BIKE_MODEL_COUNT] = {
    "crf250(2009)", "kx250f(2009)", "rmz250(2009)", "yz250f(2009)", "crf250(2008)",
    "kx250f(2008)", "rmz250(2008)", "yz250f(2008)", "cr125", "kx125", "rm125", "yz125",
    "125sx", "crf250(2007)", "kx250f(2007)", "rmz250(2007)", "yz250f(2007)",
    "yz250f_se(2006)", "rs50cr", "rs50kx", "rs50rm", "rs50yz"};
  for (int i = 0; i < BIKE_MODEL_COUNT; i++) {
    EXPECT_STREQ(bike_models[i].name, names[i]);
    // The 250f rows aren't contiguous: rows 0 to 7 and 13 to 17 lie on either side of the 125s at
    // 8 to 12, and the 50s fill the end from 18.
    const char *want = i >= 18 ? "50" : (i >= 8 && i <= 12) ? "125" : "250f";
    EXPECT_STREQ(bike_models[i].model_class, want) << names[i];
  }
}

TEST(BikeModels, ClosedThrottleTablesFollowTheClassRules) {
  for (const BikeModel &m : bike_models)
    for (int k = 0; k < BIKE_TORQUE_ENTRIES; k++)
      EXPECT_FLOAT_EQ(m.torque_closed[k], closed_rule(m.model_class, k)) << m.name << " " << k;
}

// Each row's open curve has a flat start, a listed part that differs by model, and a tail given by
// a rule. The test finds where the listed part ends from the data itself, then checks what follows
// it.
TEST(BikeModels, OpenThrottleTailsFollowTheRules) {
  for (const BikeModel &m : bike_models) {
    bool fifty = strcmp(m.model_class, "50") == 0;
    // The year is recognised from the name, since the row's class is plain "250f" for the 2007,
    // 2008 and 2009 models alike.
    bool y2009 = strstr(m.name, "(2009)") != nullptr;
    for (int k = 0; k < 5; k++) EXPECT_EQ(m.torque_open[k], fifty ? 1.0f : 5.0f) << m.name;
    // the listed part ends at the last positive entry
    int last = 5;
    while (last + 1 < BIKE_TORQUE_ENTRIES && m.torque_open[last + 1] > 0) last++;
    // For crf250(2008), entry 26 is 13.9 and entry 27 is 0, so last is 26 and the rule is checked
    // from 27 on. The listed part has to reach entry 24 at least: for a smaller k the rule gives a
    // positive tail, which can't match an entry that ended the scan.
    for (int k = last + 1; k < BIKE_TORQUE_ENTRIES; k++) {
      // Integer division again gives steps of two entries: 27 gives 0, 28 and 29 give -1, 30 gives
      // -2.
      float tail = -(float)((k - 26) / 2);
      if (fifty) tail /= 2;
      // The 2009 rows have a listed value at entry 27, so their zero comes one entry later, at 28.
      // Entry 29 is back on the common rule with -1.
      if (y2009 && k == 28) tail = 0;
      EXPECT_FLOAT_EQ(m.torque_open[k], tail) << m.name << " entry " << k;
    }
  }
}

// Literal values that don't pass through closed_rule or the tail formula, so a mistake made both
// in a rule and in the table would still show here. They sit mostly at the joins between the
// listed part and the tail.
TEST(BikeModels, ChosenTorqueEntries) {
  // `closed` picks the table: 1 reads torque_closed, 0 reads torque_open.
  struct Case { const char *name; int closed; int k; float v; } cases[] = {
    {"crf250(2009)", 0, 27, 13.97f}, {"crf250(2009)", 0, 28, 0}, {"crf250(2009)", 0, 29, -1},
    {"crf250(2008)", 0, 26, 13.9f},  {"crf250(2008)", 0, 27, 0}, {"crf250(2008)", 0, 28, -1},
    {"rm125", 0, 27, 4.2795f},       {"rm125", 0, 28, -1},       {"cr125", 0, 25, 2.10085f},
    {"rs50yz", 0, 26, 0.808017f},    {"rs50yz", 0, 28, -0.5f},   {"rs50rm", 0, 10, 1.10084f},
    {"yz250f_se(2006)", 0, 26, 12.7f}, {"kx250f(2009)", 0, 11, 13.72f},
    {"cr125", 1, 22, -10},           {"cr125", 1, 14, -3.33f},   {"rs50cr", 1, 49, -11.5f},
    {"rs50cr", 1, 15, -1.835f},      {"crf250(2007)", 1, 49, -23}, {"crf250(2007)", 1, 4, -1},
  };
  for (const Case &c : cases) {
    const BikeModel *m = bike_model_find(c.name);
    // An ASSERT rather than an EXPECT, because the next line dereferences m.
    ASSERT_NE(m, nullptr) << c.name;
    float got = c.closed ? m->torque_closed[c.k] : m->torque_open[c.k];
    EXPECT_FLOAT_EQ(got, c.v) << c.name << " entry " << c.k;
  }
}

TEST(BikeModels, GearingByRow) {
  // A sixth ratio of -1 means the row has five gears; a real sixth gear is positive, as in rows 9
  // to 12. Rows 20 and 21 differ only in top rpm, which the 50s take from their own 125.
  struct Case { int row; float primary, front, rear; float g[6]; float top; } cases[] = {
    {0, 3.16667f, 13, 51, {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1}, 13250},
    {1, 3.35f, 13, 48, {2.14286f, 1.78571f, 1.44444f, 1.2f, 1.05263f, -1}, 13250},
    {2, 3.21053f, 13, 48, {2.15385f, 1.76471f, 1.47059f, 1.2381f, 1.09091f, -1}, 13250},
    {3, 3.35294f, 13, 48, {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1}, 13250},
    {6, 3.21053f, 13, 48, {2.15385f, 1.76471f, 1.47059f, 1.2381f, 1.09091f, -1}, 13250},
    {8, 3.15f, 13, 52, {2.35714f, 1.86667f, 1.57895f, 1.29412f, 1.13333f, -1}, 12750},
    {9, 3.2f, 13, 51, {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1}, 12750},
    {10, 3.36842f, 12, 50, {2.07143f, 1.6875f, 1.44444f, 1.2f, 1.05263f, 0.95f}, 13750},
    {11, 3.36842f, 13, 48, {2.38462f, 1.93333f, 1.58824f, 1.35294f, 1.2f, 1.09524f}, 12750},
    {12, 3.04348f, 13, 50, {2.46154f, 2, 1.64706f, 1.4f, 1.21053f, 1.09091f}, 12750},
    {17, 3.35294f, 13, 48, {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1}, 13250},
    {20, 3.71429f, 12, 55, {3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f}, 13750},
    {21, 3.71429f, 12, 55, {3.09091f, 2, 1.5f, 1.2f, 1.04545f, 0.956522f}, 12750},
  };
  for (const Case &c : cases) {
    const BikeModel &m = bike_models[c.row];
    // EXPECT_EQ on floats asks for the identical value, so the table and this list must hold
    // decimals that round to the same float. Changing the precision of a number in one place
    // breaks the match.
    EXPECT_EQ(m.primary_ratio, c.primary) << m.name;
    EXPECT_EQ(bike_model_front_sprocket(&m), c.front) << m.name;
    EXPECT_EQ(bike_model_rear_sprocket(&m), c.rear) << m.name;
    for (int g = 0; g < 6; g++) EXPECT_EQ(m.gear_ratio[g], c.g[g]) << m.name << " gear " << g;
    EXPECT_EQ(m.top_rpm, c.top) << m.name;
  }
}

TEST(BikeModels, ClassValues) {
  for (const BikeModel &m : bike_models) {
    std::string c = m.model_class;
    // Frame mass is the one value here that differs between all three classes. The others split in
    // two, and where the split falls varies from line to line.
    float frame = c == "250f" ? 4.24f : c == "125" ? 3.65375f : 3.34125f;
    EXPECT_EQ(m.frame_mass, frame) << m.name;
    // The 50s share the fork and swingarm masses of the 125s, so only the 250f is singled out.
    EXPECT_EQ(m.fork_mass, c == "250f" ? 0.703125f : 0.739688f) << m.name;
    EXPECT_EQ(m.swingarm_side_mass, c == "250f" ? 0.504375f : 0.541875f) << m.name;
    // For engine inertia and the clutch the 50s stand alone, and the 250f and 125 agree.
    EXPECT_EQ(m.engine_inertia, c == "50" ? 0.00119358f : 0.00488281f) << m.name;
    EXPECT_EQ(m.clutch_spring, c == "50" ? 1200.0f : 7500.0f) << m.name;
    EXPECT_EQ(m.clutch_damping, c == "50" ? 1.0f : 0.75f) << m.name;
    // The shift points group the 50s with the 125s again.
    EXPECT_EQ(m.downshift_rpm, c == "250f" ? 8000.0f : 9400.0f) << m.name;
    EXPECT_EQ(m.upshift_rpm, c == "250f" ? 12500.0f : 12000.0f) << m.name;
    // Compares addresses, not coordinates: each row must refer to the one shared rest pose, so a
    // separate copy with equal numbers would fail.
    EXPECT_EQ(m.skeleton_rest, bike_skeleton_rest);
  }
}

TEST(BikeModels, AssetNamesUseTheRowsMeshPrefix) {
  // The mesh prefix isn't always the row's name. The year is dropped, the 50s use the meshes and
  // texture of their 125, and yz250f_se(2006) has the yz250f meshes with a texture of its own.
  struct Case { const char *name, *prefix, *texture; } cases[] = {
    {"crf250(2009)", "crf250", "@crf250.png"}, {"yz250f_se(2006)", "yz250f", "@yz250f_se.png"},
    {"rs50cr", "cr125", "@cr125.png"},          {"125sx", "125sx", "@125sx.png"},
    {"rs50rm", "rm125", "@rm125.png"},          {"kx250f(2007)", "kx250f", "@kx250f.png"},
  };
  for (const Case &c : cases) {
    const BikeModel *m = bike_model_find(c.name);
    ASSERT_NE(m, nullptr);
    std::string p = std::string("@") + c.prefix;
    // The right side is a std::string, so EXPECT_EQ compares text here. The checks below have two
    // C strings and need EXPECT_STREQ, as EXPECT_EQ would compare their addresses.
    EXPECT_EQ(m->asset[BIKE_ASSET_FRAME_MESH], p + "_frame.kq");
    EXPECT_EQ(m->asset[BIKE_ASSET_FORK_UPPER_MESH], p + "_fork_upper.kq");
    EXPECT_EQ(m->asset[BIKE_ASSET_FORK_LOWER_MESH], p + "_fork_lower.kq");
    EXPECT_EQ(m->asset[BIKE_ASSET_SWINGARM_MESH], p + "_swingarm.kq");
    EXPECT_EQ(m->asset[BIKE_ASSET_SIDE_PLATES_MESH], p + "_side_plates.kq");
    EXPECT_EQ(m->asset[BIKE_ASSET_FRONT_PLATE_MESH], p + "_front_plate.kq");
    EXPECT_STREQ(m->asset[BIKE_ASSET_BIKE_TEXTURE], c.texture);
    EXPECT_STREQ(m->asset[BIKE_ASSET_FRAME_SHAPE], "@generic_frame.shp");
    EXPECT_STREQ(m->asset[BIKE_ASSET_RIDER_SHAPE], "@generic_rider.shp");
    EXPECT_STREQ(m->asset[BIKE_ASSET_FRONT_WHEEL_SHAPE], "@front_wheel.shp");
    EXPECT_STREQ(m->asset[BIKE_ASSET_RIDER_PLATE_MESH], "@rider_plate.kq");
    EXPECT_STREQ(m->asset[BIKE_ASSET_WHEEL_TEXTURE], "@wheels.png");
  }
}

TEST(BikeModels, ExactLookup) {
  EXPECT_EQ(row_index("rs50yz"), 21);
  EXPECT_EQ(row_index("crf250(2009)"), 0);
  EXPECT_EQ(row_index("CR125"), -1);     // byte comparison
  // A name without its year is no match for the exact lookup; bike_model_rename handles such
  // names.
  EXPECT_EQ(row_index("crf250"), -1);
  EXPECT_EQ(row_index(""), -1);
  EXPECT_EQ(bike_model_find(nullptr), nullptr);
}

TEST(BikeModels, FallbackLookupPrintsOneLine) {
  // A name with "125" anywhere in it falls back to cr125. The others, the empty name included, get
  // kx250f(2009).
  struct Case { const char *want, *got; } cases[] = {
    {"xyz", "kx250f(2009)"}, {"my125", "cr125"}, {"", "kx250f(2009)"},
    {"a-very-long-name-with-125-inside", "cr125"},
  };
  for (const Case &c : cases) {
    // con_head is the slot the next console line goes into, so its value from before the call
    // locates the new line afterwards.
    int head = con_head;
    const BikeModel *m = bike_model_find_fallback(c.want);
    EXPECT_STREQ(m->name, c.got) << c.want;
    // The modulo covers a head that wraps at the end of the ring. Exactly one step is allowed, and
    // a failure stops here before an unrelated line is compared.
    ASSERT_EQ(con_head, (head + 1) % CON_LINES) << c.want;
    char line[200];
    // Both names are cut to 20 characters in the message. The long case prints as
    // "a-very-long-name-wit", without its "125", yet still gets cr125, so the search must see the
    // full name and only the printing is cut.
    snprintf(line, sizeof line, "bike info for '%.20s' not found using '%.20s' instead", c.want,
             c.got);
    EXPECT_STREQ(con_ring[head], line);
  }
  // An exact match through the fallback lookup must leave the console untouched.
  int head = con_head;
  EXPECT_STREQ(bike_model_find_fallback("rm125")->name, "rm125");
  EXPECT_EQ(con_head, head);
}

TEST(BikeModels, OldNamesMapToThe2008Rows) {
  EXPECT_STREQ(bike_model_rename("crf250"), "crf250(2008)");
  EXPECT_STREQ(bike_model_rename("kx250f"), "kx250f(2008)");
  EXPECT_STREQ(bike_model_rename("rmz250"), "rmz250(2008)");
  EXPECT_STREQ(bike_model_rename("yz250f"), "yz250f(2008)");
  const char *other = "yz250f(2009)";
  // Compares pointers: a name that needs no mapping comes back as the very pointer passed in, not
  // as a copy.
  EXPECT_EQ(bike_model_rename(other), other);
  // The match is on the whole string, so a trailing space is enough to leave the name unmapped.
  EXPECT_STREQ(bike_model_rename("crf250 "), "crf250 ");
  // The mapped name must exist in the table, though "crf250" itself does not, as ExactLookup
  // shows.
  EXPECT_NE(bike_model_find(bike_model_rename("crf250")), nullptr);
}

TEST(BikeModels, SetupMenuConversionsClamp) {
  // Any row would do, because SharedValuesOfEveryRow holds the spring, preload and oil level
  // ranges equal in all of them.
  const BikeModel *m = &bike_models[5];
  // x is a menu setting from 0 to 1 that runs between the two ends of a range in the row, and
  // values outside are clamped. Lengths go from feet to millimetres: the fork preload end of
  // 0.0833333 ft times 304.8 is 25.4 mm. The oil level runs downward, from 0.416667 ft (127 mm) at
  // 0 to 0.25 ft (76.2 mm) at 1.
  struct Case { float (*fn)(const BikeModel *, float); float x, want, tol; } cases[] = {
    {bike_model_fork_spring_kgmm, 0, 0.38f, 0.001f},  {bike_model_fork_spring_kgmm, 1, 0.52f, 0.001f},
    {bike_model_fork_spring_kgmm, 1.5f, 0.52f, 0.001f}, {bike_model_fork_spring_kgmm, -3, 0.38f, 0.001f},
    {bike_model_shock_spring_kgmm, 0, 3.3f, 0.001f},  {bike_model_shock_spring_kgmm, 1, 6.0f, 0.001f},
    {bike_model_shock_spring_kgmm, 2, 6.0f, 0.001f},  {bike_model_fork_preload_mm, 0, 0, 1e-6f},
    {bike_model_fork_preload_mm, 1, 25.4f, 0.001f},   {bike_model_fork_oil_level_mm, 0, 127.0f, 0.001f},
    {bike_model_fork_oil_level_mm, 1, 76.2f, 0.001f}, {bike_model_shock_preload_mm, 1, 8.382f, 0.001f},
    {bike_model_shock_preload_mm, 0.5f, 4.191f, 0.001f},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.fn(m, c.x), c.want, c.tol) << c.x;
  // NaN has to land on the low end. Every comparison with NaN is false, so a clamp that only
  // replaces values found below 0 or above 1 would let it through.
  EXPECT_NEAR(bike_model_fork_spring_kgmm(m, NAN), 0.38f, 0.001f);
}

namespace {

void expect3(const float *got, float x, float y, float z, const char *row, const char *what) {
  EXPECT_EQ(got[0], x) << row << " " << what;
  EXPECT_EQ(got[1], y) << row << " " << what;
  EXPECT_EQ(got[2], z) << row << " " << what;
}

// Left and right points of a pair mirror each other in x.
void expect_pair(const float p[2][3], float x, float y, float z, const char *row, const char *what) {
  // Callers give the coordinates of p[1], the point with positive x; p[0] is expected at the
  // negated x.
  expect3(p[0], -x, y, z, row, what);
  expect3(p[1], x, y, z, row, what);
}

}  // namespace

// The values the model sheet gives for every row, checked row by row.
TEST(BikeModels, SharedValuesOfEveryRow) {
  for (const BikeModel &m : bike_models) {
    const char *n = m.name;
    expect3(m.front_axle, 0, 1.09f, 1.11f, n, "front axle");
    EXPECT_EQ(m.front_rim_radius, 0.833333f) << n;
    EXPECT_EQ(m.front_tube_radius, 0.333333f) << n;
    EXPECT_EQ(m.front_rim_mass, 0.40625f) << n;
    EXPECT_EQ(m.front_hub_radius, 0.5f) << n;
    EXPECT_EQ(m.front_hub_mass, 0.15625f) << n;
    expect3(m.rear_axle, 0, 1.04f, 6, n, "rear axle");
    EXPECT_EQ(m.rear_rim_radius, 0.75f) << n;
    EXPECT_EQ(m.rear_tube_radius, 0.333333f) << n;
    EXPECT_EQ(m.rear_rim_mass, 0.46875f) << n;
    EXPECT_EQ(m.rear_hub_radius, 0.5f) << n;
    EXPECT_EQ(m.rear_hub_mass, 0.3125f) << n;
    expect3(m.frame_pos, 0, 1.98f, 3.6f, n, "frame");
    expect3(m.frame_box, 0.833333f, 1.66667f, 1.66667f, n, "frame box");
    expect3(m.fork_upper_pos, 0, 2.9f, 2.16f, n, "fork upper");
    expect3(m.swingarm_pos, 0, 1.34f, 4.99f, n, "swingarm");
    expect3(m.swingarm_pivot, 0, 1.58f, 4.17f, n, "swingarm pivot");
    expect3(m.fork_lower_pos, 0, 1.77f, 1.59f, n, "fork lower");
    EXPECT_EQ(m.fork_width, 0.833333f) << n;
    EXPECT_EQ(m.fork_length_factor, 3.0f) << n;
    EXPECT_EQ(m.fork_spring[0], 510.696f) << n;
    EXPECT_EQ(m.fork_spring[1], 698.848f) << n;
    EXPECT_EQ(m.fork_preload[0], 0.0f) << n;
    EXPECT_EQ(m.fork_preload[1], 0.0833333f) << n;
    EXPECT_EQ(m.fork_oil_level[0], 0.416667f) << n;
    EXPECT_EQ(m.fork_oil_level[1], 0.25f) << n;
    EXPECT_EQ(m.fork_compression_base, 60.0f) << n;
    EXPECT_EQ(m.fork_rebound_base, 30.0f) << n;
    EXPECT_EQ(m.fork_travel, 1.0f) << n;
    EXPECT_EQ(m.shock_spring[0], 2217.5f) << n;
    EXPECT_EQ(m.shock_spring[1], 4031.81f) << n;
    EXPECT_EQ(m.shock_preload[0], 0.0f) << n;
    EXPECT_EQ(m.shock_preload[1], 0.0275f) << n;
    EXPECT_EQ(m.shock_compression_base, 800.0f) << n;
    EXPECT_EQ(m.shock_rebound_base, 600.0f) << n;
    EXPECT_EQ(m.swingarm_travel, 0.55f) << n;
    // 8.0 / 13.0 is a double with no exact float equal, so this pair needs a tolerance where the
    // neighbouring fields are compared exactly.
    EXPECT_NEAR(m.shock_leverage[0], 8.0 / 13.0, 1e-6) << n;
    EXPECT_NEAR(m.shock_leverage[1], 8.0 / 13.0, 1e-6) << n;
    expect3(m.rider_lean_axis, 0, 0.0833333f, 0.0833333f, n, "lean axis");
    expect3(m.rider_pos, 0, 4.5f, 4.12f, n, "rider");
    EXPECT_EQ(m.rider_lean_min, -0.666667f) << n;
    EXPECT_EQ(m.rider_lean_max, 0.5f) << n;
    EXPECT_EQ(m.rider_mass, 4.6875f) << n;
    expect3(m.neck, 0, 0.808383f, -0.943369f, n, "neck");
    expect_pair(m.shoulder, 0.556f, 0.580375f, -0.654514f, n, "shoulder");
    expect_pair(m.hip, 0.269f, -0.570887f, 0.670607f, n, "hip");
    expect_pair(m.grip, 1.097f, 1.145f, 0.753f, n, "grip");
    expect_pair(m.peg, 0.6f, -0.557f, 0.584f, n, "peg");
    EXPECT_EQ(m.upper_arm_length, 0.9f) << n;
    EXPECT_EQ(m.forearm_length, 1.15f) << n;
    EXPECT_EQ(m.thigh_length, 1.328f) << n;
    EXPECT_EQ(m.shin_length, 1.701f) << n;
  }
  // elbows one upper arm outside the shoulders, knees one thigh below the hips
  for (int side = 0; side < 2; side++) {
    // The rest pose is indexed in left and right pairs: 0 and 1 elbows, 2 and 3 shoulders, 4 and 5
    // knees, 6 and 7 hips, then the pelvis alone at 8. Side 0 is the negative x side. The 0.9 and
    // 1.328 are the upper arm and thigh lengths checked above, so changing those lengths means
    // moving the pose as well.
    float sign = side ? 1.0f : -1.0f;
    EXPECT_NEAR(bike_skeleton_rest[side][0], bike_skeleton_rest[2 + side][0] + sign * 0.9f, 1e-6);
    EXPECT_NEAR(bike_skeleton_rest[4 + side][1], bike_skeleton_rest[6 + side][1] - 1.328f, 1e-6);
  }
  expect3(bike_skeleton_rest[8], 0, -0.88f, 0.01f, "skeleton", "pelvis");
}

namespace {

// Two rows hold the same numbers everywhere (the names and textures aside).
void expect_same_numbers(const BikeModel &a, const BikeModel &b, bool same_top) {
  // Failure messages name only b, so callers pass the row being checked second and the reference
  // row first.
  const char *n = b.name;
  EXPECT_STREQ(a.model_class, b.model_class) << n;
  EXPECT_EQ(a.primary_ratio, b.primary_ratio) << n;
  EXPECT_EQ(a.front_sprocket, b.front_sprocket) << n;
  EXPECT_EQ(a.rear_sprocket, b.rear_sprocket) << n;
  for (int g = 0; g < BIKE_GEARS; g++) EXPECT_EQ(a.gear_ratio[g], b.gear_ratio[g]) << n;
  for (int k = 0; k < BIKE_TORQUE_ENTRIES; k++) {
    EXPECT_EQ(a.torque_open[k], b.torque_open[k]) << n << " entry " << k;
    EXPECT_EQ(a.torque_closed[k], b.torque_closed[k]) << n << " entry " << k;
  }
  // The 50s agree in everything but top rpm, so their comparison turns this check off and
  // RowFamilies compares that value with the matching 125 instead.
  if (same_top) {
    EXPECT_EQ(a.top_rpm, b.top_rpm) << n;
  }
}

}  // namespace

// Rows that the sheet gives as copies of another row.
TEST(BikeModels, RowFamilies) {
  // the 2008 and 2007 rows share the gearing of the 2009 rows
  for (int i = 0; i < 4; i++) {
    // Row i of the 2009 block has its 2008 copy four rows on and its 2007 copy thirteen rows on:
    // row 3 pairs with rows 7 and 16.
    for (int copy : {4 + i, 13 + i}) {
      EXPECT_EQ(bike_models[copy].primary_ratio, bike_models[i].primary_ratio) << copy;
      EXPECT_EQ(bike_models[copy].rear_sprocket, bike_models[i].rear_sprocket) << copy;
      for (int g = 0; g < BIKE_GEARS; g++)
        EXPECT_EQ(bike_models[copy].gear_ratio[g], bike_models[i].gear_ratio[g]) << copy;
    }
  }
  // yz250f_se(2006) is yz250f(2007) with its own texture
  expect_same_numbers(bike_models[16], bike_models[17], true);
  for (int k = 0; k < BIKE_ASSET_COUNT; k++) {
    // The texture is the one asset in which these two rows may differ.
    if (k != BIKE_ASSET_BIKE_TEXTURE) {
      EXPECT_STREQ(bike_models[16].asset[k], bike_models[17].asset[k]) << k;
    }
  }
  // the four 50s: one set of numbers, top rpm and looks of their 125
  for (int i = 19; i <= 21; i++) expect_same_numbers(bike_models[18], bike_models[i], false);
  for (int i = 0; i < 4; i++) {
    // Rows 18 to 21 line up with the 125s in rows 8 to 11. Row 12, the 125sx, has no 50 of its
    // own.
    const BikeModel &fifty = bike_models[18 + i], &big = bike_models[8 + i];
    EXPECT_EQ(fifty.top_rpm, big.top_rpm) << fifty.name;
    for (int k = 0; k < BIKE_ASSET_COUNT; k++)
      EXPECT_STREQ(fifty.asset[k], big.asset[k]) << fifty.name << " asset " << k;
  }
}
