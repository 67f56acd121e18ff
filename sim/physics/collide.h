// Narrow-phase collision geometry: a wheel torus or a sphere against one
// terrain triangle, plus small circle and plane helpers. Pure 32-bit float
// functions; each writes only its outputs.
//
// A triangle is three world vertices; its normal is (T1 - T0) x (T2 - T0)
// (not normalised), edge k runs from T[k] to T[(k+1) % 3] and a point is
// outside edge k when (p - T[k]) . (e_k x N) > 0. A torus is a centre c, an
// axle direction a (any non-zero length), a centre-circle radius R and a tube
// radius r. Depths are positive when penetrating; normals point from the
// triangle toward the body. No result is ever NaN for finite input.
#ifndef SIM_PHYSICS_COLLIDE_H
#define SIM_PHYSICS_COLLIDE_H

// The point of the circle (centre c, axis a, radius R) nearest to p. A point
// on the axis gets the first usable of the candidates (R,0,0), (0,R,0), ...
// with their axial parts removed.
void circle_closest_point(float out[3], const float c[3], const float a[3], float R,
                          const float p[3]);

// Line (p, d) against the plane (q, n): 1 with out = the intersection, or 0
// with out = p when the line is parallel to the plane.
int contact_line_plane_intersect(float out[3], const float p[3], const float d[3],
                                 const float q[3], const float n[3]);

// circle_closest_point(c, a, R, p) moved by -x * u.
void circle_point_offset(float out[3], const float c[3], const float a[3], float R,
                         const float p[3], float x, const float u[3]);

// Penetration of the torus into the triangle; point on the torus surface (or on
// the triangle in the general case) and a normal that the caller normalises.
// Positive depths are exact; when the tube cannot reach the triangle some
// non-positive value is returned and the point and normal mean nothing.
float torus_triangle_depth(float point[3], float normal[3], const float c[3], const float a[3],
                           float R, float r, const float tri[3][3]);
// The same for a caller that only wants depths above `floor`: when the tube
// clearly cannot go deeper than that, the exact search is skipped and some value
// not above floor is returned.
float torus_triangle_depth_over(float point[3], float normal[3], const float c[3], const float a[3],
                                float R, float r, const float tri[3][3], float floor);

// Distance from the torus centre circle to the nearest edge or vertex of the
// triangle (normal N), with that contact's point and normal.
float torus_triangle_solve(float point[3], float normal[3], const float c[3], const float a[3],
                           float R, float r, const float tri[3][3], const float N[3]);

// Penetration of the sphere into the triangle with point and unit normal. A
// centre deep below the plane inside the triangle's vertical prism reports the
// straight-up normal (0, 1, 0).
float sphere_triangle_depth(float point[3], float normal[3], const float centre[3],
                            float radius, const float tri[3][3]);

#endif
