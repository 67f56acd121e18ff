// The editor frame without a display: the panel layout and its hit rectangles (laid out
// by drawing, used by the hover test), and the shapes the overlays are drawn from.
#include <math.h>
#include <vector>
#include "editor_fixture.h"

namespace {

class Draw : public EditorField {
 protected:
  // A 640 x 640 window: one panel unit is 10 pixels.
  void window(int w = 640, int h = 640) {
    ui_window_width = w;
    ui_window_height = h;
  }
  void hover(int x, int y) {
    ui_cursor_x = x;
    ui_cursor_y = y;
    editor_hover_update();
  }
};

struct RowCase {
  int item;
  int row;  // panel row, counted from the top from 0
};

TEST_F(Draw, PanelRowsAreOneAndAHalfUnitsApartTwentyWide) {
  make([](int, int) { return 0.0f; });
  window();
  const RowCase rows[] = {{ED_ITEM_MODE0, 0},       {ED_ITEM_MODE0 + 7, 7}, {ED_ITEM_MODE0 + 15, 15},
                          {ED_ITEM_SUBMODE, 16},    {ED_ITEM_SAVE, 17},     {ED_ITEM_ZOOM, 18},
                          {ED_ITEM_STRENGTH, 19},   {ED_ITEM_FOCUS, 20},    {ED_ITEM_RADIUS, 21}};
  editor_draw();
  for (const RowCase &c : rows) {
    const UiRect &r = *editor_hit_list[c.item];
    SCOPED_TRACE(c.item);
    EXPECT_EQ(r.x0, 5);
    EXPECT_EQ(r.x1, 205);
    EXPECT_EQ(r.y0, 15 * c.row + 5);
    EXPECT_EQ(r.y1, 15 * c.row + 15);
  }
  // the dummy covers the whole panel: 20 units wide, the window's full height
  const UiRect &d = *editor_hit_list[ED_ITEM_DUMMY];
  EXPECT_EQ(d.x0, 0);
  EXPECT_EQ(d.y0, 0);
  EXPECT_EQ(d.x1, 200);
  EXPECT_EQ(d.y1, 640);
}

struct ModeRows {
  int mode;
  std::vector<RowCase> shown;  // the mode's own rows after the two read-outs (rows 22, 23)
};

TEST_F(Draw, EachModeShowsItsRowsAndClearsTheOthers) {
  make([](int, int) { return 0.0f; });
  window();
  const ModeRows cases[] = {
      {ED_RAISE, {}},
      {ED_GRAD_LINEAR_PAINT, {}},
      {ED_BILLBOARDS, {{ED_ITEM_BB_SPACING, 24}, {ED_ITEM_BB_HEIGHT, 25}}},
      {ED_GRAD_PLACEMENT, {{ED_ITEM_NEW_GRADIENT, 24}, {ED_ITEM_COPY_GRADIENT, 25}}},
      // a 3-unit gap (two rows) after Granularity
      {ED_GRAD_EDIT,
       {{ED_ITEM_SEGMENT_TYPE, 24}, {ED_ITEM_GRANULARITY, 25}, {ED_ITEM_SET_FROM_TERRAIN, 28},
        {ED_ITEM_FLATTEN, 29}}},
      {ED_TILEMAP, {{ED_ITEM_TILE, 24}}},
      {ED_DECALS, {{ED_ITEM_DECAL_SPACING, 24}, {ED_ITEM_ORIENTATION, 25}, {ED_ITEM_HIDE_DIFFERENT, 26}}},
  };
  for (const ModeRows &c : cases) {
    SCOPED_TRACE(c.mode);
    // every mode's rows first laid out, so a stale rectangle would show
    for (int m : {ED_BILLBOARDS, ED_GRAD_PLACEMENT, ED_GRAD_EDIT, ED_TILEMAP, ED_DECALS}) {
      ed.mode = m;
      editor_draw();
    }
    ed.mode = c.mode;
    editor_draw();
    for (int item = ED_ITEM_BB_SPACING; item <= ED_ITEM_HIDE_DIFFERENT; item++) {
      const UiRect &r = *editor_hit_list[item];
      int row = -1;
      for (const RowCase &s : c.shown)
        if (s.item == item) row = s.row;
      SCOPED_TRACE(item);
      if (row < 0) {
        EXPECT_EQ(r.x0, -1);
        EXPECT_EQ(r.y1, -1);
      } else {
        EXPECT_EQ(r.y0, 15 * row + 5);
        EXPECT_EQ(r.y1, 15 * row + 15);
      }
    }
  }
}

TEST_F(Draw, ClicksBetweenRowsLandOnThePanelNotTheMap) {
  make([](int, int) { return 0.0f; });
  window();
  ed_strength.value = 3;
  editor_draw();
  struct Case {
    int x, y, hovered;
  };
  const Case cases[] = {
      {100, 10, ED_ITEM_MODE0},      // on the first button
      {100, 17, ED_ITEM_DUMMY},      // the gap under it
      {100, 600, ED_ITEM_DUMMY},     // below the last row
      {2, 10, ED_ITEM_DUMMY},        // left of the buttons
      {203, 10, ED_ITEM_MODE0},      // the rows reach half a unit past the panel's 20
      {202, 17, -1},                 // ... the gaps do not
      {206, 10, -1},                 // right of the panel: the map
  };
  for (const Case &c : cases) {
    hover(c.x, c.y);
    EXPECT_EQ(ed.hovered_item, c.hovered) << c.x << "," << c.y;
  }
  // a press in a gap is the panel's: not consumed, no stroke, no commit
  hover(100, 17);
  ed.mode = ED_RAISE;
  ASSERT_EQ(editor_key(0x2000, 1), 0);
  EXPECT_EQ(ed.button_state, ED_BUTTON_ITEM + ED_ITEM_DUMMY);
  for (int i = 0; i < 64; i++) editor_update();
  editor_key(0x2000, 0);
  for (int j = 0; j < field->verts_per_side; j++)
    for (int i = 0; i < field->verts_per_side; i++) ASSERT_EQ(h(i, j), 0.0f);
  EXPECT_EQ(ed.undo_count, 1);
}

TEST_F(Draw, ModeRowsOfOtherModesCannotBeHovered) {
  make([](int, int) { return 0.0f; });
  window();
  ed.mode = ED_DECALS;
  editor_draw();
  hover(100, 15 * 24 + 10);
  ASSERT_EQ(ed.hovered_item, ED_ITEM_DECAL_SPACING);
  ed.mode = ED_RAISE;
  editor_draw();
  hover(101, 15 * 24 + 10);
  // the first read-out moves no row there: only the dummy is under the cursor
  EXPECT_EQ(ed.hovered_item, ED_ITEM_DUMMY);
}

TEST_F(Draw, RingHasSixtyFiveClosedPairsAtTheRadii) {
  float v[ED_RING_VERTICES][2];
  editor_ring_vertices(10, -4, 3, 1, v);
  for (int k = 0; k <= 64; k++) {
    float a = (float)(k % 64) * (float)(2.0 * M_PI / 64.0);
    EXPECT_NEAR(v[2 * k][0], 10 + 2.5f * sinf(a), 1e-5f);
    EXPECT_NEAR(v[2 * k][1], -4 + 2.5f * cosf(a), 1e-5f);
    EXPECT_NEAR(hypotf(v[2 * k + 1][0] - 10, v[2 * k + 1][1] + 4), 3.5f, 1e-5f);
  }
  // the strip closes on itself exactly
  EXPECT_EQ(v[128][0], v[0][0]);
  EXPECT_EQ(v[129][1], v[1][1]);
  // a quarter turn is +x
  EXPECT_NEAR(v[32][0], 12.5f, 1e-5f);
  EXPECT_NEAR(v[32][1], -4.0f, 1e-5f);
}

TEST_F(Draw, ArrowShaftJoinsTheRingsAndTheHeadPointsAway) {
  struct Case {
    float a, b, w;
  };
  for (const Case &c : {Case{0.5f, 4, 0.375f}, Case{0.5f, 4, 0.25f}, Case{1, 10, 0.5f}}) {
    float q[3][4][2];
    ASSERT_EQ(editor_arrow_quads(c.a, c.b, c.w, q), 3);
    float zmin = 1e9f, zmax = -1e9f, xmin = 1e9f, xmax = -1e9f;
    for (int k = 0; k < 4; k++) {
      zmin = fminf(zmin, q[0][k][1]), zmax = fmaxf(zmax, q[0][k][1]);
      xmin = fminf(xmin, q[0][k][0]), xmax = fmaxf(xmax, q[0][k][0]);
    }
    EXPECT_FLOAT_EQ(zmax, -c.a);         // from the near ring's edge ...
    EXPECT_FLOAT_EQ(zmin, c.a - c.b);    // ... to the far ring's edge
    EXPECT_FLOAT_EQ(xmax - xmin, c.w);
    for (int side = 1; side <= 2; side++) {
      float tip = 1e9f, tail = -1e9f, reach = 0;
      for (int k = 0; k < 4; k++) {
        tip = fminf(tip, q[side][k][1]);
        tail = fmaxf(tail, q[side][k][1]);
        reach = fmaxf(reach, fabsf(q[side][k][0]));
      }
      // the tip is the point nearest the far ring (towards -z)
      EXPECT_FLOAT_EQ(tip, c.a - c.b);
      EXPECT_FLOAT_EQ(reach, c.b / 4);
      EXPECT_NEAR(tail - tip, c.b / 4 + c.w * sqrtf(2.0f), 1e-5f);
    }
    // one arm each side
    EXPECT_LT(q[1][1][0], 0);
    EXPECT_GT(q[2][1][0], 0);
  }
}

struct ScaleCase {
  int levels;
  float spacing, zoom;
  int height;
  float k, m;
};

TEST_F(Draw, FeetPerPixelAndSymbolScale) {
  const ScaleCase cases[] = {
      {2, 1, 0, 128, 8.0f / 128, 1.0f},            // small field: m stays 1
      {8, 1, 0, 512, 512.0f / 512, 5.12f},        // 512 ft shown: m = 1% of it
      {8, 1, 2, 512, 128.0f / 512, 1.28f},
      {8, 1, 3, 768, 64.0f / 768, 1.0f},          // 0.64 ft: clamped to 1
      {8, 1, -3, 512, 4096.0f / 512, 40.96f},
  };
  for (const ScaleCase &c : cases) {
    make([](int, int) { return 0.0f; }, c.levels);
    window(c.height * 4 / 3, c.height);
    ed_zoom.value = c.zoom;
    SCOPED_TRACE(c.zoom);
    EXPECT_FLOAT_EQ(editor_feet_per_pixel(), c.k);
    EXPECT_NEAR(editor_symbol_scale(), c.m, 1e-5f);
    EXPECT_FLOAT_EQ(editor_pick_radius(), editor_symbol_scale() * 0.5f);
    editor_free();
  }
}

struct CellCase {
  float strength;  // log2
  float cx, cz;
  float x0, z0, d;
};

TEST_F(Draw, SnapCellIsTheGridCellDoubledToTheStrength) {
  make([](int, int) { return 0.0f; }, 3);  // 17 x 17 vertices, spacing 1, 16 ft
  const CellCase cases[] = {
      {-2, 3.7f, 5.2f, 3, 5, 1},     // 2^Strength below the spacing: one grid cell
      {0, 3.7f, 5.2f, 3, 5, 1},
      {1, 3.7f, 5.2f, 2, 4, 2},
      {1.5f, 3.7f, 5.2f, 0, 4, 4},   // 2.83 rounds up to 4
      {3, 9.5f, 15.9f, 8, 8, 8},
      {3, -0.5f, 2, -8, 0, 8},       // left of the field: floor, not truncation
      {5, 3, 3, 0, 0, 8},            // never coarser than the field's levels
  };
  for (const CellCase &c : cases) {
    ed_strength.value = c.strength;
    float x0, z0;
    float d = editor_cursor_cell(c.cx, c.cz, &x0, &z0);
    SCOPED_TRACE(c.strength);
    EXPECT_FLOAT_EQ(d, c.d);
    EXPECT_FLOAT_EQ(x0, c.x0);
    EXPECT_FLOAT_EQ(z0, c.z0);
  }
}

class Graph : public Draw {
 protected:
  EditGradient *g() { return editor_selected_gradient(); }
  void profile(std::initializer_list<ProfilePoint> p, std::initializer_list<uint8_t> t) {
    g()->points.count = g()->types.count = 0;
    for (const ProfilePoint &q : p) growvec_append(&g()->points, &q);
    for (uint8_t b : t) growvec_append(&g()->types, &b);
  }
  std::vector<std::pair<float, float>> strip() {
    std::vector<std::pair<float, float>> v;
    static float buf[4096][2];
    for (int i = 0; i < g()->points.count; i++) {
      int n = editor_profile_graph_vertices(i, 4096, buf);
      for (int k = 0; k < n; k++) v.push_back({buf[k][0], buf[k][1]});
    }
    return v;
  }
};

TEST_F(Graph, NoGradientOrNoPointsNoVertices) {
  make([](int, int) { return 0.0f; });
  float buf[4][2];
  EXPECT_EQ(editor_profile_graph_vertices(0, 4, buf), 0);
  ASSERT_GE(editor_gradient_new(), 0);
  profile({}, {});
  EXPECT_EQ(editor_profile_graph_vertices(0, 4, buf), 0);
}

TEST_F(Graph, LinesGoStraightCurvesEveryQuarterFoot) {
  make([](int, int) { return 0.0f; });
  ASSERT_GE(editor_gradient_new(), 0);
  profile({{0, 0}, {10, 5}, {11, 5}, {20, 0}}, {ED_SEG_LINE, ED_SEG_CURVE, ED_SEG_LINE, ED_SEG_LINE});
  auto v = strip();
  // (0, 0); the Curve from 10 to 11 at 10, 10.25, 10.5, 10.75; then 11 and the end at 20
  ASSERT_EQ(v.size(), 7u);
  EXPECT_FLOAT_EQ(v[0].first, 0);
  EXPECT_FLOAT_EQ(v[1].first, 10);
  EXPECT_FLOAT_EQ(v[1].second, -5);  // height along -z
  for (int s = 0; s < 4; s++) {
    EXPECT_FLOAT_EQ(v[1 + s].first, 10 + 0.25f * s);
    EXPECT_FLOAT_EQ(v[1 + s].second, -editor_profile_hermite(1, 0.25f * s));
  }
  EXPECT_FLOAT_EQ(v[5].first, 11);
  EXPECT_FLOAT_EQ(v[6].first, 20);
  EXPECT_FLOAT_EQ(v[6].second, 0);
  // the capacity is respected, the count still told
  float small[2][2];
  EXPECT_EQ(editor_profile_graph_vertices(1, 2, small), 4);
}

TEST_F(Graph, AHugeCurveStaysBounded) {
  make([](int, int) { return 0.0f; });
  ASSERT_GE(editor_gradient_new(), 0);
  profile({{0, 0}, {1e30f, 1}}, {ED_SEG_CURVE, ED_SEG_LINE});
  EXPECT_LE(editor_profile_graph_vertices(0, 0, nullptr), 65536);
}

TEST_F(Draw, ReadOutHeightIsTheTerrainsOwn) {
  // a field whose two triangle splits differ: i + j even and odd cells
  make([](int i, int j) { return (float)((i * 7 + j * 3) % 5) + (float)(i * j) * 0.25f; }, 3);
  for (float x = 0.1f; x < 16; x += 1.37f)
    for (float z = 0.3f; z < 16; z += 0.91f) ASSERT_EQ(editor_terrain_height(x, z), terrain_height(field.get(), x, z));
}

}  // namespace
