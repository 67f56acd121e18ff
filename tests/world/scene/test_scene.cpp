// Projection extents, the frustum and picking rays of the cameras, depth conversion,
// the billboard sort and look-ahead, view culling, ghost fade and the helmet camera.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "world/scene/scene.h"
#include "world/track/objects.h"

namespace {

// Rotation (row by row; columns right, up, back) looking along f with up y.
void look(const float f_in[3], float rot[9]) {
  float f[3] = {f_in[0], f_in[1], f_in[2]};
  float l = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float &v : f) v /= l;
  float r[3] = {-f[2], 0, f[0]};
  float rl = sqrtf(r[0] * r[0] + r[2] * r[2]);
  r[0] /= rl, r[2] /= rl;
  float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  for (int i = 0; i < 3; i++) rot[i * 3] = r[i], rot[i * 3 + 1] = u[i], rot[i * 3 + 2] = -f[i];
}

TEST(SceneProjection, ExtentsTable) {
  struct Case {
    int w, h;
    float fov, hw, hh;
  } cases[] = {
      {1280, 720, 90, 1.3333333f, 0.75f},     // 16:9 keeps the 4:3 vertical angle
      {640, 480, 90, 1.0f, 0.75f},            // 4:3: fov is the horizontal angle
      {480, 640, 90, 1.0f, 1.3333333f},       // taller than wide
      {1024, 768, 110, 1.4281480f, 1.0711110f},
      {800, 600, 60, 0.5773503f, 0.4330127f},
      {0, 0, 90, 1.0f, 0.75f},                // a minimised window: no division by zero
  };
  for (const Case &c : cases) {
    float hw, hh;
    scene_overlay_extents(c.w, c.h, c.fov, &hw, &hh);
    EXPECT_NEAR(hw, c.hw, 1e-4f) << c.w << "x" << c.h << " fov " << c.fov;
    EXPECT_NEAR(hh, c.hh, 1e-4f) << c.w << "x" << c.h << " fov " << c.fov;
  }
}

