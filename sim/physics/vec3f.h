// Small single-precision vector helpers shared by the physics files.
#ifndef SIM_PHYSICS_VEC3F_H
#define SIM_PHYSICS_VEC3F_H

#include <math.h>

static inline void v3_set(float o[3], float x, float y, float z) { o[0] = x; o[1] = y; o[2] = z; }
static inline void v3_copy(float o[3], const float a[3]) { o[0] = a[0]; o[1] = a[1]; o[2] = a[2]; }
static inline void v3_sub(float o[3], const float a[3], const float b[3]) {
  o[0] = a[0] - b[0]; o[1] = a[1] - b[1]; o[2] = a[2] - b[2];
}
static inline void v3_add(float o[3], const float a[3], const float b[3]) {
  o[0] = a[0] + b[0]; o[1] = a[1] + b[1]; o[2] = a[2] + b[2];
}
static inline void v3_scale(float o[3], const float a[3], float s) {
  o[0] = a[0] * s; o[1] = a[1] * s; o[2] = a[2] * s;
}
// o = a + b * s
static inline void v3_mad(float o[3], const float a[3], const float b[3], float s) {
  o[0] = a[0] + b[0] * s; o[1] = a[1] + b[1] * s; o[2] = a[2] + b[2] * s;
}
static inline float v3_dot(const float a[3], const float b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static inline float v3_len2(const float a[3]) { return v3_dot(a, a); }
static inline float v3_len(const float a[3]) { return sqrtf(v3_dot(a, a)); }
static inline void v3_cross(float o[3], const float a[3], const float b[3]) {
  float x = a[1] * b[2] - a[2] * b[1];
  float y = a[2] * b[0] - a[0] * b[2];
  float z = a[0] * b[1] - a[1] * b[0];
  o[0] = x; o[1] = y; o[2] = z;
}
// Normalises in place; a zero or non-finite vector becomes the fallback and 0 is returned.
static inline int v3_normalise_or(float a[3], float fx, float fy, float fz) {
  float l2 = v3_len2(a);
  if (!(l2 > 1e-30f) || !isfinite(l2)) {
    v3_set(a, fx, fy, fz);
    return 0;
  }
  float inv = 1.0f / sqrtf(l2);
  v3_scale(a, a, inv);
  return 1;
}
static inline int v3_finite(const float a[3]) {
  return isfinite(a[0]) && isfinite(a[1]) && isfinite(a[2]);
}
// fmaxf and fminf without the library call (a NaN argument gives the other one).
static inline float maxf(float a, float b) { return (b > a || a != a) ? b : a; }
static inline float minf(float a, float b) { return (b < a || a != a) ? b : a; }
// NaN-safe clamp: a NaN becomes lo.
static inline float clampf(float x, float lo, float hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}

#endif
