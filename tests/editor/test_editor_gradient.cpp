// Gradients: creation and copies, profile values painted onto the ground,
// placement and profile edits, Set From Terrain.
#include <math.h>
#include "editor_fixture.h"

namespace {

class Gradient : public EditorField {
 protected:
  EditGradient *g() { return editor_selected_gradient(); }
  ProfilePoint pt(int i) { return ((ProfilePoint *)g()->points.data)[i]; }
  uint8_t ty(int i) { return ((uint8_t *)g()->types.data)[i]; }
  void set_profile(std::initializer_list<ProfilePoint> p, std::initializer_list<uint8_t> t) {
    g()->points.count = g()->types.count = 0;
    for (const ProfilePoint &q : p) growvec_append(&g()->points, &q);
    for (uint8_t b : t) growvec_append(&g()->types, &b);
  }
  void place(float x0, float z0, float x1, float z1) {
    g()->x0 = x0, g()->z0 = z0, g()->x1 = x1, g()->z1 = z1;
  }
};

TEST_F(Gradient, NewIsFiftyFeetAlongXFromTheViewCentre) {
  make([](int, int) { return 0.0f; });
  ASSERT_EQ(editor_gradient_new(), 0);
  EXPECT_FLOAT_EQ(g()->x0, 4.0f);
  EXPECT_FLOAT_EQ(g()->z0, 4.0f);
  EXPECT_FLOAT_EQ(g()->x1, 54.0f);
  EXPECT_FLOAT_EQ(g()->z1, 4.0f);
  ASSERT_EQ(g()->points.count, 2);
  EXPECT_FLOAT_EQ(pt(1).dist, 50.0f);
  EXPECT_EQ(ty(0) + ty(1), 0);
  EXPECT_TRUE(editor_gradient_is_flat(g()));
}

TEST_F(Gradient, CopyLiesTenFeetSidewaysAndZeroLengthIsRefused) {
  make([](int, int) { return 0.0f; });
  ed.selected_gradient = -1;
  editor_gradient_copy();
  EXPECT_STREQ(ed.status_text, "No gradient selected");
  editor_gradient_new();
  place(0, 0, 10, 0);
  set_profile({{0, 1}, {4, 3}, {10, 2}}, {1, 0, 0});
  editor_gradient_copy();
  ASSERT_EQ(ed.gradients.count, 2);
  EXPECT_EQ(ed.selected_gradient, 1);
  EXPECT_FLOAT_EQ(g()->x0, 0.0f);
  EXPECT_FLOAT_EQ(g()->z0, -10.0f);
  EXPECT_FLOAT_EQ(g()->x1, 10.0f);
  EXPECT_FLOAT_EQ(g()->z1, -10.0f);
  ASSERT_EQ(g()->points.count, 3);
  EXPECT_FLOAT_EQ(pt(1).height, 3.0f);
  EXPECT_EQ(ty(0), 1);
  // A gradient of no length has no sideways direction: no NaN copy.
  place(3, 3, 3, 3);
  editor_gradient_copy();
  EXPECT_EQ(ed.gradients.count, 2);
}

TEST_F(Gradient, ProfilePaintedAcrossASlope) {
  // Ground rising 0.5 ft per foot along x; a ridge profile along x from x = 0.
  make([](int i, int) { return 0.5f * (float)i; }, 3);
  editor_gradient_new();
  place(0, 8, 16, 8);
  set_profile({{0, 2}, {8, 10}, {16, 2}}, {0, 1, 0});
  // The profile: a line up to 8, then the Hermite curve with the line's slope
  // 1 going in and the last segment's slope -1 coming out (D = 8, m0 = 8, m1 = -8).
  auto profile = [](float t) -> float {
    if (t < 8) return 2 + t;
    if (t >= 16) return 2;
    float u = (t - 8) / 8;
    return 10 + 8 * u - 32 * u * u + 16 * u * u * u;
  };
  for (float t : {0.0f, 3.0f, 8.0f, 12.0f, 15.0f, 16.0f, 20.0f})
    EXPECT_NEAR(editor_profile_eval(t), profile(t), 1e-5) << t;
  EXPECT_FLOAT_EQ(editor_profile_eval(-5.0f), 2.0f);
  ed.mode = ED_GRAD_LINEAR_PAINT;
  ed_strength.value = 0;
  ed_focus.value = 1;
  radius_feet(100);
  editor_stroke(8, 8);
  for (int j = 0; j < 17; j++)
    for (int i = 0; i < 17; i++) ASSERT_NEAR(h(i, j), profile((float)i), 1e-5) << i << "," << j;
  // "Add" puts the profile on top of the baseline; a strength below 0 moves a
  // point by 2^Strength of its full change per stroke, never past it.
  editor_free();
  make([](int i, int) { return 0.5f * (float)i; }, 3);
  editor_gradient_new();
  place(0, 8, 16, 8);
  set_profile({{0, 2}, {8, 10}, {16, 2}}, {0, 1, 0});
  ed.mode = ED_GRAD_LINEAR_ADD;
  ed_strength.value = -1;
  ed_focus.value = 1;
  radius_feet(100);
  editor_stroke(8, 8);
  EXPECT_NEAR(h(4, 3), 2.0f + 0.5f * 6.0f, 1e-5);
  editor_stroke(8, 8);
  EXPECT_NEAR(h(4, 3), 2.0f + 6.0f, 1e-5);
  editor_stroke(8, 8);
  EXPECT_NEAR(h(4, 3), 2.0f + 6.0f, 1e-5);
}

TEST_F(Gradient, LinearAndRadialValuesAroundTheStart) {
  make([](int, int) { return 0.0f; });
  EXPECT_FLOAT_EQ(editor_gradient_linear(1, 1), 0.0f) << "no gradient";
  editor_gradient_new();
  place(4, 4, 12, 4);
  set_profile({{0, 0}, {8, 8}}, {0, 0});
  struct Case {
    float x, z, linear, radial;
  } cases[] = {{8, 4, 4, 4},   {4, 7, 0, 3},  {7, 8, 3, 5},      {0, 7, 0, 3},
               {0, 4, 0, 0},   {20, 4, 8, 8}, {1, 0, 0, 4},      {12, 4, 8, 8}};
  for (const Case &c : cases) {
    EXPECT_NEAR(editor_gradient_linear(c.x, c.z), c.linear, 1e-5) << c.x << "," << c.z;
    EXPECT_NEAR(editor_gradient_radial(c.x, c.z), c.radial, 1e-5) << c.x << "," << c.z;
  }
  // Equal dists in a profile never divide by zero.
  set_profile({{0, 0}, {0, 5}, {8, 8}}, {1, 1, 0});
  for (float t = -1; t < 10; t += 0.5f) ASSERT_TRUE(std::isfinite(editor_profile_eval(t)));
}

TEST_F(Gradient, PlacementDragsAndTheZeroLengthTurn) {
  make([](int, int) { return 0.0f; });
  editor_gradient_new();
  place(0, 0, 10, 0);
  editor_gradient_flatten();
  ed_zoom.value = 8;  // pick radius 0.5
  editor_placement_press(0.2f, 0.1f);
  EXPECT_EQ(ed.drag_state, 1);
  editor_placement_drag(-5, 0);  // flat: the start alone moves
  editor_placement_release();
  EXPECT_FLOAT_EQ(g()->x0, -5.0f);
  EXPECT_FLOAT_EQ(pt(1).dist, 15.0f) << "re-flattened to the new length";
  set_profile({{0, 0}, {15, 3}}, {0, 0});
  editor_placement_press(-5, 0);
  editor_placement_drag(-4, 1);  // not flat: the whole gradient moves
  EXPECT_FLOAT_EQ(g()->x1, 11.0f);
  EXPECT_FLOAT_EQ(g()->z1, 1.0f);
  editor_placement_press(11, 1);
  EXPECT_EQ(ed.drag_state, 2);
  editor_placement_drag(-4, 6);  // turns about the start, keeping 15 ft
  EXPECT_NEAR(g()->x1, -4.0f, 1e-5);
  EXPECT_NEAR(g()->z1, 16.0f, 1e-5);
  editor_placement_drag(-4, 1);  // onto the start: no direction, the end stays
  EXPECT_NEAR(g()->z1, 16.0f, 1e-5);
  EXPECT_TRUE(std::isfinite(g()->x1));
  // Pressing away from the selection selects another gradient by its ends.
  editor_gradient_new();
  place(30, 30, 40, 30);
  ed.selected_gradient = 0;
  editor_placement_press(40, 30.2f);
  EXPECT_EQ(ed.selected_gradient, 1);
  EXPECT_EQ(ed.drag_state, 0);
}

TEST_F(Gradient, ProfileEditInsertsDragsAndDeletes) {
  make([](int, int) { return 0.0f; });
  editor_gradient_new();
  place(0, 0, 20, 0);
  editor_gradient_flatten();
  ed_zoom.value = 8;
  editor_profile_pick(5, -2);  // between the two points: a new one at (5, 2)
  ASSERT_EQ(g()->points.count, 3);
  EXPECT_EQ(ed.selected_point, 1);
  EXPECT_FLOAT_EQ(pt(1).dist, 5.0f);
  EXPECT_FLOAT_EQ(pt(1).height, 2.0f);
  ed_granularity.value = 0.5;
  editor_profile_drag(6.3f, -3.2f);
  EXPECT_FLOAT_EQ(pt(1).dist, 6.5f);
  EXPECT_FLOAT_EQ(pt(1).height, 3.0f);
  editor_profile_drag(25, -1);  // past the last point: deleted
  EXPECT_EQ(g()->points.count, 2);
  EXPECT_EQ(ed.selected_point, -1);
  editor_profile_pick(0, 0);  // the first point: only its height follows
  EXPECT_EQ(ed.selected_point, 0);
  editor_profile_drag(7, -4);
  EXPECT_FLOAT_EQ(pt(0).dist, 0.0f);
  EXPECT_FLOAT_EQ(pt(0).height, 4.0f);
}

TEST_F(Gradient, SetFromTerrainCollapsesStraightGround) {
  make([](int i, int) { return 0.25f * (float)i; }, 3);
  editor_gradient_new();
  place(0, 4, 16, 4);
  editor_gradient_set_from_terrain();
  ASSERT_EQ(g()->points.count, 2) << "a ramp is one Line";
  EXPECT_EQ(ty(0), 0);
  EXPECT_NEAR(pt(1).height, 4.0f, 1e-6);
  editor_free();
  make([](int i, int) { return 0.05f * (float)((i - 8) * (i - 8)); }, 3);
  editor_gradient_new();
  place(0, 4, 16, 4);
  editor_gradient_set_from_terrain();
  EXPECT_GT(g()->points.count, 2);
  EXPECT_LT(g()->points.count, 17);
  for (float x = 0; x <= 16; x += 0.25f) {
    float ground = 0.05f * (x - 8) * (x - 8);
    // the sampled ground is linear between vertices: compare at the vertices
    if (x == floorf(x)) {
      EXPECT_NEAR(editor_profile_eval(x), ground, 0.0625f + 0.02f) << x;
    }
  }
}

}  // namespace
