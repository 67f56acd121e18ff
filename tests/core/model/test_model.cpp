// KQ parsing, tangents, the model cache with generations and levels of detail,
// level choice, skinning and the POV-Ray writer.
#include <math.h>
#include <stdio.h>

#include <array>
#include <string>
#include <vector>

#include "core/files/files_fixture.h"
#include "core/model/model.h"
#include "core/util/console.h"
#include "shell/shell.h"
#include "test_files.h"

namespace {

class ModelTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    model_generation = 7;
    model_lod_scale = 1;
    model_lod_bias = 0;
  }
  void TearDown() override {
    // every model of the test was stamped with a non-zero generation: purge them all
    model_generation = 99;
    model_purge();
    FilesTest::TearDown();
  }
  Model *load_text(const std::string &text, const char *file = "m.kq") {
    write_file(root + "/" + file, text);
    return model_load_file((root + "/" + file).c_str());
  }
};

const char kQuad[] =
    "4 2\n"
    "0 0 0 0 0 1 0 0\n"
    "1 0 0 0 0 1 1 0\n"
    "1 1 0 0 0 1 1 1\n"
    "0 1 0 0 0 1 0 0.25\n"
    "0 1 2 0 2 3\n";

int count_parts(const Model *m) {
  int n = 0;
  for (; m; m = m->next_part) n++;
  return n;
}

TEST_F(ModelTest, ReflectivePartAndFlippedV) {
  Model *m = load_text(std::string("KQ1\n8 0 0.1 0.2 0.3 ") + kQuad + "-1 0.5 1 0.5 0.25 " + kQuad);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(count_parts(m), 2);
  EXPECT_FALSE(m->reflective == 0);  // the head carries the OR over the file
  EXPECT_EQ(m->shininess, 8);
  EXPECT_FLOAT_EQ(m->specular[3], 1.0f);
  EXPECT_FLOAT_EQ(m->specular[1], 0.2f);
  Model *r = m->next_part;
  EXPECT_TRUE(r->reflective);
  EXPECT_FLOAT_EQ(r->specular[3], 0.5f);
  EXPECT_FLOAT_EQ(r->specular[2], 0.25f);
  EXPECT_FLOAT_EQ(m->uvs[2 * 3 + 1], 0.75f);  // v = 0.25 stored as 0.75
  EXPECT_FLOAT_EQ(m->uvs[2 * 2 + 1], 0.0f);
  EXPECT_EQ(m->vertex_count, 4);
  EXPECT_EQ(m->triangle_count, 2);
  EXPECT_EQ(m->indices[5], 3u);
  EXPECT_EQ(m->bone_count, 0);
  EXPECT_EQ(m->weights, nullptr);
  EXPECT_EQ(m->display_list, 0u);  // no GL context
  EXPECT_TRUE(model_is_reflective(m));
  model_free_lods(m);
}

TEST_F(ModelTest, OtherNegativeShininessIsNotReflectiveButTakesAlpha) {
  Model *m = load_text(std::string("KQ1 -2 0.25 1 1 1 ") + kQuad);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->reflective);
  EXPECT_FLOAT_EQ(m->specular[3], 0.25f);
  model_free_lods(m);
}

TEST_F(ModelTest, SkinnedWeightsNormalisedOrEven) {
  Model *m = load_text(
      "KQ2 3 rider\n"
      "1 0 1 1 1 2 0\n"
      "1 2 3 0 1 0 0 0  2 2 0\n"
      "4 5 6 1 0 0 0 0  0 0 0\n");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->bone_count, 3);
  ASSERT_NE(m->weights, nullptr);
  EXPECT_FLOAT_EQ(m->weights[0], 0.5f);
  EXPECT_FLOAT_EQ(m->weights[1], 0.5f);
  EXPECT_FLOAT_EQ(m->weights[2], 0.0f);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(m->weights[3 + k], 1.0f / 3);
  // the rest pose half holds the file's positions and normals
  EXPECT_FLOAT_EQ(m->positions[2 * 3 + 0], 1);
  EXPECT_FLOAT_EQ(m->positions[3 * 3 + 2], 6);
  EXPECT_FLOAT_EQ(m->normals[3 * 3 + 0], 1);
  model_free_lods(m);
}

