// Primitive meshes and the "KQ" writer of the pack builder.
#include "tools/mesh_build.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "tools/pack.h"

// Builds triangle meshes from simple solids and prints them as text. Primitives append vertices
// and part-local indices to the part they are given, so several can share one part. Round shapes
// pass their segment counts through mb_segments, which reads a global scale, so that scale must be
// set before the geometry is built. Triangle order is settled only in mb_kq_text, which compares
// each triangle with its vertex normals; a primitive therefore has to get its normals right, not
// its winding.
static const float kPi = 3.14159265358979f;

float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(V3 a) { return sqrtf(dot(a, a)); }
V3 unit(V3 a) {
  float l = length(a);
  // A zero vector yields +y instead of a division by zero, so callers always get a usable
  // direction.
  return l > 0 ? a * (1.0f / l) : v3(0, 1, 0);
}
V3 rotate(V3 v, V3 k, float ang) {
  // Rodrigues' formula, which holds only for a unit k. Turning (1, 0, 0) about +y by a quarter
  // turn gives (0, 0, -1).
  float c = cosf(ang), s = sinf(ang);
  return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c));
}

UvRect uv_cell(int c, int r, int n, int cw, int ch) {
  // half a texel of a 256 image inside the cell keeps filtering from bleeding
  const float m = 1.5f / 256.0f, s = 1.0f / (float)n;
  // With n = 4 and c = 1 the cell spans 0.25 to 0.5, and the inset of 1.5/256 leaves about 0.2559
  // to 0.4941.
  return UvRect{c * s + m, r * s + m, (c + cw) * s - m, (r + ch) * s - m};
}

MPart &MMesh::part(float shininess, float r, float g, float b, float R) {
  // Growing the vector can move the parts, so a reference from an earlier call must not be used
  // after this one.
  parts.emplace_back();
  MPart &p = parts.back();
  p.shininess = shininess;
  p.R = R;
  p.spec[0] = r, p.spec[1] = g, p.spec[2] = b;
  return p;
}

static uint32_t add_vert(MPart &p, V3 pos, V3 n, float u, float t) {
  MVert v;
  v.p = pos;
  v.n = unit(n);
  v.u = u;
  v.t = t;
  // Weights start at zero, so a weight function needs to set only the bones it uses. Without one,
  // bone must be below MB_MAX_BONES, as it indexes the array directly.
  memset(v.w, 0, sizeof v.w);
  if (p.weight_fn)
    p.weight_fn(pos, v.w);
  else if (p.bone >= 0)
    v.w[p.bone] = 1;
  p.v.push_back(v);
  return (uint32_t)(p.v.size() - 1);
}

static void tri(MPart &p, uint32_t a, uint32_t b, uint32_t c) {
  p.idx.push_back(a);
  p.idx.push_back(b);
  p.idx.push_back(c);
}

static float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// Shared by all round primitives; code that lowers it for a coarser level has to put it back to 1
// afterwards.
float mb_segment_scale = 1.0f;

// Scales a count but never raises it above n. At scale 0.25, 12 becomes 3, while 5 rounds to 1 and
// is lifted to a least of 3; a request already below the least, such as 2, is kept as it is.
int mb_segments(int n, int least) {
  int k = (int)lroundf((float)n * mb_segment_scale);
  if (k > n) k = n;
  return k < least ? (n < least ? n : least) : k;
}

void mb_quad(MPart &p, V3 a, V3 b, V3 c, V3 d, UvRect uv) {
  // The normal comes from the corner order at a alone, so the corners should lie in one plane, and
  // reversing them turns the face round.
  V3 n = unit(cross(b - a, d - a));
  uint32_t i0 = add_vert(p, a, n, uv.u0, uv.t1), i1 = add_vert(p, b, n, uv.u1, uv.t1);
  uint32_t i2 = add_vert(p, c, n, uv.u1, uv.t0), i3 = add_vert(p, d, n, uv.u0, uv.t0);
  tri(p, i0, i1, i2);
  tri(p, i0, i2, i3);
}

