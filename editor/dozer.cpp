// The bulldozer vehicle and its blade's work on the height field.
#include "editor/dozer.h"

#include <math.h>
#include <stdlib.h>

#include "editor/editor.h"
#include "editor/editor_tiles.h"
#include "race/race.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"

namespace {

const float kStep = 1.0f / 128.0f;
// The blade's middle lies kBladeReach from the point under the chassis, and its edge runs up to
// kBladeHalfWidth to either side.
const float kBladeReach = 7.0f, kBladeHalfWidth = 6.0f;
const float kChassisY = 2.0f, kWheelY = 1.0f;

Dozer *current;  // the one a camera would follow

float wheel_x(int i) { return (i & 1) ? 5.0f : -5.0f; }
float wheel_z(int i) { return ((float)(i / 2) / 3.0f - 0.5f) * 10.0f; }

void place(dBodyID b, float x, float y, float z) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 1, 0, 0);
  dBodySetPosition(b, x, y, z);
  dBodySetRotation(b, r);
  dBodySetLinearVel(b, 0, 0, 0);
  dBodySetAngularVel(b, 0, 0, 0);
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Reads beyond the edge continue the field flat outwards.
float height_at(const Terrain *t, int i, int j) {
  int n = t->verts_per_side;
  return t->heights[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)];
}

int inside(const Terrain *t, int i, int j) {
  int n = t->verts_per_side;
  return i >= 0 && j >= 0 && i < n && j < n;
}

// Returns 1 when written (inside the field, not locked).
int height_set(Terrain *t, int i, int j, float h) {
  if (!inside(t, i, j) || t->edit_lock) return 0;
  t->heights[(size_t)j * t->verts_per_side + i] = h;
  t->heights_modified = 1;
  // The range is only widened here: lowering the highest vertex does not bring max_height down.
  if (h < t->min_height) t->min_height = h;
  if (h > t->max_height) t->max_height = h;
  return 1;
}

}  // namespace

Dozer *dozer_create(void) {
  Dozer *d = (Dozer *)calloc(1, sizeof(Dozer));
  if (!d) return nullptr;
  d->chassis = dBodyCreate(world);
  dMass m;
  dMassSetBoxTotal(&m, 7.8125, 10, 5, 10);
  dBodySetMass(d->chassis, &m);
  for (int i = 0; i < 8; i++) d->wheels[i] = dBodyCreate(world);  // default mass
  for (int i = 0; i < 8; i++) {
    d->hinges[i] = dJointCreateHinge(world, 0);
    dJointAttach(d->hinges[i], d->chassis, d->wheels[i]);
  }
  // The bodies must stand in their start pose before the anchors and axes are set, because ODE
  // stores these relative to where the attached bodies are at that moment.
  dozer_reset(d);
  for (int i = 0; i < 8; i++) {
    dJointSetHingeAnchor(d->hinges[i], wheel_x(i), kWheelY, wheel_z(i));
    dJointSetHingeAxis(d->hinges[i], 1, 0, 0);
  }
  dozer_drive(d, 0);
  current = d;
  return d;
}

void dozer_destroy(Dozer *d) {
  if (!d) return;
  for (int i = 0; i < 8; i++) dJointDestroy(d->hinges[i]);
  for (int i = 0; i < 8; i++) dBodyDestroy(d->wheels[i]);
  dBodyDestroy(d->chassis);
  // No other dozer takes over, so dozer_chassis returns null until a new one is created.
  if (current == d) current = nullptr;
  free(d);
}

// Hinge motors keep their last speeds; the cleared steer reaches them at the next dozer_drive.
void dozer_reset(Dozer *d) {
  place(d->chassis, 0, kChassisY, 0);
  for (int i = 0; i < 8; i++) place(d->wheels[i], wheel_x(i), kWheelY, wheel_z(i));
  d->steer = 0;
  d->blade_height = 0.5f;
  d->blade_target = 0.5f;
  d->blade_rate = 0;
  d->blade_mode = 0;
}