TEST_F(ModelTest, LegacyFormMaterial) {
  Model *m = load_text(kQuad);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count_parts(m), 1);
  EXPECT_EQ(m->shininess, 32);
  for (int k = 0; k < 4; k++) EXPECT_EQ(m->specular[k], 1.0f);
  EXPECT_FALSE(m->reflective);
  model_free_lods(m);
}

// Damaged files: each is refused outright (null) or cut at the last good part.
TEST_F(ModelTest, DamagedFilesRefusedOrTruncated) {
  const std::string good = std::string("1 0 1 1 1 ") + kQuad;
  struct Case {
    std::string text;
    int parts;  // 0: refused
  } cases[] = {
      {"KQ3 " + good, 0},                                    // unknown version
      {"KQ2 -1 x " + good, 0},                               // negative bone count
      {"KQ2 65 x " + good, 0},                               // too many bones
      {"KQ2 2 x " + good, 0},                                // weights missing: reads run out
      {"KQ1 1 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 3\n", 0},
      {"KQ1 1 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 -1 2\n", 0},
      {"KQ1 1 0 1 1 1 -3 0\n", 0},                           // negative count
      {"KQ1 1 0 1 1 1 2000000000 1\n0 0 0 0 0 1 0 0\n", 0},  // huge count, no data
      {"KQ1 1 0 1 1 1 2 2000000000\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 1\n", 0},
      {"KQ1 1 0 1\n", 0},                                    // short header
      {"KQ1", 0},
      {"", 0},
      {"3 1\n0 0 0 0 0 1 0 0\n", 0},                         // legacy, cut short
      {"KQ1 " + good + good, 2},
      {"KQ1 " + good + "1 0 1 1 1 4 2\n0 0 0 0 0 1 0 0\n", 1},  // second part cut off
      {"KQ1 " + good + "1 0 1 1 1 4 2 0 0 0 0 0 1 0 0 1 0 0 0 0 1 1 0 1 1 0 0 0 1 1 1 "
                       "0 1 0 0 0 1 0 0 0 1 2 0 2 4\n", 1},  // second part: index 4 of 4
      {"KQ2 1 x 1 0 1 1 1 1 0\n0 0 0 0 0 1 0 0 1\n", 1},
  };
  for (const Case &c : cases) {
    Model *m = load_text(c.text);
    EXPECT_EQ(count_parts(m), c.parts) << c.text;
    model_free_lods(m);
  }
  EXPECT_EQ(model_load_file((root + "/missing.kq").c_str()), nullptr);
  EXPECT_EQ(model_load_file(nullptr), nullptr);
}

TEST_F(ModelTest, TangentsFollowTheMapping) {
  // u grows along +x, v (file) along +y: tangent +x; a vertex of no triangle gets a
  // fixed unit vector; a triangle with one texture coordinate uses its longer edge.
  Model *m = load_text(
      "KQ1 1 0 1 1 1 7 2\n"
      "0 0 0 0 0 1 0 0\n"
      "2 0 0 0 0 1 1 0\n"
      "0 2 0 0 0 1 0 1\n"
      "5 5 5 0 0 1 0 0\n"
      "0 0 9 0 1 0 0.5 0.5\n"
      "0 0 8 0 1 0 0.5 0.5\n"
      "3 0 9 0 1 0 0.5 0.5\n"
      "0 1 2\n4 5 6\n");
  ASSERT_NE(m, nullptr);
  const float *t = m->tangents;
  for (int v = 0; v < 3; v++) {
    EXPECT_NEAR(fabsf(t[3 * v]), 1.0f, 1e-6) << v;
    EXPECT_NEAR(t[3 * v + 1], 0.0f, 1e-6) << v;
  }
  EXPECT_EQ(t[9], 1.0f);
  EXPECT_EQ(t[10], 0.0f);
  EXPECT_EQ(t[11], 0.0f);
  // edges from vertex 4: (0,0,-1) and (3,0,0); the second is longer
  for (int v = 4; v < 7; v++) {
    EXPECT_NEAR(t[3 * v], 1.0f, 1e-6) << v;
    EXPECT_NEAR(t[3 * v + 2], 0.0f, 1e-6) << v;
  }
  model_free_lods(m);
}