void mb_box(MPart &p, V3 c, V3 h, V3 ax, V3 ay, V3 az, UvRect uv) {
  V3 X = ax * h.x, Y = ay * h.y, Z = az * h.z;
  // In each row u x v points along n when ax, ay, az are right-handed. Mirrored axes would turn
  // the normals inwards, and the writer would wind the triangles to match.
  struct Face {
    V3 n, u, v;
  } faces[6] = {{X, Z * -1, Y}, {X * -1, Z, Y}, {Y, X, Z * -1},
                {Y * -1, X, Z}, {Z, X, Y},     {Z * -1, X * -1, Y}};
  for (const Face &f : faces) {
    V3 o = c + f.n;
    mb_quad(p, o - f.u - f.v, o + f.u - f.v, o + f.u + f.v, o - f.u + f.v, uv);
  }
}

void mb_tube(MPart &p, V3 a, V3 b, float rax, float ray, float rbx, float rby, V3 side, int segs,
             UvRect uv, bool caps) {
  segs = mb_segments(segs, 3);
  V3 ax = b - a;
  float len = length(ax);
  // A tube without length has no axis, so nothing is appended; the negated test also catches NaN.
  if (!(len > 0)) return;
  V3 k = ax * (1.0f / len);
  V3 sx = side - k * dot(side, k);
  // A side vector along the axis leaves nothing after projection, as with a tube along x and the
  // default side. A world axis that isn't nearly parallel to the tube replaces it.
  if (length(sx) < 1e-4f) sx = fabsf(k.x) < 0.9f ? v3(1, 0, 0) : v3(0, 0, 1), sx = sx - k * dot(sx, k);
  sx = unit(sx);
  V3 sy = cross(k, sx);
  uint32_t base = (uint32_t)p.v.size();
  for (int end = 0; end < 2; end++) {
    float rx = end ? rbx : rax, ry = end ? rby : ray;
    V3 o = end ? b : a;
    // The last vertex repeats the first position with the other end of the u range; sharing one
    // vertex would squeeze the whole texture backwards into the last segment.
    for (int i = 0; i <= segs; i++) {
      float ang = 2 * kPi * i / segs, c = cosf(ang), s = sinf(ang);
      V3 pos = o + sx * (rx * c) + sy * (ry * s);
      // section normal, tilted by the taper
      V3 n = unit(sx * (c / (rx > 0 ? rx : 1e-3f)) + sy * (s / (ry > 0 ? ry : 1e-3f)));
      // Tilts the normal by the slope of the wall: radii 0.3 to 0.1 over length 1 give 0.2 towards
      // b, the narrower end.
      float taper = ((rax + ray) - (rbx + rby)) * 0.5f / len;
      n = unit(n + k * taper);
      add_vert(p, pos, n, lerpf(uv.u0, uv.u1, (float)i / segs), end ? uv.t0 : uv.t1);
    }
  }
  for (int i = 0; i < segs; i++) {
    // Each ring holds segs + 1 vertices, so the ring at b starts at base + segs + 1.
    uint32_t a0 = base + i, a1 = base + i + 1, b0 = base + segs + 1 + i, b1 = b0 + 1;
    tri(p, a0, a1, b1);
    tri(p, a0, b1, b0);
  }
  if (!caps) return;
  for (int end = 0; end < 2; end++) {
    float rx = end ? rbx : rax, ry = end ? rby : ray;
    V3 o = end ? b : a, n = end ? k : k * -1;
    float cu = (uv.u0 + uv.u1) * 0.5f, ct = (uv.t0 + uv.t1) * 0.5f;
    // Caps get their own centre and rim vertices, because the wall's vertices carry sideways
    // normals and would round off the edge in shading.
    uint32_t ci = add_vert(p, o, n, cu, ct);
    uint32_t first = (uint32_t)p.v.size();
    for (int i = 0; i <= segs; i++) {
      float ang = 2 * kPi * i / segs, c = cosf(ang), s = sinf(ang);
      add_vert(p, o + sx * (rx * c) + sy * (ry * s), n, cu + (uv.u1 - uv.u0) * 0.5f * c,
               ct + (uv.t1 - uv.t0) * 0.5f * s);
    }
    for (int i = 0; i < segs; i++) tri(p, ci, first + i, first + i + 1);
  }
}

