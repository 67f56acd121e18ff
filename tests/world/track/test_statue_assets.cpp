// The statues the starter tracks name exist in the data pack: each loads its model,
// texture and shape, the model's far level is found, and the drawn model and its
// collision shape agree in size (no invisible walls, nothing drawn that bikes pass
// through near the ground).
#include <dirent.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/model/model.h"
#include "core/texture/texture.h"
#include "sim/physics/shape.h"

namespace {

struct Named {
  std::string model, texture, shape;
  bool operator<(const Named &o) const {
    return std::tie(model, texture, shape) < std::tie(o.model, o.texture, o.shape);
  }
};

void use_game_folder() {
  std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/statue_assets";
  std::string cmd = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
}

// Every track folder of the pack with a "statues" file, and what its lines name.
std::vector<std::pair<std::string, std::set<Named>>> starter_statues() {
  std::vector<std::pair<std::string, std::set<Named>>> out;
  DIR *d = opendir(VL_GAME_DIR);
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = std::string(VL_GAME_DIR) + "/" + e->d_name + "/statues";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) continue;
    std::set<Named> names;
    char line[4096], m[1024], t[1024], s[1024];
    float x, y, z, yaw;
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "[%f %f %f] %f %1023s %1023s %1023s", &x, &y, &z, &yaw, m, t, s) == 7)
        names.insert({m, t, s});
    fclose(f);
    out.push_back({e->d_name, names});
  }
  closedir(d);
  return out;
}

struct Box {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  void add(const float *p, float r = 0) {
    for (int k = 0; k < 3; k++) lo[k] = fminf(lo[k], p[k] - r), hi[k] = fmaxf(hi[k], p[k] + r);
  }
};

// Bounds of the head level's vertices, all of them or only those below height y_max.
Box model_box(const Model *m, float y_max) {
  Box b;
  for (const Model *p = m; p; p = p->next_part)
    for (int i = 0; i < p->vertex_count; i++)
      if (p->positions[i * 3 + 1] < y_max) b.add(&p->positions[i * 3]);
  return b;
}

int triangles(const Model *m) {
  int n = 0;
  for (const Model *p = m; p; p = p->next_part) n += p->triangle_count;
  return n;
}

}  // namespace

TEST(StatueAssets, EveryStatueOfTheStarterTracksLoadsFromThePack) {
  use_game_folder();
  auto tracks = starter_statues();
  ASSERT_GE(tracks.size(), 3u) << "the starter tracks carry statues";
  std::set<std::string> kinds;
  for (const auto &tr : tracks) {
    EXPECT_FALSE(tr.second.empty()) << tr.first;
    for (const Named &n : tr.second) {
      SCOPED_TRACE(tr.first + ": " + n.model);
      Model *m = model_get(n.model.c_str());
      ASSERT_NE(m, nullptr);
      EXPECT_GT(triangles(m), 0);
      uint8_t *px = nullptr;
      int w = 0, h = 0;
      EXPECT_EQ(img_find(n.texture.c_str(), &px, &w, &h), 1) << n.texture;
      EXPECT_GE(w, 64);
      EXPECT_NE(shapefile_load(n.shape.c_str()), nullptr) << n.shape;
      kinds.insert(n.model);
    }
  }
  for (const char *k : {"@haybale.kq", "@tuffblock.kq", "@banner.kq", "@tree.kq", "@finishpole.kq"})
    EXPECT_EQ(kinds.count(k), 1u) << k << " stands on no starter track";
}

// Sizes agree with the shapes: every sphere's centre lies inside the drawn model, and
// what is drawn below 4 ft (where a bike hits it) stays within the spheres' reach.
// The drawing stays cheap, and far levels are cheaper still.
TEST(StatueAssets, ModelsMatchTheirShapesAndStayLight) {
  use_game_folder();
  struct Case {
    const char *model, *shape;
    bool far_level;
  } cases[] = {
      {"@haybale.kq", "@haybale.shp", false},
      {"@tuffblock.kq", "@tuffblock.shp", false},
      {"@banner.kq", "@banner.shp", true},
      {"@tree.kq", "@tree.shp", true},
      {"@finishpole.kq", "@finishpole.shp", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    Model *m = model_get(c.model);
    const ShapeFile *s = shapefile_load(c.shape);
    ASSERT_TRUE(m && s);
    Box drawn = model_box(m, 1e9f), low = model_box(m, 4.0f), reach;
    for (int i = 0; i < s->count; i++) {
      const float *p = &s->spheres[i].x;
      for (int k = 0; k < 3; k++) {
        EXPECT_GE(p[k], drawn.lo[k] - 0.3f) << "sphere " << i << " axis " << k;
        EXPECT_LE(p[k], drawn.hi[k] + 0.3f) << "sphere " << i << " axis " << k;
      }
      reach.add(p, s->spheres[i].radius);
    }
    for (int k = 0; k < 3; k += 2) {  // x and z: the footprint
      EXPECT_GE(low.lo[k], reach.lo[k] - 0.5f) << "axis " << k;
      EXPECT_LE(low.hi[k], reach.hi[k] + 0.5f) << "axis " << k;
    }
    // and along its length (x) it fills most of that reach: no bale half the size it bumps
    EXPECT_GT(low.hi[0] - low.lo[0], 0.6f * (reach.hi[0] - reach.lo[0]));
    EXPECT_LE(drawn.lo[1], 0.0f) << "stands on the ground";
    EXPECT_LE(triangles(m), 600);
    if (c.far_level) {
      ASSERT_NE(m->next_lod, nullptr);
      EXPECT_FLOAT_EQ(m->next_lod->lod_distance, 64.0f);
      EXPECT_LT(triangles(m->next_lod), triangles(m) / 2);
    }
  }
}