TEST_F(ModelTest, TangentSignRule) {
  // worked by hand: T = (1,0,0) in both, with B = (0,-1,0); the sign test against the
  // face normal gives -T for the first and T (already (-1,0,0)) for the mirrored one
  const char *a = "KQ1 1 0 1 1 1 3 1 0 0 0 0 0 1 0 0 1 0 0 0 0 1 1 0 0 1 0 0 0 1 0 1 0 1 2\n";
  const char *b = "KQ1 1 0 1 1 1 3 1 0 0 0 0 0 1 1 0 1 0 0 0 0 1 0 0 0 1 0 0 0 1 1 1 0 1 2\n";
  Model *ma = load_text(a, "a.kq"), *mb = load_text(b, "b.kq");
  ASSERT_TRUE(ma && mb);
  for (const Model *m : {ma, mb})
    for (int v = 0; v < 3; v++) {
      EXPECT_NEAR(m->tangents[3 * v], -1, 1e-6);
      EXPECT_NEAR(m->tangents[3 * v + 1], 0, 1e-6);
    }
  model_free_lods(ma);
  model_free_lods(mb);
}

TEST_F(ModelTest, CacheHitsCaseMismatchAndGenerations) {
  write_file(data + "box.kq", std::string("KQ1 1 0 1 1 1 ") + kQuad);
  write_file(data + "old.kq", std::string("KQ1 1 0 1 1 1 ") + kQuad);
  write_file(data + "keep.kq", std::string("KQ1 1 0 1 1 1 ") + kQuad);
  model_generation = 0;
  Model *keep = model_get("@keep.kq");  // loaded before the first race: generation 0
  model_generation = 3;
  Model *box = model_get("@box.kq");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(model_get("@box.kq"), box);
  EXPECT_STREQ(model_name(box), "@box.kq");
  EXPECT_EQ(model_get("@BOX.kq"), box);
  EXPECT_STREQ(con_line_back(1), "Warning: case mismatch on '@BOX.kq'");
  Model *old = model_get("@old.kq");
  EXPECT_EQ(model_get("@nothing.kq"), nullptr);
  int before = model_cache_count();

  model_generation = 4;
  EXPECT_EQ(model_get("@box.kq"), box);
  EXPECT_EQ(box->generation, 4);
  model_purge();  // "old" was last used in generation 3
  EXPECT_EQ(model_cache_count(), before - 1);
  for (int i = 0; i < model_cache_count(); i++) EXPECT_NE(model_cache_entry(i), old);
  EXPECT_EQ(model_cache_entry(model_cache_count() - 1), box);
  EXPECT_EQ(keep->generation, 0);  // stays while it is not asked for again
  model_generation = 5;
  model_purge();
  EXPECT_EQ(model_cache_count(), before - 2);
  EXPECT_EQ(model_cache_entry(before - 3), keep);
  EXPECT_EQ(model_get("@keep.kq"), keep);  // restamped on the hit, purged like others
  EXPECT_EQ(keep->generation, 5);
}

