// The rider's drawn pose without a renderer: two-bone IK, hands and feet on the bike,
// the skinned rider following its bones, the downed rider's limbs, and the bike's mesh
// lookups with skin variants.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "core/files/files.h"
#include "core/model/model.h"
#include "core/util/console.h"
#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "sim/rider/rider.h"
#include "sim/rider/rider_local.h"

namespace {

float dist(const float a[3], const float b[3]) {
  return sqrtf((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void world_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], v);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

class RiderPoseTest : public ::testing::Test {
 protected:
  Bike *b = nullptr;
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
    // turned and moved, so that no frame is the identity
    b = ride_add_bike("crf250(2009)", 1000, 1010, 0.7f);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override { ride_end(); }
};

TEST(IkTwoBone, LengthsReachAndBend) {
  const float R[3] = {0, 0, 0}, H[3] = {0, 0, -5};
  struct Case {
    float target[3];
    float a, b;
  } cases[] = {
      {{0, -2, 0}, 1.5f, 1.5f},   // within reach
      {{0, -10, 0}, 1.5f, 1.5f},  // far: capped at 0.95 of the reach
      {{0, -0.1f, 0}, 2, 1},      // closer than |a - b|
      {{0, 0, 0}, 1, 1},          // on the root
      {{1, 1, 1}, 0.9f, 1.15f},
  };
  for (const Case &c : cases) {
    float M[3];
    ik_two_bone(M, R, c.a, c.target, c.b, H);
    for (float v : M) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(dist(M, R), c.a, 1e-4) << c.target[1];
    float d = dist(c.target, R);
    if (d > 1e-3f && d < 0.95f * (c.a + c.b) && d > fabsf(c.a - c.b)) {
      EXPECT_NEAR(dist(M, c.target), c.b, 1e-4) << c.target[1];
    }
  }
  // far target: the joint bends toward the hint, never straight
  float M[3];
  const float far[3] = {0, -10, 0};
  ik_two_bone(M, R, 1.5f, far, 1.5f, H);
  EXPECT_LT(M[2], -0.1f);
  // a hint along the chain still gives a bent joint at the first length
  const float along[3] = {0, -4, 0};
  const float T[3] = {0, -2, 0};
  ik_two_bone(M, R, 1.5f, T, 1.5f, along);
  EXPECT_NEAR(dist(M, R), 1.5f, 1e-4);
  EXPECT_GT(hypotf(M[0], M[2]), 0.5f);
}

TEST_F(RiderPoseTest, HandsOnGripsFeetOnPegs) {
  RiderPose p;
  rider_arms_pose(b, &p);
  rider_legs_pose(b, &p);
  const BikeModel &m = b->model;
  for (int s = 0; s < 2; s++) {
    float grip[3], peg[3], shoulder[3], hip[3];
    world_point(b->body[BIKE_FORK_UPPER], m.grip[s], grip);
    world_point(b->body[BIKE_FRAME], m.peg[s], peg);
    world_point(b->body[BIKE_RIDER], m.shoulder[s], shoulder);
    world_point(b->body[BIKE_RIDER], m.hip[s], hip);
    EXPECT_LT(dist(p.hand[s], grip), 1e-5) << s;
    EXPECT_LT(dist(p.foot[s], peg), 1e-5) << s;
    EXPECT_EQ(p.foot_weight[s], 0);
    EXPECT_NEAR(dist(p.elbow[s], shoulder), m.upper_arm_length, 1e-4);
    EXPECT_NEAR(dist(p.elbow[s], p.hand[s]), m.forearm_length, 1e-4);
    EXPECT_NEAR(dist(p.knee[s], hip), m.thigh_length, 1e-4);
    EXPECT_NEAR(dist(p.knee[s], p.foot[s]), m.shin_length, 1e-4);
    // elbows outside the shoulders, knees ahead of the hips (the bike faces -z turned by 0.7)
    float side[3] = {cosf(0.7f), 0, -sinf(0.7f)}, fwd[3] = {-sinf(0.7f), 0, -cosf(0.7f)};
    float out = 0, ahead = 0;
    for (int k = 0; k < 3; k++) {
      out += (p.elbow[s][k] - shoulder[k]) * side[k] * (s ? 1 : -1);
      ahead += (p.knee[s][k] - hip[k]) * fwd[k];
    }
    EXPECT_GT(out, 0.1f) << s;
    EXPECT_GT(ahead, 0.3f) << s;
  }
}

// Rotation columns orthonormal and right-handed.
void expect_rotation(const float r[9], const char *what) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      float d = r[3 * i] * r[3 * j] + r[3 * i + 1] * r[3 * j + 1] + r[3 * i + 2] * r[3 * j + 2];
      EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-4) << what << " " << i << j;
    }
  float det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[3] * (r[1] * r[8] - r[2] * r[7]) +
              r[6] * (r[1] * r[5] - r[2] * r[4]);
  EXPECT_NEAR(det, 1.0f, 1e-4) << what;
}