void mb_pipe(MPart &p, const std::vector<V3> &pts, float r, int segs, UvRect uv) {
  segs = mb_segments(segs, 3);
  size_t n = pts.size();
  if (n < 2) return;
  // parallel-transported section frame
  V3 t0 = unit(pts[1] - pts[0]);
  V3 sx = fabsf(t0.y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0);
  sx = unit(sx - t0 * dot(sx, t0));
  float total = 0;
  // The full length is needed first, so that t can follow the distance travelled and the texture
  // doesn't stretch on long spans.
  for (size_t i = 1; i < n; i++) total += length(pts[i] - pts[i - 1]);
  float run = 0;
  uint32_t base = (uint32_t)p.v.size();
  for (size_t i = 0; i < n; i++) {
    V3 t;
    if (i == 0) t = unit(pts[1] - pts[0]);
    else if (i + 1 == n) t = unit(pts[i] - pts[i - 1]);
    else t = unit(unit(pts[i] - pts[i - 1]) + unit(pts[i + 1] - pts[i]));
    // Carrying the previous side vector over and removing only its part along the new tangent
    // keeps the rings from twisting against each other at bends.
    sx = unit(sx - t * dot(sx, t));
    V3 sy = cross(t, sx);
    if (i > 0) run += length(pts[i] - pts[i - 1]);
    for (int k = 0; k <= segs; k++) {
      float ang = 2 * kPi * k / segs;
      V3 d = sx * cosf(ang) + sy * sinf(ang);
      add_vert(p, pts[i] + d * r, d, lerpf(uv.u0, uv.u1, (float)k / segs),
               lerpf(uv.t1, uv.t0, total > 0 ? run / total : 0));
    }
  }
  for (size_t i = 0; i + 1 < n; i++)
    for (int k = 0; k < segs; k++) {
      uint32_t a0 = base + (uint32_t)(i * (segs + 1) + k), a1 = a0 + 1;
      uint32_t b0 = a0 + segs + 1, b1 = b0 + 1;
      tri(p, a0, a1, b1);
      tri(p, a0, b1, b0);
    }
}

void mb_ellipsoid(MPart &p, V3 c, V3 r, V3 ax, V3 ay, V3 az, int segs, int rings, UvRect uv) {
  segs = mb_segments(segs, 4);
  rings = mb_segments(rings, 3);
  uint32_t base = (uint32_t)p.v.size();
  for (int j = 0; j <= rings; j++) {
    float th = kPi * j / rings;  // 0 at +y
    float sy = cosf(th), sr = sinf(th);
    for (int i = 0; i <= segs; i++) {
      float ph = 2 * kPi * i / segs;
      float lx = sr * cosf(ph), lz = sr * sinf(ph), ly = sy;
      V3 pos = c + ax * (r.x * lx) + ay * (r.y * ly) + az * (r.z * lz);
      // Dividing by the radii gives the true normal of a stretched sphere, so no radius may be
      // zero.
      V3 n = ax * (lx / r.x) + ay * (ly / r.y) + az * (lz / r.z);
      add_vert(p, pos, n, lerpf(uv.u0, uv.u1, (float)i / segs), lerpf(uv.t0, uv.t1, (float)j / rings));
    }
  }
  for (int j = 0; j < rings; j++)
    for (int i = 0; i < segs; i++) {
      uint32_t a0 = base + j * (segs + 1) + i, a1 = a0 + 1, b0 = a0 + segs + 1, b1 = b0 + 1;
      // At the poles a whole row of vertices falls on one point, so the triangle that would have
      // no area is skipped there. With 12 segments and 6 rings that leaves 2 * 12 * 5 = 120
      // triangles.
      if (j > 0) tri(p, a0, a1, b1);
      if (j + 1 < rings) tri(p, a0, b1, b0);
    }
}

