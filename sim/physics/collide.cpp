// Torus and sphere against one triangle, all in single precision.
#include "sim/physics/collide.h"

#include "sim/physics/vec3f.h"

static const float kTouch = 9.536743e-07f;  // 2^-20: "the circle touches"
static const float kNewtonMin = 9.313226e-10f;  // 2^-30
// Far above the rounding of distances at field coordinates (about 1e-4 ft at
// 2048 ft): a bound must clear the limit by this much before work is skipped.
static const float kMargin = 1.0f / 256.0f;

// Removes the component of v along a (a of any non-zero length).
static void remove_axial(float out[3], const float v[3], const float a[3]) {
  float aa = v3_len2(a);
  if (!(aa > 0.0f)) {
    v3_copy(out, v);
    return;
  }
  v3_mad(out, v, a, -v3_dot(v, a) / aa);
}

// The radial offset q of p from the axis, with the on-axis candidates applied;
// never shorter than the threshold unless a itself is degenerate.
static void radial_offset(float q[3], const float c[3], const float a[3], float R, const float p[3]) {
  float d[3];
  v3_sub(d, p, c);
  remove_axial(q, d, a);
  float limit = 1e-6f * R;
  for (int k = 0; !(v3_len2(q) >= limit) && k < 8; k++) {
    float cand[3] = {(k & 1) ? R : 0.0f, (k & 2) ? R : 0.0f, (k & 4) ? R : 0.0f};
    remove_axial(q, cand, a);
  }
  if (!(v3_len2(q) > 0.0f)) v3_set(q, 1.0f, 0.0f, 0.0f);  // a zero radius and axis: any direction
}

void circle_closest_point(float out[3], const float c[3], const float a[3], float R, const float p[3]) {
  float q[3];
  radial_offset(q, c, a, R, p);
  v3_mad(out, c, q, R / v3_len(q));
}

int contact_line_plane_intersect(float out[3], const float p[3], const float d[3], const float q[3],
                                 const float n[3]) {
  float den = v3_dot(d, n);
  if (den == 0.0f || !isfinite(den)) {
    v3_copy(out, p);
    return 0;
  }
  float qp[3];
  v3_sub(qp, q, p);
  v3_mad(out, p, d, v3_dot(qp, n) / den);
  return 1;
}

void circle_point_offset(float out[3], const float c[3], const float a[3], float R, const float p[3],
                         float x, const float u[3]) {
  float m[3];
  circle_closest_point(m, c, a, R, p);
  v3_mad(out, m, u, -x);
}

static void tri_normal(float N[3], const float tri[3][3]) {
  float e0[3], e1[3];
  v3_sub(e0, tri[1], tri[0]);
  v3_sub(e1, tri[2], tri[0]);
  v3_cross(N, e0, e1);
}

static void edge(float e[3], const float tri[3][3], int k) { v3_sub(e, tri[(k + 1) % 3], tri[k]); }

// (p - T_k) . (e_k x n) > 0: p lies outside edge k against the plane normal n.
static int outside_edge(const float tri[3][3], int k, const float n[3], const float p[3]) {
  float e[3], m[3], d[3];
  edge(e, tri, k);
  v3_cross(m, e, n);
  v3_sub(d, p, tri[k]);
  return v3_dot(d, m) > 0.0f;
}

static int outside_any(const float tri[3][3], const float n[3], const float p[3]) {
  return outside_edge(tri, 0, n, p) || outside_edge(tri, 1, n, p) || outside_edge(tri, 2, n, p);
}

static const float kUp[3] = {0.0f, 1.0f, 0.0f};