TEST_F(ModelTest, LevelsFromCompanionFiles) {
  const std::string part = std::string("1 0 1 1 1 ") + kQuad;
  auto kqn = [&](int n) {
    std::string t = "KQ1 ";
    for (int i = 0; i < n; i++) t += part;
    return t;
  };
  const std::string kq = kqn(1);
  write_file(data + "tree.kq", kq);
  write_file(data + "tree_lod0.kq", kqn(2));
  write_file(root + "/l3.kq", kqn(3));
  ASSERT_EQ(run("gzip -n -c '" + root + "/l3.kq' > '" + data + "tree_lod3.kq.gz'"), 0);
  write_file(data + "tree_lodx.kq", kq);
  write_file(data + "tree_lod2.kq", kqn(4));
  write_file(data + "tree_lod2b.kq", kqn(5));  // same n, found later
  write_file(data + "tree_lod 1.kq", kq);                      // not a number right after
  write_file(data + "Tree_lod1.kq", kq);                       // stem case differs
  write_file(data + "tree_lod5.png", "not a model");
  fs_reset();
  Model *m = model_get("@tree.kq");
  ASSERT_NE(m, nullptr);
  std::vector<std::pair<float, int>> chain;
  for (Model *l = m->next_lod; l; l = l->next_lod) chain.push_back({l->lod_distance, count_parts(l)});
  std::vector<std::pair<float, int>> want = {{1, 2}, {4, 5}, {4, 4}, {8, 3}};
  EXPECT_EQ(chain, want);
  EXPECT_STREQ(m->next_lod->name, "@tree_lod0.kq");
  EXPECT_STREQ(m->next_lod->next_lod->next_lod->next_lod->name, "@tree_lod3.kq");

  // level choice with scale 1, bias 0: the distance-4 level from 4.0 on
  const float eye[3] = {0, 0, 0};
  struct Case {
    float dist, scale, bias;
    int level;  // index in the chain, 0 = full model
  } cases[] = {
      {0.5f, 1, 0, 0},  {1.0f, 1, 0, 1},  {3.9f, 1, 0, 1},   {4.0f, 1, 0, 3},
      {100, 1, 0, 4},   {4.0f, 2, 0, 4},  {0.1f, 1, 8, 4},   {0.1f, 1, 100, 4},
      {7.9f, 1, -4, 1}, {8.0f, 1, -4, 3}, {12.0f, 1, -4, 4}, {4.0f, 1, 0.5f, 3},
  };
  for (const Case &c : cases) {
    model_lod_scale = c.scale;
    model_lod_bias = c.bias;
    const float pos[3] = {0, 0, c.dist};
    Model *want_level = m;
    for (int i = 0; i < c.level; i++) want_level = want_level->next_lod;
    EXPECT_EQ(model_select_lod(m, pos, eye), want_level)
        << c.dist << " scale " << c.scale << " bias " << c.bias;
  }
}

// The bound holds the farthest rest position of every part of every level, and a
// skinned part is measured in its rest pose, whatever pose it was last drawn in.
TEST_F(ModelTest, BoundRadiusOverPartsAndLevels) {
  EXPECT_EQ(model_bound_radius(nullptr), 0.0f);
  // the second part reaches (3, 4, 0); the far level reaches (0, 0, -12)
  const std::string near_parts = std::string("KQ1 1 0 1 1 1 ") + kQuad +
                                 "1 0 1 1 1 3 1\n0 0 0 0 0 1 0 0\n3 4 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 2\n";
  write_file(data + "post.kq", near_parts);
  write_file(data + "post_lod3.kq", "KQ1 1 0 1 1 1 3 1\n0 0 -12 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1 2\n");
  fs_reset();
  Model *m = model_get("@post.kq");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->next_lod, nullptr);
  EXPECT_FLOAT_EQ(m->radius, sqrtf(2.0f));  // the quad's (1, 1, 0)
  EXPECT_FLOAT_EQ(model_bound_radius(m->next_lod), 12.0f);
  EXPECT_FLOAT_EQ(model_bound_radius(m), 12.0f);

  Model *s = load_text(
      "KQ2 1 rider\n1 0 1 1 1 3 1\n"
      "0 2 0 0 0 1 0 0 1\n1 0 0 0 0 1 0 0 1\n0 0 0 0 0 1 0 0 1\n0 1 2\n");
  ASSERT_NE(s, nullptr);
  const float pivot[1][3] = {{0, 0, 0}}, move[1][3] = {{50, 0, 0}};
  const float rot[1][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  model_skin(s, pivot, move, rot, 1);
  EXPECT_FLOAT_EQ(s->positions[0], 50.0f);  // skinned away
  EXPECT_FLOAT_EQ(model_bound_radius(s), 2.0f);
  model_free_lods(s);
}

