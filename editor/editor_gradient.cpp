// Gradients: a line on the ground with a height profile along it, used by the
// gradient paint modes; placement and profile editing.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include "editor/editor_local.h"
#include "world/terrain/terrain.h"

// Shorter gradients have no direction: moves and copies that would need one are refused.
static const float MIN_LENGTH = 1e-3f;

// The pointer leads into the storage of ed.gradients, so it must be fetched again after anything
// that appends a gradient. Null when nothing is selected.
EditGradient *editor_selected_gradient(void) {
  if (ed.selected_gradient < 0 || ed.selected_gradient >= ed.gradients.count) return nullptr;
  return (EditGradient *)ed.gradients.data + ed.selected_gradient;
}

static ProfilePoint *pts(EditGradient *g) { return (ProfilePoint *)g->points.data; }
static uint8_t *typ(EditGradient *g) { return (uint8_t *)g->types.data; }

// Closes the gap by moving the tail down one place; an index out of range changes nothing.
// Whatever the element itself owns is not freed.
static void vec_remove(GrowVec *v, int i) {
  if (i < 0 || i >= v->count) return;
  char *d = (char *)v->data;
  memmove(d + (size_t)i * v->elem_size, d + (size_t)(i + 1) * v->elem_size,
          (size_t)(v->count - i - 1) * v->elem_size);
  v->count--;
}

// The append only makes room; the elements from i on then move up and elem is written into the
// gap. With three elements and i = 1, the count becomes 4 and two elements move. i must lie
// between 0 and the old count.
static int vec_insert(GrowVec *v, int i, const void *elem) {
  if (!growvec_append(v, elem)) return 0;
  char *d = (char *)v->data;
  size_t es = (size_t)v->elem_size;
  memmove(d + (i + 1) * es, d + i * es, (size_t)(v->count - 1 - i) * es);
  memcpy(d + i * es, elem, es);
  return 1;
}

// Keeps points and types the same length after an append that may have failed.
static void append_point(EditGradient *g, float dist, float height, uint8_t type) {
  ProfilePoint p = {dist, height};
  int a = growvec_append(&g->points, &p);
  int b = growvec_append(&g->types, &type);
  if (a && !b) g->points.count--;
  if (!a && b) g->types.count--;
}

static float gradient_length(const EditGradient *g) {
  float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
  return sqrtf(dx * dx + dz * dz);
}

// Flat means at most two points, all at height 0; an empty profile counts too. Placement lets the
// length of a flat gradient change freely, since there is no shape to lose.
int editor_gradient_is_flat(const EditGradient *g) {
  if (g->points.count > 2) return 0;
  const ProfilePoint *p = (const ProfilePoint *)g->points.data;
  for (int i = 0; i < g->points.count; i++)
    if (p[i].height != 0.0f) return 0;
  return 1;
}

// Starts at the ground point under the window's centre and runs 50 along x. Returns the index of
// the new, now selected gradient, or -1 with nothing selected.
int editor_gradient_new(void) {
  int w, h;
  editor_window_size(&w, &h);
  EditGradient g;
  memset(&g, 0, sizeof g);
  editor_screen_to_map(w / 2, h / 2, &g.x0, &g.z0);
  g.x1 = g.x0 + 50.0f;
  g.z1 = g.z0;
  growvec_init(&g.points, (int32_t)sizeof(ProfilePoint));
  growvec_init(&g.types, 1);
  // The array takes over the two vectors inside g, so they are freed here only when the append
  // fails.
  if (!growvec_append(&ed.gradients, &g)) {
    growvec_free(&g.points);
    growvec_free(&g.types);
    ed.selected_gradient = -1;
    editor_gradient_flatten();
    return -1;
  }
  ed.selected_gradient = ed.gradients.count - 1;
  editor_gradient_flatten();
  return ed.selected_gradient;
}

// Replaces the profile with two points of height 0, at dist 0 and at the gradient's length: 0 and
// 50 for a new one. The point selection is dropped because its index may no longer exist.
void editor_gradient_flatten(void) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return;
  g->points.count = 0;
  g->types.count = 0;
  append_point(g, 0.0f, 0.0f, 0);
  append_point(g, gradient_length(g), 0.0f, 0);
  ed.selected_point = -1;
}