float sphere_triangle_depth(float point[3], float normal[3], const float c[3], float rho,
                            const float tri[3][3]) {
  float N[3];
  tri_normal(N, tri);
  float nl = v3_len(N);
  if (!(nl > 0.0f) || !v3_finite(c)) return 0.0f;  // degenerate triangle or centre: no contact

  if (outside_any(tri, N, c)) {
    const float *near = nullptr;
    float foot[3];
    for (int k = 0; k < 3 && !near; k++) {
      float e[3], d[3];
      edge(e, tri, k);
      v3_sub(d, c, tri[k]);
      float ee = v3_len2(e);
      if (!(ee > 0.0f)) continue;
      float t = v3_dot(d, e) / ee;
      if (t >= 0.0f && t <= 1.0f) {
        v3_mad(foot, tri[k], e, t);
        near = foot;
      }
    }
    if (!near) {
      float best = 0.0f;
      for (int j = 0; j < 3; j++) {
        float d[3];
        v3_sub(d, c, tri[j]);
        float l2 = v3_len2(d);
        if (!near || l2 < best) {
          best = l2;
          near = tri[j];
        }
      }
    }
    float n[3];
    v3_sub(n, c, near);
    float dist = v3_len(n);
    if (dist > 0.0f) {
      v3_scale(n, n, 1.0f / dist);
    } else {
      v3_scale(n, N, 1.0f / nl);  // centre on the boundary itself: the face normal
    }
    v3_copy(normal, n);
    v3_mad(point, c, n, -rho);
    return rho - dist;
  }

  float Nh[3], d[3];
  v3_scale(Nh, N, 1.0f / nl);
  v3_sub(d, c, tri[0]);
  float depth = rho - v3_dot(Nh, d);
  if (depth <= 2.0f * rho) {
    v3_copy(normal, Nh);
    v3_mad(point, c, Nh, -rho);
    return depth;
  }
  // More than the radius below the plane: only inside the vertical prism does it
  // still count, and then it is pushed straight up.
  if (outside_any(tri, kUp, c)) return 0.0f;
  v3_copy(normal, kUp);
  v3_mad(point, c, kUp, -rho);
  return depth;
}

// Q(t) and Q'(t) of the edge quartic.
struct Quartic {
  float q[5];
};

static float quartic_eval(const Quartic &Q, float t) {
  return (((Q.q[4] * t + Q.q[3]) * t + Q.q[2]) * t + Q.q[1]) * t + Q.q[0];
}
static float quartic_deriv(const Quartic &Q, float t) {
  return ((4.0f * Q.q[4] * t + 3.0f * Q.q[3]) * t + 2.0f * Q.q[2]) * t + Q.q[1];
}

static float newton(const Quartic &Q, float t) {
  int accepted = 0;
  float qt = quartic_eval(Q, t);
  while (accepted < 4) {
    float dq = quartic_deriv(Q, t);
    if (!(fabsf(dq) >= kNewtonMin)) break;
    float tn = t - qt / dq;
    float qn = quartic_eval(Q, tn);
    if (!(fabsf(qn) <= fabsf(qt))) break;
    t = tn;
    qt = qn;
    accepted++;
  }
  return t;
}

// Distance from p to the centre circle, with the circle's nearest point.
static float circle_distance(float m[3], const float c[3], const float a[3], float R, const float p[3]) {
  circle_closest_point(m, c, a, R, p);
  float d[3];
  v3_sub(d, m, p);
  return v3_len(d);
}

