// Scene arithmetic without GL: projection extents, depth conversion, picking rays,
// ghost fade, billboard depth keys, their radix sort and the same-texture look-ahead,
// and the first-person eye.
#include <math.h>
#include <string.h>

#include "world/scene/scene.h"
#include "world/track/objects.h"

// Keeps the view state that the drawing pass fills in and reads, and does its geometry on plain
// arrays. The field of view becomes half extents at depth 1, which the picking ray and the sphere
// test take as arguments. Billboards are keyed by depth, sorted into an index list, and then the
// look-ahead regroups that list by texture. Rotations are stored by row, and the view direction is
// the negated third column.
float overlay_half_width = 1.0f, overlay_half_height = 0.75f;
int scene_viewport_width, scene_viewport_height;
float listener_velocity[3];
float camera_position[3];
float camera_rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
int scene_billboards_drawn, scene_texture_changes;
float rider_fade[SCENE_RIDER_SLOTS];
float scene_model_alpha = 1.0f;

void scene_overlay_extents(int w, int h, float fov, float *hw, float *hh) {
  // Written as a negated range test so that NaN also falls back to 90 degrees.
  if (!(fov > 0 && fov < 179)) fov = 90;
  float t = tanf(fov * 3.14159265f / 360.0f);
  if (w <= 0 || h <= 0) w = 4, h = 3;
  // At 90 degrees t is 1: a 1920 x 1080 window gets 1.333 by 0.75, a 4:3 one 1 by 0.75.
  if ((float)w / (float)h > 4.0f / 3.0f) {
    *hh = 0.75f * t;
    *hw = ((float)w / (float)h) * *hh;
  } else {
    *hw = t;
    *hh = ((float)h / (float)w) * t;
  }
}

float scene_depth_to_distance(float depth) {
  float eye = (SCENE_NEAR * SCENE_FAR) / (SCENE_FAR - (SCENE_FAR - SCENE_NEAR) * depth);
  // The factor is about 1 / (SCENE_FAR - SCENE_NEAR), or 1 / 4999.75.
  return (eye - SCENE_NEAR) * 0.00020001f;
}

void scene_pick_ray(const float rot[9], float hw, float hh, int w, int h, int x, int y, float dir[3]) {
  if (w <= 0 || h <= 0) w = h = 1;
  float ox = ((2.0f * ((float)x + 0.5f) / (float)w) - 1.0f) * hw;
  float oy = (1.0f - 2.0f * ((float)y + 0.5f) / (float)h) * hh;
  double l = 0;
  for (int r = 0; r < 3; r++) {
    dir[r] = ox * rot[r * 3 + 0] + oy * rot[r * 3 + 1] - rot[r * 3 + 2];
    l += (double)dir[r] * dir[r];
  }
  l = sqrt(l);
  if (l > 0)
    for (int r = 0; r < 3; r++) dir[r] = (float)(dir[r] / l);
}

float scene_ghost_fade(float d, float g) {
  if (!(g > 0)) return 1.0f;  // no fade distance: always opaque
  // Fully transparent up to half of g, then linear: with g = 20, d = 10 gives 0, 15 gives 0.5 and
  // 20 gives 1.
  float f = (d - g / 2) / (g - g / 2);
  return f < 0 ? 0 : f > 1 ? 1 : f;
}

int32_t scene_depth_key(const float p[3], const float a[3], float extra) {
  // Keys have 1024 steps per foot, and the offset keeps points down to -16384 ft along the axis
  // non-negative. The clamps below keep the sign bit clear, so the unsigned byte sort agrees with
  // signed comparison.
  double k = floor(((double)p[0] * a[0] + (double)p[1] * a[1] + (double)p[2] * a[2] + extra) * 1024.0 + 16777216.0);
  if (k < 0) k = 0;
  if (k > 2147483647.0) k = 2147483647.0;
  return (int32_t)k;
}