TEST_F(RiderPoseTest, BoneAndHeadFramesAreRotations) {
  RiderPose p;
  RiderBones bones;
  rider_arms_pose(b, &p);
  rider_legs_pose(b, &p);
  rider_bone_frames(b, &p, &bones);
  for (int i = 0; i < RIDER_BONES; i++) expect_rotation(bones.rotation[i], "bone");
  float pos[3], rot[9];
  rider_head_pose(b, pos, rot);
  expect_rotation(rot, "head");
  float neck[3];
  world_point(b->body[BIKE_RIDER], b->model.neck, neck);
  EXPECT_LT(dist(pos, neck), 1e-5);
  // moving fast the head looks along the velocity: its z axis points against it
  dBodySetLinearVel(b->body[BIKE_RIDER], -60 * sinf(0.7f), 0, -60 * cosf(0.7f));
  rider_head_pose(b, pos, rot);
  expect_rotation(rot, "head moving");
  EXPECT_LT(rot[6] * -sinf(0.7f) + rot[8] * -cosf(0.7f), -0.5f);
}

// A nine-bone fixture whose vertices sit at the ends of the rest skeleton: skinned on the
// posed bones each lands on the bike's grip, peg, shoulder and elbow points.
TEST_F(RiderPoseTest, SkinnedVerticesLandOnTheBike) {
  const float (*rest)[3] = b->model.skeleton_rest;
  const BikeModel &m = b->model;
  struct V {
    float p[3];
    int bone, bone2;  // second bone with half the weight, or -1
  } verts[] = {
      {{rest[0][0] - m.forearm_length, rest[0][1], rest[0][2]}, RIDER_BONE_LEFT_FOREARM, -1},
      {{rest[1][0] + m.forearm_length, rest[1][1], rest[1][2]}, RIDER_BONE_RIGHT_FOREARM, -1},
      {{rest[4][0], rest[4][1] - m.shin_length, rest[4][2]}, RIDER_BONE_LEFT_SHIN, -1},
      {{rest[5][0], rest[5][1] - m.shin_length, rest[5][2]}, RIDER_BONE_RIGHT_SHIN, -1},
      {{rest[2][0], rest[2][1], rest[2][2]}, RIDER_BONE_LEFT_UPPER_ARM, -1},
      {{rest[1][0], rest[1][1], rest[1][2]}, RIDER_BONE_RIGHT_FOREARM, RIDER_BONE_RIGHT_UPPER_ARM},
      {{rest[8][0], rest[8][1], rest[8][2]}, RIDER_BONE_TORSO, -1},
  };
  std::string text = "KQ2 9 fixture\n1 0 1 1 1 7 1\n";
  for (const V &v : verts) {
    char line[256];
    snprintf(line, sizeof line, "%.7g %.7g %.7g 0 1 0 0 0", v.p[0], v.p[1], v.p[2]);
    text += line;
    // equal weights on two bones are normalised to a half each
    for (int k = 0; k < 9; k++) text += k == v.bone || k == v.bone2 ? " 1" : " 0";
    text += "\n";
  }
  text += "0 1 2\n";
  mkdir(fs_home_folder(), 0777);
  std::string path = std::string(fs_home_folder()) + "pose_fixture.kq";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
  Model *model = model_load_file(path.c_str());
  ASSERT_NE(model, nullptr);

  RiderPose p;
  RiderBones bones;
  rider_arms_pose(b, &p);
  rider_legs_pose(b, &p);
  rider_bone_frames(b, &p, &bones);
  model_skin(model, rest, bones.translation, bones.rotation, RIDER_BONES);
  float want[7][3];
  world_point(b->body[BIKE_FORK_UPPER], m.grip[0], want[0]);
  world_point(b->body[BIKE_FORK_UPPER], m.grip[1], want[1]);
  world_point(b->body[BIKE_FRAME], m.peg[0], want[2]);
  world_point(b->body[BIKE_FRAME], m.peg[1], want[3]);
  world_point(b->body[BIKE_RIDER], m.shoulder[0], want[4]);
  for (int k = 0; k < 3; k++) want[5][k] = p.elbow[1][k];
  const float mid_hip[3] = {0, m.hip[0][1], m.hip[0][2]};
  world_point(b->body[BIKE_RIDER], mid_hip, want[6]);
  for (int v = 0; v < 7; v++) EXPECT_LT(dist(model->positions + 3 * v, want[v]), 1e-4) << v;
  model_free_lods(model);
  remove(path.c_str());
}