// torus_triangle_solve with a cut-off: an edge whose every point is farther
// than cutoff from the circle (by the bound | |p - c| - R | <= distance) skips
// the quartic. When nothing comes within the cut-off the result is a lower
// bound above it and the point and normal are only placeholders.
static float solve_within(float point[3], float normal[3], const float c[3], const float a[3], float R,
                          float r, const float tri[3][3], const float N[3], float cutoff) {
  float aa = v3_len2(a);
  if (!(aa > 0.0f)) aa = 1.0f;
  float best = 0.0f;
  int winner = -1;
  float edge_point[3][3];

  for (int k = 0; k < 3; k++) {
    float e[3], u[3];
    edge(e, tri, k);
    v3_sub(u, tri[k], c);  // p(t) - c = u + t e
    float ee = v3_len2(e);
    if (!(ee > 0.0f)) {
      v3_copy(edge_point[k], tri[k]);
      float m[3];
      float dist = circle_distance(m, c, a, R, tri[k]);
      if (winner < 0 || dist < best) { best = dist; winner = k; }
      continue;
    }
    float ue = v3_dot(u, e), uu = v3_len2(u), ua = v3_dot(u, a), ea = v3_dot(e, a);
    {
      float tc = clampf(-ue / ee, 0.0f, 1.0f), near[3], far1[3];
      v3_mad(near, u, e, tc);
      v3_add(far1, u, e);
      float dmin = v3_len(near), dmax = sqrtf(maxf(uu, v3_len2(far1)));
      float lower = dmin > R ? dmin - R : (dmax < R ? R - dmax : 0.0f);
      // The circle lies in the plane through c across a: no point of the edge
      // is nearer to it than the edge's least distance from that plane (the
      // margin keeps rounding from deciding an edge within reach).
      float h0 = ua, h1 = ua + ea, hmin = 0.0f;
      if ((h0 > 0.0f && h1 > 0.0f) || (h0 < 0.0f && h1 < 0.0f)) hmin = minf(fabsf(h0), fabsf(h1)) / sqrtf(aa);
      if (lower > cutoff || hmin > cutoff + kMargin) {
        if (!(lower > cutoff)) lower = hmin;
        v3_add(edge_point[k], c, near);
        if (winner < 0 || lower < best) { best = lower; winner = k; }
        continue;
      }
    }
    // s^2 = S0 + 2 S1 t + S2 t^2; rho^2 = P0 + 2 P1 t + P2 t^2. With the half
    // derivatives s' = S1 + S2 t and p' = P1 + P2 t the stationary condition is
    // Q = R^2 p'^2 - s'^2 rho^2 (a quarter of the full form: the common factor 4 cancels).
    float S1 = ue, S2 = ee;
    float P0 = uu - ua * ua / aa, P1 = ue - ua * ea / aa, P2 = ee - ea * ea / aa;
    float R2 = R * R;
    // s'^2 = A0 + A1 t + A2 t^2
    float A0 = S1 * S1, A1 = 2.0f * S1 * S2, A2 = S2 * S2;
    // rho^2 = B0 + B1 t + B2 t^2
    float B0 = P0, B1 = 2.0f * P1, B2 = P2;
    Quartic Q;
    Q.q[0] = R2 * P1 * P1 - A0 * B0;
    Q.q[1] = R2 * 2.0f * P1 * P2 - (A0 * B1 + A1 * B0);
    Q.q[2] = R2 * P2 * P2 - (A0 * B2 + A1 * B1 + A2 * B0);
    Q.q[3] = -(A1 * B2 + A2 * B1);
    Q.q[4] = -(A2 * B2);

    float cT[3];
    v3_sub(cT, c, tri[k]);
    float t0 = v3_dot(cT, e) / ee;
    float ea_[3], h[3];
    v3_cross(ea_, e, a);
    v3_cross(h, a, ea_);
    float delta;
    float hl2 = v3_len2(h);
    if (hl2 >= 1e-6f * R && hl2 > 0.0f) {
      float hs[3];
      v3_scale(hs, h, R / sqrtf(hl2));
      delta = fabsf(v3_dot(hs, e)) / ee;
    } else {
      delta = 0.001f * R;
    }
    float ts[2] = {newton(Q, t0 - delta), newton(Q, t0 + delta)};
    float kbest = 0.0f;
    for (int s = 0; s < 2; s++) {
      float t = clampf(ts[s], 0.0f, 1.0f);
      float p[3], m[3];
      v3_mad(p, tri[k], e, t);
      float dist = circle_distance(m, c, a, R, p);
      if (s == 0 || dist < kbest) {
        kbest = dist;
        v3_copy(edge_point[k], p);
      }
    }
    if (winner < 0 || kbest < best) { best = kbest; winner = k; }
  }

  for (int j = 0; j < 3; j++) {
    float d[3], q[3];
    v3_sub(d, tri[j], c);
    // A vertex farther than R + best from c cannot come nearer than best to the disc.
    float reach = R + best + kMargin;
    if (v3_len2(d) > reach * reach) continue;
    remove_axial(q, d, a);
    float ql = v3_len(q);
    if (ql > R) v3_scale(q, q, R / ql);
    float s[3];
    v3_add(s, c, q);
    v3_sub(s, s, tri[j]);
    float dist = v3_len(s);
    if (dist < best) { best = dist; winner = 3 + j; }
  }

  if (winner >= 3) {
    int j = winner - 3;
    float d[3];
    v3_sub(d, tri[j], c);
    v3_copy(point, tri[j]);
    float sgn = v3_dot(d, a) > 0.0f ? -1.0f : 1.0f;
    v3_scale(normal, a, sgn);
    return best;
  }

  if (best > cutoff) {
    v3_copy(point, c);
    v3_copy(normal, kUp);
    return best;
  }
  int k = winner;
  float m[3];
  circle_closest_point(m, c, a, R, edge_point[k]);
  if (best > kTouch) {
    v3_copy(point, edge_point[k]);
    v3_sub(normal, m, edge_point[k]);
    return best;
  }
  float mc[3], w[3], e[3], n[3];
  v3_sub(mc, m, c);
  v3_cross(w, mc, a);
  if (v3_dot(w, N) < 0.0f) v3_scale(w, w, -1.0f);
  edge(e, tri, k);
  v3_cross(n, e, w);
  if (v3_len2(n) < kTouch) v3_copy(n, N);
  v3_normalise_or(n, 0.0f, 1.0f, 0.0f);
  v3_copy(normal, n);
  v3_mad(point, m, n, -r);
  return best;
}

