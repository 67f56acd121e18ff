// Height brushes against hand-computed heights on a 9 x 9 field (spacing 1),
// at the centre and at every edge and corner, and beyond the field.
#include <math.h>
#include "editor_fixture.h"

namespace {

// Weight of the fall-off for R = 2.5, Ri = 1.25 by squared distance in cells:
// 1 inside Ri, then 1 - 3u^2 + 2u^3 with u = (d - 1.25) / 1.25.
float hand_weight(int d2) {
  switch (d2) {
    case 0: case 1: return 1.0f;
    case 2: return 0.952760f;
    case 4: return 0.352000f;
    case 5: return 0.114921f;
    default: return 0.0f;  // d >= 2.5
  }
}

class Brush : public EditorField {};

TEST_F(Brush, RaiseAndLowerAtCentreEdgesAndCorners) {
  struct Place {
    int i, j;
  } places[] = {{4, 4}, {0, 4}, {8, 4}, {4, 0}, {4, 8}, {0, 0}, {8, 0}, {0, 8}, {8, 8}};
  struct Tool {
    int mode;
    float sign;
  } tools[] = {{ED_RAISE, 1.0f}, {ED_LOWER, -1.0f}};
  for (const Tool &tool : tools) {
    for (const Place &p : places) {
      make([](int, int) { return 3.0f; });
      radius_feet(2.5f);
      ed.mode = tool.mode;
      editor_stroke((float)p.i, (float)p.j);
      for (int j = 0; j <= 8; j++)
        for (int i = 0; i <= 8; i++) {
          int d2 = (i - p.i) * (i - p.i) + (j - p.j) * (j - p.j);
          ASSERT_NEAR(h(i, j), 3.0f + tool.sign * 2.0f * hand_weight(d2), 2e-6)
              << "mode " << tool.mode << " at " << p.i << "," << p.j << " vertex " << i << "," << j;
        }
      EXPECT_EQ(ed.commit_pending, 1);
      EXPECT_STREQ(ed.status_text, "Update needed!");
      editor_free();
    }
  }
}

TEST_F(Brush, StrokesDoNotAccumulateAndSubModesFilter) {
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  int gen = field->height_generation;
  editor_stroke(4, 4);
  editor_stroke(4, 4);
  EXPECT_FLOAT_EQ(h(4, 4), 2.0f) << "holding still raises once";
  EXPECT_EQ(field->height_generation, gen + 2);
  // Lower with "Raise Only": nothing may go below the baseline (0); the raised
  // points are further from it than the lower target's filtered value.
  ed.mode = ED_LOWER;
  ed_submode.current = ED_SUB_RAISE_ONLY;
  editor_stroke(4, 4);
  for (int j = 0; j <= 8; j++)
    for (int i = 0; i <= 8; i++) ASSERT_GE(h(i, j), 0.0f);
  // A point an uncommitted stroke lowered is set back to the baseline.
  editor_free();
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  ed.mode = ED_LOWER;
  editor_stroke(4, 4);
  ASSERT_FLOAT_EQ(h(4, 4), -2.0f);
  ed_submode.current = ED_SUB_RAISE_ONLY;
  ed.mode = ED_RAISE;
  ed_strength.value = 2;  // a target further from the baseline than -2
  editor_stroke(4, 4);
  EXPECT_FLOAT_EQ(h(4, 4), 4.0f);
  ed.mode = ED_LOWER;
  ed_strength.value = 3;
  editor_stroke(4, 4);
  EXPECT_FLOAT_EQ(h(4, 4), 0.0f) << "raise only: the lower stroke stops at the baseline";
}

TEST_F(Brush, FocusOneIsAHardDiscFocusZeroTheFullFalloff) {
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  ed_focus.value = 1;
  editor_stroke(4, 4);
  EXPECT_FLOAT_EQ(h(6, 5), 2.0f) << "d = 2.236 < R";
  EXPECT_FLOAT_EQ(h(6, 6), 0.0f) << "d = 2.83 >= R";
  editor_free();
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  ed_focus.value = 0;
  editor_stroke(4, 4);
  EXPECT_FLOAT_EQ(h(4, 4), 2.0f);
  float u = 1.0f / 2.5f;
  EXPECT_NEAR(h(5, 4), 2.0f * (1 - 3 * u * u + 2 * u * u * u), 1e-6);
}

TEST_F(Brush, SmoothingAFlatFieldChangesNothing) {
  for (float strength : {-5.0f, 0.0f, 1.0f, 3.0f, 5.0f}) {
    make([](int, int) { return 7.3f; });
    ed.mode = ED_SMOOTH;
    ed_strength.value = strength;
    radius_feet(20.0f);
    ed_focus.value = 0;
    editor_stroke(4, 4);
    for (int k = 0; k < 81; k++) ASSERT_EQ(field->heights[k], 7.3f) << strength;
    editor_free();
  }
}

TEST_F(Brush, SmoothAveragesADiscWiderAlongRows) {
  // Spike of 9 at the centre; Strength 1 gives r = 2: the window rows dy = -1..1,
  // 5 samples in the middle row and 3 in the others (11 in all).
  make([](int i, int j) { return i == 4 && j == 4 ? 9.0f : 0.0f; });
  ed.mode = ED_SMOOTH;
  radius_feet(2.5f);
  editor_stroke(4, 4);
  const float m = 9.0f / 11.0f;
  EXPECT_NEAR(h(4, 4), m, 1e-6);
  EXPECT_NEAR(h(5, 4), m, 1e-6);
  EXPECT_NEAR(h(6, 4), m * 0.352f, 1e-6) << "two columns away is inside the middle row";
  EXPECT_FLOAT_EQ(h(4, 6), 0.0f) << "two rows away is outside the window";
  EXPECT_NEAR(h(5, 5), m * 0.952760f, 1e-6);
  EXPECT_FLOAT_EQ(h(6, 5), 0.0f);
  // At the corner the border repeats: row 0 counted twice with columns 0, 0, 0, 1, 2.
  editor_free();
  make([](int i, int j) { return i == 0 && j == 0 ? 9.0f : 0.0f; });
  ed.mode = ED_SMOOTH;
  radius_feet(2.5f);
  editor_stroke(0, 0);
  EXPECT_NEAR(h(0, 0), 9.0f * 5.0f / 11.0f, 1e-5);
  // Strength <= 0: three samples along the row only.
  editor_free();
  make([](int i, int j) { return i == 4 && j == 4 ? 3.0f : 0.0f; });
  ed.mode = ED_SMOOTH;
  ed_strength.value = 0;
  radius_feet(2.5f);
  editor_stroke(4, 4);
  EXPECT_NEAR(h(4, 4), 1.0f, 1e-6);
  EXPECT_NEAR(h(3, 4), 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(h(4, 3), 0.0f);
}

TEST_F(Brush, SmoothIncrementalSumEqualsTheDiscMean) {
  make([](int i, int j) { return (float)((i * 7 + j * 13) % 5) + 0.25f * (float)i; }, 4);
  ed.mode = ED_SMOOTH;
  ed_strength.value = 2;  // r = 4
  ed_focus.value = 1;
  radius_feet(100.0f);
  std::vector<float> base(field->heights, field->heights + 33 * 33);
  editor_stroke(16, 16);
  int n = 33, r = 4, w[4];
  for (int d = 0; d < r; d++) w[d] = (int)sqrt((double)(r * r - d * d));
  auto b = [&](int i, int j) {
    i = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
    j = j < 0 ? 0 : (j > n - 1 ? n - 1 : j);
    return base[j * n + i];
  };
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      double sum = 0;
      int c = 0;
      for (int dy = 1 - r; dy <= r - 1; dy++)
        for (int dx = -w[abs(dy)]; dx <= w[abs(dy)]; dx++, c++) sum += b(i + dx, j + dy);
      float mean = (float)(sum / c);
      float want = fabsf(mean - b(i, j)) > 0 ? mean : b(i, j);
      ASSERT_NEAR(h(i, j), want, 1e-4) << i << "," << j;
    }
}

TEST_F(Brush, SmudgeDragsTheGroundBehindAndNeedsAFootOfMovement) {
  make([](int i, int) { return (float)i; });  // ramp up along x
  ed.mode = ED_SMUDGE;
  radius_feet(2.5f);
  ed.smudge_anchor[0] = 3.5f;
  ed.smudge_anchor[1] = 4.0f;
  editor_stroke(4.0f, 4.0f);  // 0.5 ft: skipped
  EXPECT_FLOAT_EQ(ed.smudge_anchor[0], 3.5f);
  EXPECT_FLOAT_EQ(h(4, 4), 4.0f);
  EXPECT_EQ(ed.commit_pending, 0);
  ed.smudge_anchor[0] = 2.0f;
  editor_stroke(4.0f, 4.0f);  // anchor behind at -x, pulled to 1 ft
  EXPECT_FLOAT_EQ(ed.smudge_anchor[0], 3.0f);
  // G = 2: samples at t = 0, 0.5, 1, 1.5 behind each point: mean x - 0.75.
  EXPECT_NEAR(h(4, 4), 3.25f, 1e-6);
  EXPECT_NEAR(h(5, 4), 4.25f, 1e-6);
  EXPECT_NEAR(h(6, 4), 6.0f - 0.75f * 0.352f, 1e-6);
  EXPECT_NEAR(h(0, 4), 0.0f, 1e-6) << "the border repeats: nothing behind x = 0";
}

TEST_F(Brush, SnapFlattensTheCoarseCellOntoItsTriangles) {
  // h = i * j; Strength 1 (G = 2) gives cells 2 wide.
  make([](int i, int j) { return (float)(i * j); });
  editor_snap(2.5f, 2.5f);  // cell (2, 2): same parity, diagonal (2,2)-(4,4)
  EXPECT_FLOAT_EQ(h(3, 3), 10.0f);
  EXPECT_FLOAT_EQ(h(3, 2), 6.0f);
  EXPECT_FLOAT_EQ(h(4, 3), 12.0f);
  EXPECT_FLOAT_EQ(h(5, 5), 25.0f) << "outside the cell";
  editor_snap(0.5f, 2.5f);  // cell (0, 2): the other diagonal (2,2)-(0,4)
  EXPECT_FLOAT_EQ(h(1, 3), 2.0f);
  EXPECT_FLOAT_EQ(h(1, 2), 2.0f);
  // G <= spacing: one cell of the full grid, the baseline reproduced.
  editor_free();
  make([](int i, int j) { return (float)(i * j); });
  ed_strength.value = 0;
  std::vector<float> before(field->heights, field->heights + 81);
  editor_snap(5.5f, 6.5f);
  for (int k = 0; k < 81; k++) ASSERT_EQ(field->heights[k], before[k]);
}

TEST_F(Brush, BaselineSamplerAtFullLevelIsTheTerrainSurface) {
  make([](int i, int j) { return (float)((i * 31 + j * 17) % 11) * 0.5f; }, 3);
  for (float z = -2.0f; z < 20.0f; z += 0.37f)
    for (float x = -2.0f; x < 20.0f; x += 0.41f)
      ASSERT_NEAR(editor_base_height_at(field->levels, x, z), terrain_height(field.get(), x, z), 1e-4)
          << x << "," << z;
}

TEST_F(Brush, EdgesAndBeyondNeverReachOutsideTheField) {
  struct Case {
    float x, z, radius_ft, strength, zoom;
  } cases[] = {{-1, -1, 2.5f, 1, 0},  {9.5f, 4, 2.5f, 1, 0},   {-100, -100, 2.5f, 1, 0},
               {1e30f, 4, 2.5f, 1, 0}, {NAN, NAN, 2.5f, 1, 0}, {4, 4, 1e6f, 5, -3},
               {-3, 12, 64.0f, 5, 0},  {4, 4, 1e-6f, -5, 8}};
  for (const Case &c : cases) {
    for (int mode : {ED_RAISE, ED_LOWER, ED_SMOOTH, ED_SMUDGE, ED_SNAP, ED_GRAD_LINEAR_PAINT,
                     ED_GRAD_RADIAL_ADD}) {
      make([](int i, int j) { return (float)(i + j); });
      ed_zoom.value = c.zoom;
      ed_strength.value = c.strength;
      ed.mode = mode;
      ed_radius.value = c.radius_ft / (field->world_size / (128.0f * (float)pow(2.0, c.zoom)));
      ed.smudge_anchor[0] = c.x - 5;
      ed.smudge_anchor[1] = c.z;
      if (mode == ED_SNAP)
        editor_snap(c.x, c.z);
      else
        editor_stroke(c.x, c.z);
      for (int k = 0; k < 81; k++) ASSERT_TRUE(std::isfinite(field->heights[k])) << mode;
      editor_free();
    }
  }
  // Beyond the edge by less than R: the edge vertices are reached, with the weight of their distance.
  make([](int, int) { return 0.0f; });
  radius_feet(2.5f);
  editor_stroke(-1.0f, 4.0f);
  EXPECT_NEAR(h(0, 4), 2.0f, 1e-6);
  EXPECT_NEAR(h(1, 4), 2.0f * 0.352f, 1e-6);
  EXPECT_FLOAT_EQ(h(2, 4), 0.0f);
}

TEST_F(Brush, EditLockWritesNothingButStillMarksTheStroke) {
  make([](int, int) { return 1.0f; });
  field->edit_lock = 1;
  radius_feet(2.5f);
  int gen = field->height_generation;
  editor_stroke(4, 4);
  editor_snap(4, 4);
  for (int k = 0; k < 81; k++) ASSERT_EQ(field->heights[k], 1.0f);
  EXPECT_EQ(field->height_generation, gen + 2);
  EXPECT_EQ(ed.commit_pending, 1);
}

}  // namespace