void dozer_move(Dozer *d, float dx, float dy, float dz) {
  dBodyID all[9];
  for (int i = 0; i < 8; i++) all[i] = d->wheels[i];
  all[8] = d->chassis;
  // The same offset for all nine bodies keeps the hinges unstrained. Rotations and velocities stay
  // as they are.
  for (dBodyID b : all) {
    const dReal *p = dBodyGetPosition(b);
    dBodySetPosition(b, p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

void dozer_drive(Dozer *d, float speed) {
  for (int i = 0; i < 8; i++) {
    // Steering is a speed difference between the sides: speed 4 and steer 1 give odd wheels 5 and
    // even wheels 3. A changed steer has no effect until this runs again.
    float v = (i & 1) ? speed + d->steer : speed - d->steer;
    dJointSetHingeParam(d->hinges[i], dParamVel, v);
    // ODE hinge motors do nothing while their maximum force is 0, the default.
    dJointSetHingeParam(d->hinges[i], dParamFMax, 10000);
  }
}

void dozer_set_steer(Dozer *d, float steer) { d->steer = steer; }
void dozer_set_blade_target(Dozer *d, float target) { d->blade_target = target; }
void dozer_set_blade_rate(Dozer *d, float rate) { d->blade_rate = rate; }
void dozer_set_blade_mode(Dozer *d, int mode) { d->blade_mode = mode; }

dBodyID dozer_chassis(void) { return current ? current->chassis : nullptr; }

void dozer_blade_update(Dozer *d) {
  const dReal *lv = dBodyGetLinearVel(d->chassis);
  float vx = (float)lv[0], vy = (float)lv[1], vz = (float)lv[2];
  float v = sqrtf(vx * vx + vy * vy + vz * vz);
  // The rise over the distance covered in one step at the target's slope, of which half is
  // applied. At speed 14 and target 0.5, g is 14 / 128 * 0.5 / 7 = 0.0078, so the blade rises by
  // 0.0039.
  float g = v * kStep * d->blade_target / kBladeReach;
  float o = d->blade_height + g * 0.5f;
  // v is never negative, so the sign of g follows the target. A height already beyond the target
  // on that side is set straight to it.
  d->blade_height = g >= 0 ? fminf(o, d->blade_target) : fmaxf(o, d->blade_target);
  // The direct rate is added after the target step and held within -1..1.
  if (d->blade_rate != 0) {
    float h = d->blade_height + d->blade_rate / 128.0f;
    d->blade_height = h < -1 ? -1 : (h > 1 ? 1 : h);
  }
}

// Walks soil downhill, taking at each step the lower of the two neighbours on the side direction
// points to. On flat ground with spacing 2, an amount of 3 leaves 1 on the first cell, 1 on the
// second and 1 on the third, where the slope of 0.5 lets it rest.
void dozer_push_soil(int i, int j, const float direction[2], float amount, int from_next) {
  Terrain *t = terrain;
  if (!t->heights) return;
  float sp = t->spacing;
  int di = direction[0] >= 0 ? 1 : -1, dj = direction[1] >= 0 ? 1 : -1;
  int first = 1;
  // Heights fall strictly along the walk, so it ends; the bound guards NaN soil.
  for (int steps = 0; steps < 4 * t->verts_per_side + 8; steps++) {
    // soil that reaches the edge falls off the field
    if (!inside(t, i, j)) return;
    float ex = height_at(t, i + di, j), ez = height_at(t, i, j + dj);
    int ni = i, nj = j;
    float e;
    if (ex < ez) { ni = i + di; e = ex; } else { nj = j + dj; e = ez; }
    // With from_next the start cell only serves to choose the first neighbour, so soil just cut
    // there is not put back.
    if (!(first && from_next)) {
      float g = height_at(t, i, j);
      float top = g + amount;
      if ((top - e) / sp <= 0.5f) {
        height_set(t, i, j, top);
        return;
      }
      // Fills the cell no higher than half a spacing above the next one, and never lowers it; what
      // does not fit is carried on.
      float k = fmaxf(g, e + 0.5f * sp);
      amount -= k - g;
      height_set(t, i, j, k);
    }
    // Written as a negation so that a NaN amount also ends the walk.
    if (!(amount >= 0)) return;
    first = 0;
    i = ni;
    j = nj;
  }
}

void dozer_paint_cell(int x, int z, int m) {
  Terrain *t = terrain;
  if (!t->tile_map || t->levels < 0) return;
  // The map has 2^levels cells per side, so levels 3 gives 8.
  int r = 1 << t->levels;
  // A cell outside the map is compared with its nearest edge cell. If that differs, nothing is
  // written for the outside cell, but its neighbours are still fitted.
  if (t->tile_map[clampi(z, 0, r - 1) * r + clampi(x, 0, r - 1)] == m) return;
  if (x >= 0 && z >= 0 && x < r && z < r) t->tile_map[z * r + x] = (uint8_t)m;
  editor_tile_fit_neighbours(t, x, z, m, 0);
}

void dozer_blade_step(Dozer *d) {
  Terrain *t = terrain;
  if (!t->heights) return;
  // The wheels meet the ground as it stands before this call's blade work.
  for (int w = 0; w < 8; w++) {
    const dReal *p = dBodyGetPosition(d->wheels[w]);
    float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
    dVector3 ax;
    dBodyVectorToWorld(d->wheels[w], -1, 0, 0, ax);
    float dir[3] = {(float)ax[0], (float)ax[1], (float)ax[2]};
    sphere_terrain_contact(t, c, 1.0f, 1.0f, 0.25f, dir, d->wheels[w]);
  }

  dVector3 f, b;
  dBodyVectorToWorld(d->chassis, 0, 0, -1, f);
  dBodyGetRelPointPos(d->chassis, 0, -kChassisY, 0, b);
  float ux = (float)f[0], uz = (float)f[2];
  float ul = sqrtf(ux * ux + uz * uz);
  // Only the heading matters here. A chassis pointing straight up or down has none, so -z stands
  // in.
  if (ul > 0) { ux /= ul; uz /= ul; } else { ux = 0; uz = -1; }
  // blade_height acts as a slope against a unit heading: 0 points the reach level, and 1 points it
  // 45 degrees up, about 4.95 out and 4.95 higher.
  float n[3] = {ux, d->blade_height, uz};
  float nl = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float &c : n) c /= nl;
  float q[3] = {(float)b[0] + kBladeReach * n[0], (float)b[1] + kBladeReach * n[1],
                (float)b[2] + kBladeReach * n[2]};
  float s[3] = {n[2], 0, -n[0]};
  float a0[3], a1[3];
  for (int k = 0; k < 3; k++) {
    a0[k] = q[k] - kBladeHalfWidth * s[k];
    a1[k] = q[k] + kBladeHalfWidth * s[k];
  }
  float sp = t->spacing, r = t->double_spacing;
  // Converting a non-finite or huge float to int is undefined, so such positions must be turned
  // away before the indices are computed.
  if (!(sp > 0) || !isfinite(q[0]) || !isfinite(q[2])) return;
  // a blade far off the field has nothing to work on (also keeps the indices small)
  float lim = t->world_size + 4 * r;
  if (fabsf(q[0]) > 2 * lim || fabsf(q[2]) > 2 * lim) return;
  // The rectangle is widened by r because cutting reaches vertices up to that far from the edge.
  // The blade ends may lie in either order, hence the min and max.
  int i0 = (int)floorf((fminf(a0[0], a1[0]) - r) / sp), i1 = (int)ceilf((fmaxf(a0[0], a1[0]) + r) / sp);
  int j0 = (int)floorf((fminf(a0[2], a1[2]) - r) / sp), j1 = (int)ceilf((fmaxf(a0[2], a1[2]) + r) / sp);

  float seg[3] = {a1[0] - a0[0], a1[1] - a0[1], a1[2] - a0[2]};
  float seg2 = seg[0] * seg[0] + seg[1] * seg[1] + seg[2] * seg[2];
  int affected = 0, mode = d->blade_mode;
  for (int j = j0; j <= j1; j++)
    for (int i = i0; i <= i1; i++) {
      if (!inside(t, i, j)) continue;  // no ground there to work on
      float vx = (float)i * sp, vz = (float)j * sp, hv = height_at(t, i, j);
      // Projects the vertex onto the blade edge; clamping tt to 0..1 makes p the nearest point of
      // the edge, ends included.
      float tt = seg2 > 0 ? ((vx - a0[0]) * seg[0] + (hv - a0[1]) * seg[1] + (vz - a0[2]) * seg[2]) / seg2 : 0;
      tt = tt < 0 ? 0 : (tt > 1 ? 1 : tt);
      float p[3] = {a0[0] + tt * seg[0], a0[1] + tt * seg[1], a0[2] + tt * seg[2]};
      float dx = vx - p[0], dz = vz - p[2];
      float dh2 = dx * dx + dz * dz;
      float away[2] = {dx, dz};
      if (mode == 0 || mode == 1) {
        float room = r * r - dh2;
        if (!(room > 0)) continue;
        // Carves with a sphere of radius r whose lowest point rests on the edge. With r 4, edge
        // height 1 and ground 3 directly at p, room is 16, e is 2 and cut is 2, leaving ground at
        // 1.
        float e = p[1] - (hv - r);
        float cut = sqrtf(room) - e;
        if (!(cut > 0)) continue;
        height_set(t, i, j, hv - cut);
        // One tile spans two vertex spacings, so vertices 6 and 7 both paint tile 3.
        dozer_paint_cell(i / 2, j / 2, 0);
        // Mode 0 moves the cut soil away from the edge; mode 1 makes the same cut and drops the
        // soil.
        if (mode == 0) dozer_push_soil(i, j, away, cut, 1);
        affected = 1;
      } else if (mode == 2) {
        // Mode 2 fills ground under the edge, within 0.5 horizontally, starting at the vertex
        // itself and letting the surplus run off.
        if (!(dh2 <= 0.25f) || !(p[1] - hv >= 0)) continue;
        dozer_push_soil(i, j, away, p[1] - hv, 0);
        dozer_paint_cell(i / 2, j / 2, 0);
        affected = 1;
      } else if (mode == 3) {
        if (!(dh2 <= 0.25f)) continue;
        // Mode 3 averages a 21 by 21 square, 441 samples. Reads past the border repeat edge
        // heights, so the divisor is constant. Smoothing is in place, so later vertices see
        // heights already changed.
        double sum = 0;
        for (int b2 = -10; b2 <= 10; b2++)
          for (int a2 = -10; a2 <= 10; a2++) sum += height_at(t, i + a2, j + b2);
        height_set(t, i, j, (float)(sum / 441.0));
        affected = 1;
      }
    }
  // Shading and the generation count are updated once after the whole scan, and not when no vertex
  // was worked on.
  if (affected) {
    terrain_reshade_rect(t, i0, j0, i1, j1);
    t->height_generation += 1;
  }
}