float torus_triangle_solve(float point[3], float normal[3], const float c[3], const float a[3], float R,
                           float r, const float tri[3][3], const float N[3]) {
  return solve_within(point, normal, c, a, R, r, tri, N, INFINITY);
}

// Positive depths are exact; a contact that cannot reach the tube reports some
// non-positive value.
float torus_triangle_depth(float point[3], float normal[3], const float c[3], const float a[3], float R,
                           float r, const float tri[3][3]) {
  return torus_triangle_depth_over(point, normal, c, a, R, r, tri, -INFINITY);
}

float torus_triangle_depth_over(float point[3], float normal[3], const float c[3], const float a[3], float R,
                                float r, const float tri[3][3], float floor) {
  float N[3];
  tri_normal(N, tri);
  float nl = v3_len(N);
  if (!(nl > 0.0f) || !v3_finite(c) || !v3_finite(a) || !(v3_len2(a) > 0.0f)) return 0.0f;
  float Nh[3];
  v3_scale(Nh, N, 1.0f / nl);

  // Direction within the wheel plane pointing away from the triangle's front side.
  float na[3], d[3];
  v3_cross(na, N, a);
  v3_cross(d, na, a);
  if (v3_dot(d, N) > 0.0f) v3_scale(d, d, -1.0f);
  if (!(v3_len2(d) > 1e-30f)) {
    // Axle along the normal (a wheel lying flat): every radial direction is as low
    // as any other, so any perpendicular to the axle will do.
    float zero[3] = {0.0f, 0.0f, 0.0f};
    radial_offset(d, zero, a, 1.0f, zero);
  }
  v3_normalise_or(d, 0.0f, -1.0f, 0.0f);
  float L[3], H[3];
  v3_mad(L, c, d, R);
  v3_mad(H, c, d, -R);
  float dl[3], dh[3];
  v3_sub(dl, L, tri[0]);
  v3_sub(dh, H, tri[0]);
  float sl = v3_dot(dl, N), sh = v3_dot(dh, N);

  if (sl <= 0.0f && sh > 0.0f) {
    // The circle cuts the plane.
    float X[3];
    contact_line_plane_intersect(X, c, d, tri[0], N);
    if (!outside_any(tri, N, X)) {
      float m[3];
      circle_closest_point(m, c, a, R, L);
      v3_copy(normal, Nh);
      v3_mad(point, m, Nh, -r);
      return r - v3_dot(dl, Nh);
    }
    int side[3];
    for (int k = 0; k < 3; k++) {
      float tk[3];
      v3_sub(tk, tri[k], c);
      side[k] = v3_dot(a, tk) <= 0.0f;
    }
    for (int k = 0; k < 3; k++) {
      if (!outside_edge(tri, k, N, X) || side[k] == side[(k + 1) % 3]) continue;
      float e[3], Y[3];
      edge(e, tri, k);
      contact_line_plane_intersect(Y, tri[k], e, c, a);
      float yc[3];
      v3_sub(yc, Y, c);
      if (!(v3_len2(yc) < R * R)) continue;
      float w[3], n[3], m[3];
      v3_cross(w, yc, a);
      if (v3_dot(w, N) < 0.0f) v3_scale(w, w, -1.0f);
      v3_cross(n, e, w);
      v3_normalise_or(n, Nh[0], Nh[1], Nh[2]);
      circle_closest_point(m, c, a, R, Y);
      v3_copy(normal, n);
      v3_mad(point, m, n, -r);
      return r - kTouch;
    }
  } else if (sl <= 0.0f) {
    // The whole circle is behind the plane.
    if (!outside_any(tri, kUp, c)) {
      v3_copy(point, L);
      v3_copy(normal, kUp);
      return 2.0f * R;
    }
  } else {
    // The lowest point is in front of the plane.
    float h = v3_dot(dl, Nh);
    if (outside_any(tri, N, L)) {
      // No point of the circle is nearer the triangle than its lowest point is
      // to the plane: r - h bounds the depth (the margin covers the rounding).
      if (r - h + kMargin <= floor) return r - h;
      return r - solve_within(point, normal, c, a, R, r, tri, N, r);
    }
    float F[3], m[3];
    v3_mad(F, L, Nh, -h);
    circle_closest_point(m, c, a, R, F);
    v3_copy(normal, Nh);
    v3_mad(point, m, Nh, -r);
    return r - h;
  }
  return r - solve_within(point, normal, c, a, R, r, tri, N, r);
}