void mb_torus_x(MPart &p, V3 c, float R, float r, float a0, float a1, int segs, int tsegs, UvRect uv) {
  segs = mb_segments(segs, 6);
  tsegs = mb_segments(tsegs, 2);
  uint32_t base = (uint32_t)p.v.size();
  for (int i = 0; i <= segs; i++) {
    float ph = 2 * kPi * i / segs;
    V3 d = v3(0, cosf(ph), sinf(ph));
    for (int j = 0; j <= tsegs; j++) {
      // The tube's section is an open arc from a0 to a1 and isn't closed here: -2.4 to 2.4 leaves
      // a gap on the side facing the axis.
      float a = lerpf(a0, a1, (float)j / tsegs);
      V3 n = d * cosf(a) + v3(1, 0, 0) * sinf(a);
      V3 pos = c + d * (R + r * cosf(a)) + v3(r * sinf(a), 0, 0);
      add_vert(p, pos, n, lerpf(uv.u0, uv.u1, (float)i / segs), lerpf(uv.t0, uv.t1, (float)j / tsegs));
    }
  }
  for (int i = 0; i < segs; i++)
    for (int j = 0; j < tsegs; j++) {
      uint32_t a = base + i * (tsegs + 1) + j, b = a + 1, cc = a + tsegs + 1, d = cc + 1;
      tri(p, a, b, d);
      tri(p, a, d, cc);
    }
}

void mb_disc_x(MPart &p, V3 c, float r0, float r1, bool plus, int segs, UvRect uv) {
  segs = mb_segments(segs, 3);
  V3 n = v3(plus ? 1.0f : -1.0f, 0, 0);
  uint32_t base = (uint32_t)p.v.size();
  float cu = (uv.u0 + uv.u1) * 0.5f, ct = (uv.t0 + uv.t1) * 0.5f;
  float hu = (uv.u1 - uv.u0) * 0.5f, ht = (uv.t1 - uv.t0) * 0.5f;
  for (int i = 0; i <= segs; i++) {
    float ph = 2 * kPi * i / segs, cs = cosf(ph), sn = sinf(ph);
    // Scales the inner ring's texture position like its radius, so the image lies flat across the
    // disc: r0 = 0.1 and r1 = 0.2 put it halfway out. r1 must not be zero.
    float k0 = r0 / r1;
    add_vert(p, c + v3(0, cs * r0, sn * r0), n, cu + hu * cs * k0, ct + ht * sn * k0);
    add_vert(p, c + v3(0, cs * r1, sn * r1), n, cu + hu * cs, ct + ht * sn);
  }
  for (int i = 0; i < segs; i++) {
    uint32_t a = base + 2 * i, b = a + 1, cc = a + 2, d = a + 3;
    tri(p, a, b, d);
    tri(p, a, d, cc);
  }
}

void mb_prism_x(MPart &p, const std::vector<std::pair<float, float>> &yz, float x0, float x1,
                UvRect side, UvRect rim) {
  size_t n = yz.size();
  if (n < 3) return;
  // The bounds scale the side texture and give the centre for the rim normals. The polygon needs
  // some extent in both y and z, as both are divided by below.
  float ymin = 1e9f, ymax = -1e9f, zmin = 1e9f, zmax = -1e9f;
  for (auto &q : yz) {
    ymin = fminf(ymin, q.first), ymax = fmaxf(ymax, q.first);
    zmin = fminf(zmin, q.second), zmax = fmaxf(zmax, q.second);
  }
  for (int s = 0; s < 2; s++) {
    float x = s ? x1 : x0;
    V3 nn = v3(s ? 1.0f : -1.0f, 0, 0);
    uint32_t first = (uint32_t)p.v.size();
    for (auto &q : yz) {
      float u = lerpf(side.u0, side.u1, (q.second - zmin) / (zmax - zmin));
      float t = lerpf(side.t1, side.t0, (q.first - ymin) / (ymax - ymin));
      add_vert(p, v3(x, q.first, q.second), nn, u, t);
    }
    for (size_t i = 1; i + 1 < n; i++) tri(p, first, first + (uint32_t)i, first + (uint32_t)i + 1);
  }
  // The perimeter is summed beforehand so that u runs once around the rim in proportion to edge
  // length.
  float per = 0;
  for (size_t i = 0; i < n; i++) {
    auto a = yz[i], b = yz[(i + 1) % n];
    per += hypotf(b.first - a.first, b.second - a.second);
  }
  float run = 0;
  for (size_t i = 0; i < n; i++) {
    auto a = yz[i], b = yz[(i + 1) % n];
    float l = hypotf(b.first - a.first, b.second - a.second);
    float ua = lerpf(rim.u0, rim.u1, run / per), ub = lerpf(rim.u0, rim.u1, (run + l) / per);
    run += l;
    V3 pa0 = v3(x0, a.first, a.second), pb0 = v3(x0, b.first, b.second);
    V3 pa1 = v3(x1, a.first, a.second), pb1 = v3(x1, b.first, b.second);
    // outward: away from the polygon's centre
    V3 e = pb0 - pa0;
    V3 nn = unit(cross(v3(1, 0, 0), e));
    V3 mid = (pa0 + pb0) * 0.5f, cen = v3(x0, (ymin + ymax) * 0.5f, (zmin + zmax) * 0.5f);
    // Flipping by the centre makes the result independent of whether the points run clockwise or
    // counter-clockwise.
    if (dot(nn, mid - cen) < 0) nn = nn * -1;
    // Four new vertices per edge keep the rim's corners sharp. A pentagon thus takes 10 side and
    // 20 rim vertices.
    uint32_t i0 = add_vert(p, pa0, nn, ua, rim.t1), i1 = add_vert(p, pb0, nn, ub, rim.t1);
    uint32_t i2 = add_vert(p, pb1, nn, ub, rim.t0), i3 = add_vert(p, pa1, nn, ua, rim.t0);
    tri(p, i0, i1, i2);
    tri(p, i0, i2, i3);
  }
}