TEST(SceneProjection, DepthToDistance) {
  EXPECT_NEAR(scene_depth_to_distance(0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(scene_depth_to_distance(1.0f), 1.0f, 1e-3f);
  // eye distance 10 ft: depth = (5000 - 1250 / 10) / 4999.75
  float d = (5000.0f - 125.0f) / 4999.75f;
  EXPECT_NEAR(scene_depth_to_distance(d), (10.0f - 0.25f) * 0.00020001f, 1e-5f);
}

// The picking ray through the centre runs along the view; through a corner pixel it
// reaches the overlay edge at depth 1, for the chase, free and rider style cameras.
TEST(SceneProjection, PickRayTable) {
  const float dirs[][3] = {{1, 0, 0}, {0.3f, -0.2f, -1}, {-1, -0.5f, 0.25f}, {0, -1, 0.001f}};
  for (const auto &d : dirs) {
    float rot[9];
    look(d, rot);
    float hw = 1.3333333f, hh = 0.75f, ray[3];
    scene_pick_ray(rot, hw, hh, 1280, 720, 640, 360, ray);
    float f[3] = {-rot[2], -rot[5], -rot[8]};
    float dot = ray[0] * f[0] + ray[1] * f[1] + ray[2] * f[2];
    EXPECT_NEAR(dot, 1.0f, 1e-5f);
    // top-left pixel: camera-space direction close to (-hw, hh, -1)
    scene_pick_ray(rot, hw, hh, 1280, 720, 0, 0, ray);
    float e[3];
    for (int c = 0; c < 3; c++) e[c] = ray[0] * rot[c] + ray[1] * rot[3 + c] + ray[2] * rot[6 + c];
    EXPECT_NEAR(e[0] / -e[2], -hw, 3e-3f);
    EXPECT_NEAR(e[1] / -e[2], hh, 3e-3f);
  }
}

// Points on the frustum's sides are in view, points just outside are not.
TEST(SceneProjection, FrustumTable) {
  float rot[9];
  const float f[3] = {0, 0, -1};
  look(f, rot);
  const float cam[3] = {0, 0, 0};
  float hw = 1.3333333f, hh = 0.75f;
  struct Case {
    float p[3], r;
    int in;
  } cases[] = {
      {{0, 0, -10}, 0, 1},            {{13.3f, 0, -10}, 0, 1},     {{13.5f, 0, -10}, 0, 0},
      {{13.5f, 0, -10}, 1, 1},        {{0, 7.4f, -10}, 0, 1},      {{0, -7.6f, -10}, 0, 0},
      {{0, 0, 10}, 8, 0},             {{0, 0, 5}, 8, 1},           {{0, 0, -5001}, 0, 0},
      {{0, 0, -0.1f}, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(scene_sphere_in_view(cam, rot, hw, hh, c.p, c.r), c.in) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

std::vector<Billboard> boards(const std::vector<float> &zs, uint32_t tex = 1) {
  std::vector<Billboard> b(zs.size());
  for (size_t i = 0; i < zs.size(); i++) {
    memset(&b[i], 0, sizeof b[i]);
    b[i].z = zs[i];
    b[i].size = 2;
    b[i].aspect = 1;
    b[i].texture = tex;
    memset(b[i].rgba, 255, 4);
  }
  return b;
}

TEST(SceneBillboards, SortedFarthestFirstStableStrictlyInFront) {
  // camera at z = 0 looking along -z: a = (0, 0, 1)
  const float a[3] = {0, 0, 1}, cam[3] = {0, 0, 0};
  std::vector<Billboard> b = boards({-5, -50, 0, -20, -5, 3, -300});
  b[5].texture = 0;  // hidden
  int32_t key = scene_depth_key(cam, a, 0);
  std::vector<int32_t> out(b.size() + 1), scratch(b.size() + 1);
  int n = scene_billboard_list(b.data(), (int)b.size(), 0, a, key, out.data(), scratch.data());
  // index 2 sits exactly at the camera's key: not drawn; 5 has no texture
  ASSERT_EQ(n, 5);
  const int want[] = {6, 1, 3, 0, 4};  // farthest first; 0 before 4 at the same depth
  for (int i = 0; i < n; i++) EXPECT_EQ(out[i], want[i]);
  EXPECT_EQ(out[n], -1);
}

TEST(SceneBillboards, ParticlesKeyedByTheirSize) {
  const float a[3] = {0, 0, 1}, cam[3] = {0, 0, 0};
  std::vector<Billboard> b = boards({-1.5f, -1.5f});
  int32_t key = scene_depth_key(cam, a, 0);
  std::vector<int32_t> out(3), scratch(3);
  // the first is a particle: its key moves forward by size * aspect = 2, past the eye
  int n = scene_billboard_list(b.data(), 2, 1, a, key, out.data(), scratch.data());
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0], 1);
}

TEST(SceneBillboards, LookaheadGroupsTexturesOnlyWhenSafe) {
  const float r[3] = {1, 0, 0}, cam[3] = {0, 0, 0};
  // far to near: A (tex 1) left, K (tex 2) far right, B (tex 1) left: K does not overlap B
  std::vector<Billboard> b = boards({-30, -20, -10});
  b[0].x = -10, b[1].x = 10, b[2].x = -10;
  b[1].texture = 2;
  int32_t list[4] = {0, 1, 2, -1};
  scene_billboard_lookahead(b.data(), list, 3, 1, r, cam);  // L <= 1: unchanged
  EXPECT_EQ(list[1], 1);
  scene_billboard_lookahead(b.data(), list, 3, 8, r, cam);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 1);
  // K farther along the eye's line to B, overlapping it on the screen: the order stays
  b[1].x = -20;
  int32_t kept[4] = {0, 1, 2, -1};
  scene_billboard_lookahead(b.data(), kept, 3, 8, r, cam);
  EXPECT_EQ(kept[1], 1);
}

TEST(SceneRiders, GhostFade) {
  EXPECT_FLOAT_EQ(scene_ghost_fade(5, 10), 0.0f);
  EXPECT_FLOAT_EQ(scene_ghost_fade(7.5f, 10), 0.5f);
  EXPECT_FLOAT_EQ(scene_ghost_fade(10, 10), 1.0f);
  EXPECT_FLOAT_EQ(scene_ghost_fade(30, 10), 1.0f);
  EXPECT_FLOAT_EQ(scene_ghost_fade(0, 0), 1.0f);  // fade distance 0: no division by zero
}

TEST(SceneRiders, FirstPersonEyeAndPitch) {
  float eye[3];
  scene_first_person_eye(0, eye);
  EXPECT_FLOAT_EQ(eye[1], 0.5f);
  EXPECT_FLOAT_EQ(eye[2], -0.4f);
  scene_first_person_eye(1, eye);
  EXPECT_FLOAT_EQ(eye[1], 1.0583830f);
  EXPECT_FLOAT_EQ(eye[2], -1.1933695f);
  float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  scene_pitch_rotation(rot, 90);
  // pitched down a quarter turn: up becomes (0, 0, -1), back becomes up (looking down)
  EXPECT_NEAR(rot[1], 0, 1e-6f);
  EXPECT_NEAR(rot[4], 0, 1e-6f);
  EXPECT_NEAR(rot[7], -1, 1e-6f);
  EXPECT_NEAR(rot[5], 1, 1e-6f);
  EXPECT_NEAR(rot[0], 1, 1e-6f);
}

TEST(SceneStatues, FaceTheCamera) {
  TrackObjectInstance s;
  memset(&s, 0, sizeof s);
  s.x = 10, s.z = 10;
  const float cam[3] = {10, 5, 20};  // straight along +z from the statue
  statue_face_camera(&s, cam);
  // z axis (third column) towards the eye, x axis across, y up
  EXPECT_NEAR(s.rot[2], 0, 1e-6f);
  EXPECT_NEAR(s.rot[8], 1, 1e-6f);
  EXPECT_NEAR(s.rot[0], 1, 1e-6f);
  EXPECT_NEAR(s.rot[4], 1, 1e-6f);
}

}  // namespace