TEST_F(RiderPoseTest, StarterRiderMeshGripsAndStands) {
  ASSERT_NE(b->rider_body_mesh, nullptr);
  ASSERT_EQ(b->rider_body_mesh->bone_count, RIDER_BONES);
  RiderPose p;
  RiderBones bones;
  rider_arms_pose(b, &p);
  rider_legs_pose(b, &p);
  rider_bone_frames(b, &p, &bones);
  // the vertices nearest each hand and foot point after skinning are close to it
  for (Model *part = b->rider_body_mesh; part; part = part->next_part)
    model_skin(part, b->model.skeleton_rest, bones.translation, bones.rotation, RIDER_BONES);
  const float *targets[4] = {p.hand[0], p.hand[1], p.foot[0], p.foot[1]};
  for (int t = 0; t < 4; t++) {
    float best = 1e9f;
    for (Model *part = b->rider_body_mesh; part; part = part->next_part)
      for (int i = 0; i < part->vertex_count; i++) best = fminf(best, dist(part->positions + 3 * i, targets[t]));
    EXPECT_LT(best, 0.25f) << t;
  }
}

TEST_F(RiderPoseTest, WheelsTouchAtTheTyreRadius) {
  const BikeModel &m = b->model;
  struct W {
    Model *mesh;
    float outer;
  } wheels[] = {{b->front_wheel_mesh, m.front_rim_radius + m.front_tube_radius},
                {b->rear_wheel_mesh, m.rear_rim_radius + m.rear_tube_radius}};
  for (const W &w : wheels) {
    ASSERT_NE(w.mesh, nullptr);
    float r = 0;
    for (Model *part = w.mesh; part; part = part->next_part)
      for (int i = 0; i < part->vertex_count; i++)
        r = fmaxf(r, hypotf(part->positions[3 * i + 1], part->positions[3 * i + 2]));
    EXPECT_NEAR(r, w.outer, 0.02f);
    EXPECT_NE(w.mesh->next_lod, nullptr);  // a coarse level for far bikes
  }
}

TEST_F(RiderPoseTest, DownedLimbsStayAboveGroundAndWithinReach) {
  b->crash_timer = 200;
  b->dab_amount = 0.5f;
  float hip[3];
  world_point(b->body[BIKE_RIDER], b->model.hip[0], hip);
  // left limb under the ground, right limb far from its hip
  for (int k = 0; k < 3; k++) b->left_limb_pos[k] = hip[k], b->right_limb_pos[k] = hip[k];
  b->left_limb_pos[1] = -1;
  b->left_limb_vel[0] = 3, b->left_limb_vel[1] = -5, b->left_limb_vel[2] = 0;
  const float fwd[3] = {-sinf(0.7f), 0, -cosf(0.7f)};
  for (int k = 0; k < 3; k++) b->right_limb_pos[k] += 6 * fwd[k];
  b->right_limb_pos[1] = 0.5f;
  b->right_limb_vel[0] = b->right_limb_vel[1] = b->right_limb_vel[2] = 0;
  rider_limbs_step(b);
  EXPECT_FLOAT_EQ(b->dab_amount, 0.5f - 4.0f / 128);
  EXPECT_GE(b->left_limb_pos[1], 0.25f - 1e-5);
  float rhip[3];
  world_point(b->body[BIKE_RIDER], b->model.hip[1], rhip);
  EXPECT_LE(dist(b->right_limb_pos, rhip), b->model.thigh_length + b->model.shin_length + 1e-4);
  // at rest the feet follow the limb points with full weight
  float l[3], r[3], lw, rw;
  rider_feet_pose(b, l, r, &lw, &rw);
  EXPECT_LT(dist(l, b->left_limb_pos), 1e-5);
  EXPECT_LT(dist(r, b->right_limb_pos), 1e-5);
  EXPECT_EQ(lw, 1);
  EXPECT_EQ(rw, 1);
  // riding again, the dab only decays
  b->crash_timer = 0;
  float before = b->left_limb_pos[1];
  rider_limbs_step(b);
  EXPECT_EQ(b->left_limb_pos[1], before);
}