int scene_billboard_list(Billboard *b, int count, int particles, const float a[3], int32_t camera_key,
                         int32_t *out, int32_t *scratch) {
  int n = 0;
  for (int i = 0; i < count; i++) {
    if (!b[i].texture || !b[i].rgba[3]) continue;
    float p[3] = {b[i].x, b[i].y, b[i].z};
    // The first `particles` entries are keyed nearer to the camera by their width, so they sort
    // later.
    b[i].depth_key = scene_depth_key(p, a, i < particles ? b[i].size * b[i].aspect : 0.0f);
    if (b[i].depth_key < camera_key) out[n++] = i;
  }
  // least significant byte first: each pass is stable, so equal keys keep list order
  int32_t *src = out, *dst = scratch;
  for (int pass = 0; pass < 4; pass++) {
    int shift = pass * 8, start[257];
    memset(start, 0, sizeof start);
    // Counting one place up makes the running sum give each byte value's first output position.
    for (int i = 0; i < n; i++) start[(((uint32_t)b[src[i]].depth_key >> shift) & 255) + 1]++;
    for (int k = 0; k < 256; k++) start[k + 1] += start[k];
    for (int i = 0; i < n; i++) dst[start[((uint32_t)b[src[i]].depth_key >> shift) & 255]++] = src[i];
    int32_t *t = src;
    src = dst;
    dst = t;
  }
  // four passes end back in out
  out[n] = -1;
  return n;
}

static float cross_xz(const float u[2], const float v[2]) { return u[0] * v[1] - u[1] * v[0]; }

static void segment(const Billboard *b, const float r[3], const float cam[3], float s[2], float e[2]) {
  float half = b->size * b->aspect * 0.5f;
  float cx = b->x - cam[0], cz = b->z - cam[2];
  s[0] = cx - r[0] * half;
  s[1] = cz - r[2] * half;
  e[0] = cx + r[0] * half;
  e[1] = cz + r[2] * half;
}

void scene_billboard_lookahead(const Billboard *b, int32_t *list, int n, int lookahead, const float r[3],
                               const float cam[3]) {
  if (lookahead <= 1) return;
  for (int i = 0; i + 1 < n; i++) {
    uint32_t tex = b[list[i]].texture;
    int found = -1;
    for (int j = i + 1; j < n && j < i + lookahead; j++)
      if (b[list[j]].texture == tex) {
        found = j;
        break;
      }
    if (found <= i + 1) continue;
    float bs[2], be[2];
    segment(&b[list[found]], r, cam, bs, be);
    int ok = 1;
    for (int k = i + 1; k < found && ok; k++) {
      float ks[2], ke[2];
      segment(&b[list[k]], r, cam, ks, ke);
      // Moving the match forward draws it before entry k, which is harmless only if the two don't
      // overlap sideways from the eye: k ends left of the match's start, or the reverse. For ke =
      // (-1, -5) and bs = (1, -5) the cross product is 10, so they are apart.
      ok = cross_xz(ke, bs) >= 0 || cross_xz(be, ks) >= 0;
    }
    if (!ok) continue;
    int32_t moved = list[found];
    // The skipped entries shift back one place and keep their own depth order.
    memmove(&list[i + 2], &list[i + 1], sizeof(int32_t) * (size_t)(found - i - 1));
    list[i + 1] = moved;
  }
}

void scene_first_person_eye(float height, float eye[3]) {
  static const float a[3] = {0.0f, 0.5f, -0.4f}, b[3] = {0.0f, 1.0583830f, -1.1933695f};
  if (!(height >= 0)) height = 0;
  if (height > 1) height = 1;
  for (int i = 0; i < 3; i++) eye[i] = a[i] + (b[i] - a[i]) * height;
}

void scene_pitch_rotation(float rot[9], float degrees) {
  float c = cosf(degrees * 3.14159265f / 180.0f), s = sinf(degrees * 3.14159265f / 180.0f);
  for (int r = 0; r < 3; r++) {
    // Both old values are needed for both new columns, so they are saved before either is
    // overwritten.
    float c1 = rot[r * 3 + 1], c2 = rot[r * 3 + 2];
    rot[r * 3 + 1] = c1 * c - c2 * s;
    rot[r * 3 + 2] = c1 * s + c2 * c;
  }
}

int scene_sphere_in_view(const float cam[3], const float rot[9], float hw, float hh, const float p[3], float radius) {
  float d[3] = {p[0] - cam[0], p[1] - cam[1], p[2] - cam[2]};
  float e[3];
  // Multiplying by the transpose gives the offset along right, up and back, hence the sign change
  // for depth.
  for (int c = 0; c < 3; c++) e[c] = d[0] * rot[0 + c] + d[1] * rot[3 + c] + d[2] * rot[6 + c];
  float depth = -e[2];
  if (depth + radius < SCENE_NEAR || depth - radius > SCENE_FAR) return 0;
  // distance to each side plane through the eye: the plane's normal has length sqrt(1 + h^2)
  if (fabsf(e[0]) - depth * hw > radius * sqrtf(1 + hw * hw)) return 0;
  if (fabsf(e[1]) - depth * hh > radius * sqrtf(1 + hh * hh)) return 0;
  return 1;
}
