// Meshes built from primitives for the pack's "KQ" models. Geometry is given in any
// frame (feet, +y up, forward -z) and written relative to an origin; texture
// rectangles are in image coordinates (0..1, t = 0 the top row). Triangles are wound
// counter-clockwise seen from outside when written, whatever order a primitive used.
#ifndef TOOLS_MESH_BUILD_H
#define TOOLS_MESH_BUILD_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct PackCtx;

enum { MB_MAX_BONES = 9 };

struct V3 {
  float x, y, z;
};
inline V3 v3(float x, float y, float z) { return V3{x, y, z}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
float length(V3 a);
V3 unit(V3 a);
// Rotates v about the unit axis by angle (radians).
V3 rotate(V3 v, V3 axis, float angle);

struct UvRect {
  float u0, t0, u1, t1;
};
// A rectangle of a grid of cells: column c, row r of n x n cells, inset by a texel margin.
UvRect uv_cell(int c, int r, int n, int cw = 1, int ch = 1);

struct MVert {
  V3 p, n;
  float u, t;
  float w[MB_MAX_BONES];
};

// Weights of a vertex at p (for skinned meshes); null means the part's current bone.
typedef std::function<void(V3 p, float w[MB_MAX_BONES])> WeightFn;

struct MPart {
  float shininess = 16, R = 0, spec[3] = {0.3f, 0.3f, 0.3f};
  std::vector<MVert> v;
  std::vector<uint32_t> idx;
  int bone = -1;        // one-hot bone for new vertices, -1 none
  WeightFn weight_fn;   // overrides bone when set
};

struct MMesh {
  std::vector<MPart> parts;
  int bones = 0;
  MPart &part(float shininess, float r, float g, float b, float R = 0);
};

// Coarser copies of a mesh for its far levels: the round primitives use this share of
// the segments (and rings) they are given, never fewer than a few. 1 while modelling
// the full mesh.
extern float mb_segment_scale;
int mb_segments(int n, int least);

// ---- primitives (each appends to the part) ----
// Box with centre c, half sizes h along the unit axes ax, ay, az; each face gets the rect.
void mb_box(MPart &p, V3 c, V3 h, V3 ax, V3 ay, V3 az, UvRect uv);
inline void mb_box(MPart &p, V3 c, V3 h, UvRect uv) {
  mb_box(p, c, h, v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1), uv);
}
// Tube from a to b with elliptical sections (radius ra_x, ra_y at a; rb_x, rb_y at b),
// the x radius along side (made perpendicular to the axis); u runs around, t along.
void mb_tube(MPart &p, V3 a, V3 b, float ra_x, float ra_y, float rb_x, float rb_y, V3 side,
             int segs, UvRect uv, bool caps);
inline void mb_tube(MPart &p, V3 a, V3 b, float ra, float rb, int segs, UvRect uv, bool caps = true) {
  mb_tube(p, a, b, ra, ra, rb, rb, v3(1, 0, 0), segs, uv, caps);
}
// A tube along a polyline of points with one radius (bent pipes, handlebars).
void mb_pipe(MPart &p, const std::vector<V3> &pts, float r, int segs, UvRect uv);
// Ellipsoid with centre c, radii along the unit axes.
void mb_ellipsoid(MPart &p, V3 c, V3 r, V3 ax, V3 ay, V3 az, int segs, int rings, UvRect uv);
inline void mb_ellipsoid(MPart &p, V3 c, V3 r, int segs, int rings, UvRect uv) {
  mb_ellipsoid(p, c, r, v3(1, 0, 0), v3(0, 1, 0), v3(0, 0, 1), segs, rings, uv);
}
// Part of a torus about the x axis through c: ring radius R, tube radius r, tube angles
// from a0 to a1 (0 = outward, pi/2 = toward +x).
void mb_torus_x(MPart &p, V3 c, float R, float r, float a0, float a1, int segs, int tsegs, UvRect uv);
// A flat disc (annulus r0..r1) in the plane x = c.x, facing +x or -x.
void mb_disc_x(MPart &p, V3 c, float r0, float r1, bool facing_plus, int segs, UvRect uv);
// A prism: the convex polygon (y, z) pairs extruded from x0 to x1; the rect maps the
// polygon's bounding box on both sides and wraps around the rim.
void mb_prism_x(MPart &p, const std::vector<std::pair<float, float>> &yz, float x0, float x1,
                UvRect side_uv, UvRect rim_uv);
// One quad (corners counter-clockwise seen from the front) with the full rect.
void mb_quad(MPart &p, V3 a, V3 b, V3 c, V3 d, UvRect uv);

// ---- writing ----
// Text of the mesh as a "KQ" file, positions relative to origin.
std::string mb_kq_text(const MMesh &m, V3 origin, const char *word = "rider");
// Writes "@name" (a data name) as a loose file; 1 or 0.
int mb_write(PackCtx *ctx, const char *name, const MMesh &m, V3 origin);
// Vertex count of a mesh (all parts).
int mb_vertex_count(const MMesh &m);

#endif