void editor_gradient_copy(void) {
  EditGradient *src = editor_selected_gradient();
  if (!src) {
    editor_set_status("No gradient selected");
    return;
  }
  float dx = src->x1 - src->x0, dz = src->z1 - src->z0;
  float len = sqrtf(dx * dx + dz * dz);
  if (!(len >= MIN_LENGTH)) return;  // no sideways direction to copy along
  // The index outlives the append below, where a pointer might not.
  int from = ed.selected_gradient;
  if (editor_gradient_new() < 0) return;
  EditGradient *g = editor_selected_gradient();
  src = (EditGradient *)ed.gradients.data + from;  // the array may have moved
  // Sideways is the direction turned by 90 degrees and scaled to 10. For dx = 50, dz = 0 the
  // offset is (0, -10), so the copy runs parallel to the source.
  float ox = dz * 10.0f / len, oz = -dx * 10.0f / len;
  g->x0 = src->x0 + ox;
  g->z0 = src->z0 + oz;
  g->x1 = src->x1 + ox;
  g->z1 = src->z1 + oz;
  g->points.count = g->types.count = 0;
  for (int i = 0; i < src->points.count && i < src->types.count; i++)
    append_point(g, pts(src)[i].dist, pts(src)[i].height, typ(src)[i]);
}

// Height that the straight line between both neighbours has at point i; i must not be the first or
// last point. With neighbours (0, 0) and (40, 8), a point at dist 10 gives 2.
static float line_at(const ProfilePoint *p, int i) {
  return p[i - 1].height +
         (p[i].dist - p[i - 1].dist) / (p[i + 1].dist - p[i - 1].dist) * (p[i + 1].height - p[i - 1].height);
}

void editor_gradient_set_from_terrain(void) {
  EditGradient *g = editor_selected_gradient();
  if (!g || !ed.terrain) return;
  float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
  float len = sqrtf(dx * dx + dz * dz);
  g->points.count = g->types.count = 0;
  int level = ed.terrain->levels;
  float sp = ed.terrain->spacing;
  if (len > 0.0f) {
    // One sample per grid spacing, with the end added separately: length 50 at spacing 8 gives 0,
    // 8 up to 48, and then 50. A gradient without length gets the end point alone.
    for (float t = 0.0f; t < len; t += sp)
      append_point(g, t, editor_base_height_at(level, g->x0 + dx * t / len, g->z0 + dz * t / len), 0);
  }
  append_point(g, len, editor_base_height_at(level, g->x1, g->z1), 0);
  for (int i = 0; i < g->types.count; i++) typ(g)[i] = ED_SEG_CURVE;
  // Drops inner points that lie almost exactly on the line between their neighbours and marks the
  // merged segment as a Line. Running backwards keeps the indices still to be visited valid, and
  // both ends stay.
  for (int i = g->points.count - 2; i >= 1; i--) {
    if (fabsf(pts(g)[i].height - line_at(pts(g), i)) < 1.0f / 1024.0f) {
      vec_remove(&g->points, i);
      vec_remove(&g->types, i);
      typ(g)[i - 1] = ED_SEG_LINE;
    }
  }
  // The second pass thins with a looser tolerance, but only between two Curve segments, so the
  // straight stretches just found keep their end points.
  for (int i = g->points.count - 2; i >= 1; i--) {
    if (typ(g)[i - 1] == ED_SEG_CURVE && typ(g)[i] == ED_SEG_CURVE &&
        fabsf(pts(g)[i].height - line_at(pts(g), i)) < 0.0625f) {
      vec_remove(&g->points, i);
      vec_remove(&g->types, i);
    }
  }
  ed.selected_point = -1;
}

// ---- profile evaluation ----
static float seg_slope(const ProfilePoint *p, int k) {
  float dd = p[k + 1].dist - p[k].dist;
  if (!(dd != 0.0f)) return 0.0f;  // equal dists: no slope rather than NaN
  return (p[k + 1].height - p[k].height) / dd;
}

// Slope at point i, used as the tangent of the Curves that meet there. Beside a Line it takes that
// Line's slope, so the Curve runs into it without a kink; between two Curves it takes the mean, so
// 0.1 and 0.3 give 0.2. The end points use their one segment.
float editor_profile_slope(int i) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return 0.0f;
  int n = g->points.count < g->types.count ? g->points.count : g->types.count;
  if (n < 2) return 0.0f;
  const ProfilePoint *p = pts(g);
  const uint8_t *ty = typ(g);
  if (i <= 0) return seg_slope(p, 0);
  if (i >= n - 1) return seg_slope(p, n - 2);
  if (ty[i - 1] != ED_SEG_CURVE) return seg_slope(p, i - 1);
  if (ty[i] != ED_SEG_CURVE) return seg_slope(p, i);
  return (seg_slope(p, i - 1) + seg_slope(p, i)) * 0.5f;
}