TEST_F(RiderPoseTest, DabPutsTheFootDown) {
  b->dab_amount = 1;
  float l[3], r[3], lw, rw;
  rider_feet_pose(b, l, r, &lw, &rw);
  // upright and standing: both feet go to the ground beside their hips
  EXPECT_FLOAT_EQ(lw, 1);
  EXPECT_FLOAT_EQ(rw, 1);
  EXPECT_NEAR(l[1], bike_terrain_height(l[0], l[2]) + 0.125f, 1e-4);
  EXPECT_NEAR(r[1], bike_terrain_height(r[0], r[2]) + 0.125f, 1e-4);
}

TEST_F(RiderPoseTest, HunchIsUndoneExactly) {
  // shoulders pulled back from the bars so the correction applies
  const dReal *q0 = dBodyGetQuaternion(b->body[BIKE_RIDER]);
  dQuaternion q = {q0[0], q0[1], q0[2], q0[3]};
  const dReal *p0 = dBodyGetPosition(b->body[BIKE_RIDER]);
  dReal pos[3] = {p0[0], p0[1], p0[2]};
  float hip_before[3];
  world_point(b->body[BIKE_RIDER], b->model.hip[0], hip_before);
  RiderSaved saved;
  int applied = rider_hunch_apply(b, &saved);
  if (applied) {
    float hip[3];
    world_point(b->body[BIKE_RIDER], b->model.hip[0], hip);
    EXPECT_LT(dist(hip, hip_before), 1e-5);
    rider_hunch_undo(b, &saved);
  }
  const dReal *q1 = dBodyGetQuaternion(b->body[BIKE_RIDER]), *p1 = dBodyGetPosition(b->body[BIKE_RIDER]);
  for (int k = 0; k < 4; k++) EXPECT_EQ(q1[k], q[k]);
  for (int k = 0; k < 3; k++) EXPECT_EQ(p1[k], pos[k]);
}

TEST(StringReplaceSuffix, Cases) {
  struct Case {
    const char *text, *suffix, *with, *want;
  } cases[] = {
      {"@crf250.png", ".png", "_norm.png", "@crf250_norm.png"},
      {"a.png", "a.png", "", ""},
      {"a.png", ".ppm", "_x", nullptr},
      {"png", ".png", "_x", nullptr},
  };
  for (const Case &c : cases) {
    char *r = string_replace_suffix(c.text, c.suffix, c.with);
    if (c.want) {
      ASSERT_NE(r, nullptr) << c.text;
      EXPECT_STREQ(r, c.want);
    } else {
      EXPECT_EQ(r, nullptr) << c.text;
    }
    free(r);
  }
}

TEST_F(RiderPoseTest, MeshVariantsOfASkin) {
  // a skin of the form name-variant-rest selects "<mesh>-variant.kq"
  EXPECT_EQ(bike_mesh_load("@crf250_frame.kq", "@crf250-red-09.png", 1), nullptr);
  EXPECT_STREQ(con_line_back(1), "Warning: Can't load @crf250_frame-red.kq");
  // ... found in the skin's own folder when not beside the mesh
  mkdir(fs_home_folder(), 0777);
  std::string dir = std::string(fs_home_folder()) + "skins/";
  mkdir(dir.c_str(), 0777);
  FILE *f = fopen((dir + "crf250_frame-blue.kq").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("KQ1 1 0 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n", f);
  fclose(f);
  Model *m = bike_mesh_load("@crf250_frame.kq", "@skins/crf250-blue-x.png", 1);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(model_name(m), "@skins/crf250_frame-blue.kq");
  EXPECT_EQ(bike_mesh_load("@crf250_frame.kq", "@skins/crf250-green-x.png", 1), nullptr);
  EXPECT_STREQ(con_line_back(1),
               "Warning: Can't load @crf250_frame-green.kq or @skins/crf250_frame-green.kq");
  // one "-" selects no variant: the plain mesh; warnings can be off
  EXPECT_EQ(bike_mesh_load("@crf250_frame.kq", "@crf250-alt1.png", 1), b->frame_mesh);
  con_print("mark");
  EXPECT_EQ(bike_mesh_load("@nothing.kq", nullptr, 0), nullptr);
  EXPECT_STREQ(con_line_back(1), "mark");
}

}  // namespace