// A unit cube's part text: 8 corners (or 24 with one vertex per face corner, as a
// texture seam makes them), 12 triangles turned outward; flip turns them inward,
// drop leaves the last faces out; extra vertices follow the cube's, extra triangles
// come before its own.
std::string cube_text(bool seams, bool flip, int drop, const std::string &weights = "",
                      const std::string &extra_verts = "", const std::string &extra_tris = "",
                      int extra_v = 0, int extra_t = 0) {
  const int corner[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::string v, t;
  int nv = seams ? 24 : 8, faces = 6 - drop;
  auto vert = [&](int c) {
    char b[96];
    snprintf(b, sizeof b, "%d %d %d 0 0 1 0 0%s\n", c & 1, (c >> 1) & 1, (c >> 2) & 1, weights.c_str());
    v += b;
  };
  if (seams) {
    for (int f = 0; f < 6; f++)
      for (int k = 0; k < 4; k++) vert(corner[f][k]);
  } else {
    for (int c = 0; c < 8; c++) vert(c);
  }
  for (int f = 0; f < faces; f++) {
    int q[4];
    for (int k = 0; k < 4; k++) q[k] = seams ? 4 * f + k : corner[f][k];
    char b[96];
    if (flip)
      snprintf(b, sizeof b, "%d %d %d %d %d %d\n", q[0], q[2], q[1], q[0], q[3], q[2]);
    else
      snprintf(b, sizeof b, "%d %d %d %d %d %d\n", q[0], q[1], q[2], q[0], q[2], q[3]);
    t += b;
  }
  return "1 0 1 1 1 " + std::to_string(nv + extra_v) + " " + std::to_string(2 * faces + extra_t) + "\n" + v +
         extra_verts + extra_tris + t;
}

// Closed, outward shells come first in the drawing order and are counted; open,
// inward, flat or torn shells are drawn after them as they are.
TEST_F(ModelTest, ClosedShellsFirstInTheDrawingOrder) {
  // a lone triangle beside the cube, listed before it in the file
  const std::string tri_v = "5 0 0 0 0 1 0 0\n6 0 0 0 0 1 0 0\n6 1 0 0 0 1 0 0\n";
  struct Case {
    const char *what;
    std::string text;
    int closed, cube_vertices;
  } cases[] = {
      {"cube", "KQ1 " + cube_text(false, false, 0), 12, 8},
      {"cube with seams", "KQ1 " + cube_text(true, false, 0), 12, 24},
      {"inside out", "KQ1 " + cube_text(false, true, 0), 0, 8},
      {"one face missing", "KQ1 " + cube_text(false, false, 1), 0, 8},
      {"cube and triangle", "KQ1 " + cube_text(false, false, 0, "", tri_v, "8 9 10\n", 3, 1), 12, 8},
      // two quads back to back on the same corners: closed but flat
      {"flat", "KQ1 1 0 1 1 1 4 4\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n1 1 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n"
               "0 1 2 0 2 3 0 2 1 0 3 2\n", 0, 4},
      {"skinned cube", "KQ2 2 rider " + cube_text(true, false, 0, " 1 0"), 12, 24},
  };
  for (const Case &c : cases) {
    Model *m = load_text(c.text);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(m->closed_triangles, c.closed) << c.what;
    // the same triangles, closed ones first, each group in file order
    std::vector<std::array<uint32_t, 3>> file, drawn;
    for (int t = 0; t < m->triangle_count; t++) {
      file.push_back({m->indices[3 * t], m->indices[3 * t + 1], m->indices[3 * t + 2]});
      drawn.push_back({m->draw_indices[3 * t], m->draw_indices[3 * t + 1], m->draw_indices[3 * t + 2]});
    }
    const uint32_t cube_vertices = c.cube_vertices;
    std::vector<std::array<uint32_t, 3>> want;
    for (int pass = 0; pass < 2; pass++)
      for (int t = 0; t < m->triangle_count; t++) {
        bool on_cube = c.closed > 0 && file[t][0] < cube_vertices && file[t][1] < cube_vertices &&
                       file[t][2] < cube_vertices;
        if (on_cube == (pass == 0)) want.push_back(file[t]);
      }
    EXPECT_EQ(drawn, want) << c.what;
    model_free_lods(m);
  }
  // skinned: seam vertices at one place but with other weights come apart when posed,
  // so their shell is not closed
  std::string torn = cube_text(true, false, 0, " 1 0");
  size_t at = torn.find(" 1 0\n");  // the first vertex leans on the second bone
  torn.replace(at, 5, " 0 1\n");
  Model *m = load_text("KQ2 2 rider " + torn);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->closed_triangles, 0);
  model_free_lods(m);
}