float editor_profile_hermite(int i, float u) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return 0.0f;
  int n = g->points.count < g->types.count ? g->points.count : g->types.count;
  if (n < 1 || i < 0) return 0.0f;
  const ProfilePoint *p = pts(g);
  if (i >= n - 1) return p[n - 1].height;
  float dd = p[i + 1].dist - p[i].dist;
  // Slopes are per unit of dist while u runs from 0 to 1 over the segment, hence the factor dd.
  float m0 = editor_profile_slope(i) * dd;
  float m1 = editor_profile_slope(i + 1) * dd;
  float a = p[i].height, b = p[i + 1].height;
  // Cubic that gives a at u = 0 and b at u = 1, with m0 and m1 as slopes there. For a = 0, b = 4
  // and level tangents, u = 0.5 gives 3 - 1 = 2.
  return a + m0 * u + (3.0f * (b - a) - 2.0f * m0 - m1) * u * u + (2.0f * (a - b) + m0 + m1) * u * u * u;
}

// Height at distance t. Before the first point and from the last one on, the end heights continue
// level.
float editor_profile_eval(float t) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return 0.0f;
  int n = g->points.count < g->types.count ? g->points.count : g->types.count;
  if (n < 1) return 0.0f;
  const ProfilePoint *p = pts(g);
  const uint8_t *ty = typ(g);
  if (t < p[0].dist) return p[0].height;
  for (int i = 0; i < n - 1; i++) {
    // The range is half open, so a t right on a point belongs to the segment after it, and a
    // segment without length is never entered and never divides by zero.
    if (p[i].dist <= t && t < p[i + 1].dist) {
      float dd = p[i + 1].dist - p[i].dist;
      if (ty[i] == ED_SEG_CURVE) return (float)editor_profile_hermite(i, (t - p[i].dist) / dd);
      return (float)(p[i].height + (t - p[i].dist) * (p[i + 1].height - p[i].height) / dd);
    }
  }
  return p[n - 1].height;
}

float editor_gradient_linear(float x, float z) {
  EditGradient *g = editor_selected_gradient();
  if (!g || g->points.count < 1) return 0.0f;
  float ex = g->x1 - g->x0, ez = g->z1 - g->z0;
  float len = sqrtf(ex * ex + ez * ez);
  if (!(len > 0.0f)) return pts(g)[0].height;  // no direction: every point is at dist 0
  float ux = ex / len, uz = ez / len;
  // Projects the position on the gradient's direction; the sideways offset has no effect. From (0,
  // 0) towards +x, the position (20, 7) is evaluated at 20.
  return editor_profile_eval((x - g->x0) * ux + (z - g->z0) * uz);
}

float editor_gradient_radial(float x, float z) {
  EditGradient *g = editor_selected_gradient();
  if (!g || g->points.count < 1) return 0.0f;
  float vx = x - g->x0, vz = z - g->z0;
  float ex = g->x1 - g->x0, ez = g->z1 - g->z0;
  float t;
  float len = sqrtf(ex * ex + ez * ez);
  // Ahead of the start t is the distance to it, behind it the distance to the axis. Towards +x
  // from (0, 0), (3, 4) gives 5 and (-3, 4) gives 4. On the dividing line both agree, so no step
  // appears there.
  if (vx * ex + vz * ez >= 0.0f || !(len > 0.0f)) {
    t = sqrtf(vx * vx + vz * vz);
  } else {
    float ux = ex / len, uz = ez / len;
    float dp = vx * ux + vz * uz;
    float ax = vx - ux * dp, az = vz - uz * dp;
    t = sqrtf(ax * ax + az * az);
  }
  return editor_profile_eval(t);
}