int mb_vertex_count(const MMesh &m) {
  int n = 0;
  for (const MPart &p : m.parts) n += (int)p.v.size();
  return n;
}

static void put(std::string &s, float f) {
  char b[32];
  // 0.00001 ft is far below a texel or a pixel; rounding keeps the files short
  float r = roundf(f * 100000.0f) / 100000.0f;
  if (r == 0) r = 0;  // no "-0"
  // Six significant digits limit larger values further: 1.234567 prints as 1.23457, but 12.34567
  // as 12.3457.
  snprintf(b, sizeof b, "%.6g", r);
  s += b;
}

std::string mb_kq_text(const MMesh &m, V3 o, const char *word) {
  // Only a mesh with bones carries the word and the bone count in its header. That count also sets
  // how many weights follow each vertex, so it must not exceed MB_MAX_BONES.
  std::string s = m.bones ? "KQ2 " + std::to_string(m.bones) + " " + word + "\n" : "KQ1\n";
  for (const MPart &p : m.parts) {
    // Parts without vertices or triangles are left out; the others keep the order in which they
    // were added.
    if (p.v.empty() || p.idx.empty()) continue;
    const float hdr[5] = {p.shininess, p.R, p.spec[0], p.spec[1], p.spec[2]};
    for (float f : hdr) put(s, f), s += ' ';
    s += std::to_string(p.v.size()) + " " + std::to_string(p.idx.size() / 3) + "\n";
    for (const MVert &v : p.v) {
      // The last value flips t, since meshes are built with t = 0 at the top row.
      const float f[8] = {v.p.x - o.x, v.p.y - o.y, v.p.z - o.z, v.n.x, v.n.y, v.n.z, v.u, 1 - v.t};
      for (int k = 0; k < 8; k++) put(s, f[k]), s += k < 7 ? " " : "";
      for (int k = 0; k < m.bones; k++) s += ' ', put(s, v.w[k]);
      s += '\n';
    }
    for (size_t i = 0; i < p.idx.size(); i += 3) {
      uint32_t a = p.idx[i], b = p.idx[i + 1], c = p.idx[i + 2];
      // counter-clockwise seen from outside: agree with the vertex normals
      V3 g = cross(p.v[b].p - p.v[a].p, p.v[c].p - p.v[a].p);
      V3 n = p.v[a].n + p.v[b].n + p.v[c].n;
      // Swapping two corners reverses the winding. Only the local copies change, so the mesh can
      // be written again; a triangle without area gives 0 and keeps its order.
      if (dot(g, n) < 0) std::swap(b, c);
      s += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    }
  }
  return s;
}

int mb_write(PackCtx *ctx, const char *name, const MMesh &m, V3 origin) {
  std::string text = mb_kq_text(m, origin);
  // The leading "@" marks a data name and is dropped from the path.
  return pack_write_text(ctx, name[0] == '@' ? name + 1 : name, text.c_str());
}