TEST_F(ModelTest, NoLevelsWithoutDataName) {
  const std::string kq = std::string("KQ1 1 0 1 1 1 ") + kQuad;
  write_file(root + "/rock.kq", kq);
  write_file(root + "/rock_lod1.kq", kq);
  write_file(data + "rock_lod1.kq", kq);
  fs_reset();
  Model *m = model_get((root + "/rock.kq").c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->next_lod, nullptr);
}

// Two bones: a vertex on a bone follows its rotation about the pivot and its
// translation; a half-and-half vertex lands at the average of both placements.
TEST_F(ModelTest, SkinnedVerticesFollowTheirBones) {
  Model *m = load_text(
      "KQ2 2 test\n"
      "1 0 1 1 1 3 1\n"
      "2 0 0  1 0 0  0 0  1 0\n"
      "1 1 0  0 1 0  0 0  0.5 0.5\n"
      "1 1 1  0 0 1  0 1  0 1\n"
      "0 1 2\n");
  ASSERT_NE(m, nullptr);
  const float pivots[2][3] = {{1, 0, 0}, {0, 0, 0}};
  // bone 0: 90 degrees about z (x -> y), moved to (10, 0, 0); bone 1: identity at (0, 5, 0)
  const float translations[2][3] = {{10, 0, 0}, {0, 5, 0}};
  const float rotations[2][9] = {{0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  model_skin(m, pivots, translations, rotations, 2);
  const float want[3][3] = {
      {10, 1, 0},           // (2,0,0) - pivot = (1,0,0) -> (0,1,0) + (10,0,0)
      {0.5f * (10 - 1) + 0.5f * 1, 0.5f * 0 + 0.5f * 6, 0},  // (9,0,0) and (1,6,0)
      {1, 6, 1},            // bone 1 only
  };
  for (int v = 0; v < 3; v++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(m->positions[3 * v + k], want[v][k], 1e-5) << v << k;
  // the normal of vertex 0 turned from +x to +y; vertex 1's blend of (-1,0,0) and
  // (0,1,0) is normalised
  EXPECT_NEAR(m->normals[1], 1, 1e-6);
  EXPECT_NEAR(m->normals[3], -sqrtf(0.5f), 1e-6);
  EXPECT_NEAR(m->normals[4], sqrtf(0.5f), 1e-6);
  // rest pose untouched; a second skinning starts from it again
  EXPECT_EQ(m->positions[9], 2);
  model_skin(m, pivots, translations, rotations, 2);
  EXPECT_NEAR(m->positions[1], 1, 1e-5);

  // translations equal to the pivots with identity rotations: nothing moves
  const float ident[2][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  model_skin(m, pivots, pivots, ident, 2);
  EXPECT_NEAR(m->positions[3], 1, 1e-6);
  EXPECT_NEAR(m->positions[4], 1, 1e-6);
  // a bone count that does not match leaves the last pose
  model_skin(m, pivots, translations, rotations, 1);
  EXPECT_NEAR(m->positions[4], 1, 1e-6);
  model_free_lods(m);
}

TEST_F(ModelTest, EnvironmentCoordinates) {
  Model *m = load_text(
      "KQ1 -1 1 1 1 1 3 1\n"
      "0 0 0 0 1 0 0 0\n"
      "0 0 0 0 -1 0 0 0\n"
      "0 0 0 1 0 0 0 0\n"
      "0 1 2\n");
  ASSERT_NE(m, nullptr);
  const float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float down[3] = {0, -3, 0};  // looking straight down at the model
  model_env_coords(m, R, down);
  // mirrored about +y or -y the ray goes straight up: the centre
  for (int v = 0; v < 2; v++) {
    EXPECT_NEAR(m->uvs[2 * v], 0.5f, 1e-6);
    EXPECT_NEAR(m->uvs[2 * v + 1], 0.5f, 1e-6);
  }
  // grazing a side face it goes on straight down: the rim, with no NaN
  EXPECT_NEAR(m->uvs[4], 1.0f, 1e-6);
  EXPECT_NEAR(m->uvs[5], 0.5f, 1e-6);
  // (-1,-1,0) mirrored about +x is (1,-1,0): 135 degrees from up, toward +x
  const float slant[3] = {-1, -1, 0};
  model_env_coords(m, R, slant);
  EXPECT_NEAR(m->uvs[4], 0.5f + 0.375f, 1e-5);
  EXPECT_NEAR(m->uvs[5], 0.5f, 1e-6);
  // a model turned a quarter about y sees the same world ray: only R changes it
  const float Ry[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};  // model x -> world -z
  const float slant_world[3] = {0, -1, 1};             // eye-to-model in world axes
  model_env_coords(m, Ry, slant_world);
  // in model axes the ray is (-1,-1,0); mirrored (1,-1,0) -> world (0,-1,-1)
  EXPECT_NEAR(m->uvs[4], 0.5f, 1e-5);
  EXPECT_NEAR(m->uvs[5], 0.5f - 0.375f, 1e-5);
  model_free_lods(m);
}

TEST_F(ModelTest, PovMeshText) {
  Model *m = load_text("KQ1 1 0 1 1 1 2 1\n0 1 2 0 0 1 0.5 0.25\n-1 0 0.5 1 0 0 1 1\n0 1 1\n");
  ASSERT_NE(m, nullptr);
  std::string path = root + "/out.pov";
  Stream *s = fs_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(model_write_pov(m, s), 1);
  fs_close(s);
  EXPECT_EQ(test_file_bytes_or_missing(path),
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t2\n\t\t<0.000000,1.000000,2.000000>,\n"
            "\t\t<-1.000000,0.000000,0.500000>\n\t}\n"
            "\tnormal_vectors {\n\t\t2\n\t\t<0.000000,0.000000,1.000000>,\n"
            "\t\t<1.000000,0.000000,0.000000>\n\t}\n"
            "\tuv_vectors {\n\t\t2\n\t\t<0.500000,0.750000>,\n\t\t<1.000000,0.000000>\n\t}\n"
            "\tface_indices {\n\t\t1\n\t\t<0,1,1>\n\t}\n"
            "}\n");
  model_free_lods(m);
}

}  // namespace

// Run by tests/scripts/model_pov.sh: writes the model VL_POV_MODEL as POV-Ray mesh2 blocks
// (one per part, declared Part0, Part1 ...) with its centre and size into VL_POV_OUT.
TEST(ModelPovChild, DISABLED_WriteMesh) {
  const char *in = getenv("VL_POV_MODEL"), *out = getenv("VL_POV_OUT");
  if (!in || !out) GTEST_SKIP() << "run by model_pov.sh";
  Model *m = model_load_file(in);
  ASSERT_NE(m, nullptr) << in;
  Stream *s = fs_open(out, "wb");
  ASSERT_NE(s, nullptr) << out;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  int n = 0;
  for (Model *p = m; p; p = p->next_part, n++) {
    for (int i = 0; i < p->vertex_count; i++)
      for (int k = 0; k < 3; k++) {
        lo[k] = fminf(lo[k], p->positions[3 * i + k]);
        hi[k] = fmaxf(hi[k], p->positions[3 * i + k]);
      }
    fs_printf(s, "#declare Part%d =\n", n);
    EXPECT_EQ(model_write_pov(p, s), 1);
  }
  float size = fmaxf(hi[0] - lo[0], fmaxf(hi[1] - lo[1], hi[2] - lo[2]));
  fs_printf(s, "#declare Parts = %d;\n#declare Centre = <%f,%f,%f>;\n#declare Size = %f;\n", n,
            (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, size);
  fs_close(s);
  model_free_lods(m);
}