// ---- placement (mode 9) ----
static float dist2(float ax, float az, float bx, float bz) {
  return sqrtf((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

void editor_placement_press(float mx, float mz) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return;
  float r = editor_pick_radius();
  if (dist2(mx, mz, g->x0, g->z0) <= r) {
    ed.drag_state = 1;
  } else if (dist2(mx, mz, g->x1, g->z1) <= r) {
    ed.drag_state = 2;
  } else {
    // Away from the selected gradient's ends, a press only selects another gradient; moving that
    // one takes a second press. Where several ends are in reach, the last in the array wins.
    ed.drag_state = 0;
    EditGradient *all = (EditGradient *)ed.gradients.data;
    for (int i = 0; i < ed.gradients.count; i++) {
      if (dist2(mx, mz, all[i].x0, all[i].z0) <= r || dist2(mx, mz, all[i].x1, all[i].z1) <= r) {
        ed.selected_gradient = i;
        ed.selected_point = -1;
      }
    }
  }
}

void editor_placement_drag(float mx, float mz) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return;
  int flat = editor_gradient_is_flat(g);
  if (ed.drag_state == 1) {
    if (flat) {
      g->x0 = mx;
      g->z0 = mz;
    } else {
      // With a shaped profile the start carries the end along, so length and direction still match
      // the profile.
      float dx = mx - g->x0, dz = mz - g->z0;
      g->x0 += dx;
      g->z0 += dz;
      g->x1 += dx;
      g->z1 += dz;
    }
  } else if (ed.drag_state == 2) {
    if (flat) {
      g->x1 = mx;
      g->z1 = mz;
    } else {
      float dx = mx - g->x0, dz = mz - g->z0;
      float len = sqrtf(dx * dx + dz * dz);
      if (!(len >= MIN_LENGTH)) return;  // the mouse on the start gives no direction
      // The end only turns about the start, at the last point's dist. With keep = 50 and the mouse
      // at (3, 4) from the start, it lands at (30, 40). A profile that isn't flat has at least one
      // point, so the index is valid.
      float keep = pts(g)[g->points.count - 1].dist;
      g->x1 = g->x0 + dx / len * keep;
      g->z1 = g->z0 + dz / len * keep;
    }
  }
}

void editor_placement_release(void) {
  EditGradient *g = editor_selected_gradient();
  // Dragging an end of a flat gradient changes its length but not its points; flattening again
  // sets the last dist to the new length.
  if (g && ed.drag_state != 0 && editor_gradient_is_flat(g)) editor_gradient_flatten();
}

// ---- profile edit (mode 10) ----
void editor_profile_pick(float mx, float mz) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return;
  float r = editor_pick_radius();
  int n = g->points.count < g->types.count ? g->points.count : g->types.count;
  for (int i = 0; i < n; i++) {
    // The profile is edited as a graph laid on the map from the gradient's start: dist along x,
    // height against z.
    if (dist2(mx, mz, g->x0 + pts(g)[i].dist, g->z0 - pts(g)[i].height) <= r) {
      ed.selected_point = i;
      ed.drag_state = 1;
      ed_segment_type.current = typ(g)[i] == ED_SEG_CURVE ? 1 : 0;
      return;
    }
  }
  ed.drag_state = 0;
  if (n < 2) return;
  for (int i = 1; i < n; i++) {
    // A press between two points inserts one there. The strict comparisons keep the dists rising,
    // so no segment without length arises.
    if (g->x0 + pts(g)[i - 1].dist < mx && mx < g->x0 + pts(g)[i].dist) {
      ProfilePoint p = {mx - g->x0, g->z0 - mz};
      // The new point takes the type of the segment it splits, so both halves stay what they were.
      uint8_t ty = typ(g)[i - 1];
      if (!vec_insert(&g->points, i, &p)) return;
      if (!vec_insert(&g->types, i, &ty)) {
        vec_remove(&g->points, i);
        return;
      }
      ed.selected_point = i;
      ed.drag_state = 1;
      ed_segment_type.current = ty == ED_SEG_CURVE ? 1 : 0;
      return;
    }
  }
}

void editor_profile_drag(float mx, float mz) {
  EditGradient *g = editor_selected_gradient();
  if (!g || ed.drag_state != 1) return;
  int n = g->points.count < g->types.count ? g->points.count : g->types.count;
  int i = ed.selected_point;
  if (i < 0 || i >= n) return;
  float d = mx - g->x0, h = g->z0 - mz;
  float gr = (float)ed_granularity.value;
  if (gr > 0.0f) {
    // Rounds to the nearest multiple: 20.3 at a granularity of 0.5 becomes 20.5.
    d = floorf(d / gr + 0.5f) * gr;
    h = floorf(h / gr + 0.5f) * gr;
  }
  ProfilePoint *p = pts(g);
  // The end points change height only, so the profile keeps its start and its length.
  if (i == 0 || i == n - 1) {
    p[i].height = h;
  } else if (p[i - 1].dist < d && d < p[i + 1].dist) {
    p[i].dist = d;
    p[i].height = h;
  } else {
    // Dragging an inner point onto or past a neighbour deletes it, also when rounding put it
    // there. The drag ends because its index now means another point.
    vec_remove(&g->points, i);
    vec_remove(&g->types, i);
    ed.drag_state = 0;
    ed.selected_point = -1;
  }
}

// Each gradient's own vectors go first, as they can't be reached once the array is freed.
void editor_gradients_free(void) {
  EditGradient *g = (EditGradient *)ed.gradients.data;
  for (int i = 0; i < ed.gradients.count; i++) {
    growvec_free(&g[i].points);
    growvec_free(&g[i].types);
  }
  growvec_free(&ed.gradients);
}
