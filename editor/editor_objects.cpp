// The editor's object tools: timing gates, billboards, statues, tile painting
// and decals. They edit the track's own tables in place; none of it enters the
// undo ring, and saving makes it permanent.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "editor/editor.h"
#include "editor/editor_local.h"
#include "editor/editor_tiles.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

static const float kPi = 3.14159265358979323846f;

// Reads the mouse at the moment of the call, so a tool sees where the pointer is now and not where
// the press began.
static void mouse_ground(float *x, float *z) {
  int mx, my;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, x, z);
}

// The result is squared, so callers compare it with a squared radius and need no square root.
static float dist_sq(float ax, float az, float bx, float bz) {
  float dx = ax - bx, dz = az - bz;
  return dx * dx + dz * dz;
}

// A random angle in [-pi, pi]: the 15-bit draw the formula was made for, so
// a runtime with a larger RAND_MAX does not give angles of thousands of radians.
static float random_angle(void) {
  // The mask keeps 15 bits, so a draw of 0 gives -pi and a draw of 32767 gives pi.
  return (float)((double)(rand() & 0x7fff) * (1.0 / 32767.0) * 2.0 * kPi - kPi);
}

// ---- timing gates -----------------------------------------------------------------

void editor_gate_handle(int gate, float *x, float *z) {
  *x = *z = 0.0f;
  // An index outside the table leaves the output at (0, 0), set just above.
  if (gate < 0 || gate >= timing_gate_count || !gate_table) return;
  const TimingGate *g = &gate_table[gate];
  float dx = g->dir[0], dz = g->dir[2];
  // The direction need not have unit length, so it is normalised here. A gate at (100, 50) with
  // dir x 3, z 4 and radius 10 has len 5 and its handle at (106, 58).
  float len = sqrtf(dx * dx + dz * dz);
  // A gate without a direction keeps a handle where it can be picked and turned.
  if (!(len > 1e-6f)) {
    dx = 1.0f;
    dz = 0.0f;
    len = 1.0f;
  }
  *x = g->pos[0] + dx / len * g->radius;
  *z = g->pos[2] + dz / len * g->radius;
}

// Each gate's centre is tested before its own handle, and gates are taken in table order, so the
// handle of an earlier gate wins over the centre of a later one. The selection is cleared first,
// so a press on empty ground leaves nothing to drag.
static void gate_press(float cx, float cz) {
  float r = editor_pick_radius();
  ed.drag_state = 0;
  ed.selected_gate = -1;
  for (int i = 0; gate_table && i < timing_gate_count; i++) {
    const TimingGate *g = &gate_table[i];
    if (dist_sq(g->pos[0], g->pos[2], cx, cz) < r * r) {
      ed.selected_gate = i;
      ed.drag_state = 1;
      return;
    }
    float hx, hz;
    editor_gate_handle(i, &hx, &hz);
    if (dist_sq(hx, hz, cx, cz) < r * r) {
      ed.selected_gate = i;
      ed.drag_state = 2;
      return;
    }
  }
}

static void gate_drag(float cx, float cz) {
  Terrain *t = ed.terrain;
  // The selection is checked against the table on each step, since a press that hit nothing leaves
  // it at -1.
  if (t->edit_lock || !gate_table || ed.selected_gate < 0 || ed.selected_gate >= timing_gate_count) return;
  TimingGate *g = &gate_table[ed.selected_gate];
  if (ed.drag_state == 1) {
    g->pos[0] = cx;
    g->pos[1] = 0.0f;
    g->pos[2] = cz;
    t->heights_modified = 1;
  } else if (ed.drag_state == 2) {
    float dx = cx - g->pos[0], dz = cz - g->pos[2];
    float len = sqrtf(dx * dx + dz * dz);
    // Turned onto its own centre the gate would have no width and no handle:
    // keep the last direction and radius until the mouse is clear of it.
    if (!(len >= editor_pick_radius())) return;
    // The direction is stored with its full length, which equals the new radius.
    // editor_gate_handle divides that length out again, so the handle ends up exactly under the
    // mouse.
    g->dir[0] = dx;
    g->dir[1] = 0.0f;
    g->dir[2] = dz;
    g->radius = len;
    t->heights_modified = 1;
  }
}

// ---- billboards -----------------------------------------------------------------

static Billboard *billboard_at(int i) {
  // The pointer leads into a growable table: fetch it again after anything that adds a billboard.
  return i >= 0 && i < track_billboards.count ? &((Billboard *)track_billboards.data)[i] : nullptr;
}

// The first billboard within radius of (cx, cz), searching the whole table from
// the one after the selection, so repeated clicks cycle through a pile; -1 none.
int editor_billboard_search(float cx, float cz, float radius) {
  int n = track_billboards.count;
  if (n <= 0) return -1;
  int s = ed.selected_billboard;
  // Without a selection the search starts at entry 1 and reaches entry 0 last. A stale index past
  // the end is pulled back to the last entry.
  if (s < 0) s = 0;
  if (s > n - 1) s = n - 1;
  const Billboard *b = (const Billboard *)track_billboards.data;
  // The selected billboard itself is tested last. With 4 entries and selection 2 the order is 3,
  // 0, 1, 2, so it is found again just when no other one is in reach.
  for (int k = 0, i = (s + 1) % n; k < n; k++, i = (i + 1) % n)
    if (dist_sq(b[i].x, b[i].z, cx, cz) < radius * radius) return i;
  return -1;
}

// A copy of the selected billboard at (cx, cz); it becomes the placed one.
static void billboard_copy_at(float cx, float cz) {
  const Billboard *src = billboard_at(ed.selected_billboard);
  if (!src) return;
  Billboard from = *src;  // the add may move the table
  int i = billboard_add(cx, from.y_offset, cz, from.size, from.aspect, from.texture_name);
  if (i < 0) return;
  // Fetched by index after the add, because src may point into the old storage by now.
  Billboard *b = billboard_at(i);
  // Three bytes of colour are carried over; what follows them stays as billboard_add set it.
  memcpy(b->rgba, from.rgba, 3);
  // The selection stays on the source, so a row of copies all derive from the same billboard.
  ed.placed_billboard = i;
}

// A hit selects and clears the placed billboard, which makes billboard_drag do nothing for the
// rest of that press. A miss puts down a copy, and dragging on from there lays a row.
static void billboard_press(float cx, float cz) {
  int found = editor_billboard_search(cx, cz, editor_pick_radius());
  if (found >= 0) {
    ed.selected_billboard = found;
    ed.placed_billboard = -1;
    // The slider takes over the picked billboard's offset, so a later change of the slider starts
    // from its present height.
    ed_bb_height.value = billboard_at(found)->y_offset;
    return;
  }
  billboard_copy_at(cx, cz);
}

static void billboard_drag(float cx, float cz) {
  if (!billboard_at(ed.selected_billboard)) return;
  const Billboard *p = billboard_at(ed.placed_billboard);
  if (!p) return;
  // The spacing is a multiple of size times aspect. Spacing 2, size 10 and aspect 1.5 give a gap
  // of 30 feet.
  float d = (float)ed_bb_spacing.value * p->size * p->aspect;
  if (dist_sq(p->x, p->z, cx, cz) < d * d) return;
  // The first test measures from the last copy alone; this one also keeps the gap to every other
  // billboard, so dragging back over a row does not double it.
  if (editor_billboard_search(cx, cz, d) >= 0) return;
  billboard_copy_at(cx, cz);
}

static void billboard_delete(float cx, float cz) {
  int i = editor_billboard_search(cx, cz, editor_pick_radius());
  // Entries below first_editable_billboard cannot be deleted.
  if (i < 0 || i < first_editable_billboard) return;
  Billboard *b = (Billboard *)track_billboards.data;
  // Closes the gap and keeps the order of the rest. With 5 entries and i = 3 one record moves; for
  // the last entry the size is zero.
  memmove(&b[i], &b[i + 1], (size_t)(track_billboards.count - i - 1) * sizeof(Billboard));
  track_billboards.count--;
  // the draw order list holds two entries per billboard
  if (billboard_order.count >= 2) billboard_order.count -= 2;
}

void editor_billboard_height_changed(float offset) {
  Billboard *b = billboard_at(ed.selected_billboard);
  if (!b || !ed.terrain) return;
  b->y_offset = offset;
  // y is an absolute height, so it has to be worked out again from the ground whenever the offset
  // changes.
  b->y = terrain_height(ed.terrain, b->x, b->z) + offset;
}

// ---- statues ----------------------------------------------------------------------

static TrackObjectInstance *statue_at(int i) {
  return i >= 0 && i < track_statues.count ? &((TrackObjectInstance *)track_statues.data)[i] : nullptr;
}

// The handle lies against the heading: yaw 0 puts it toward -z from the statue. statue_drag uses
// the inverse of this formula, so a turned statue's handle points at the mouse.
void editor_statue_handle(int statue, float *x, float *z) {
  const TrackObjectInstance *s = statue_at(statue);
  *x = *z = 0.0f;
  if (!s) return;
  float h = editor_handle_distance();
  *x = s->x - h * sinf(s->yaw);
  *z = s->z - h * cosf(s->yaw);
}

// All centres are tested before any handle, unlike gate_press, so a handle lying over another
// statue cannot hide that statue's centre.
static void statue_press(float cx, float cz) {
  float r = editor_pick_radius();
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  for (int i = 0; i < track_statues.count; i++)
    if (dist_sq(s[i].x, s[i].z, cx, cz) < r * r) {
      ed.selected_statue = i;
      ed.drag_state = 1;
      return;
    }
  for (int i = 0; i < track_statues.count; i++) {
    float hx, hz;
    editor_statue_handle(i, &hx, &hz);
    if (dist_sq(hx, hz, cx, cz) < r * r) {
      ed.selected_statue = i;
      ed.drag_state = 2;
      return;
    }
  }
  ed.drag_state = 0;
  ed.selected_statue = -1;
}

static void statue_drag(float cx, float cz) {
  TrackObjectInstance *s = statue_at(ed.selected_statue);
  if (!s || ed.terrain->edit_lock) return;
  if (ed.drag_state == 1) {
    s->x = cx;
    s->y = 0.0f;
    s->z = cz;
    statue_replace(s);
    objgrid_rebuild();
  } else if (ed.drag_state == 2) {
    // 3.25 and above: faces the camera, has no heading to turn
    if (s->yaw >= 3.25f) return;
    // atan2f stays within -pi to pi, below the 3.25 limit, so turning a statue cannot make it one
    // that faces the camera.
    float yaw = atan2f(s->x - cx, s->z - cz);
    // at -2 pi or below the statue stands upright; the turned yaw keeps that
    if (s->yaw <= -2.0f * kPi) yaw -= 4.0f * kPi;
    // After the subtraction the yaw lies between -5 pi and -3 pi, so the next step takes the same
    // branch. A turn to 1 is stored as about -11.57, which has the same sine and cosine.
    s->yaw = yaw;
    statue_replace(s);
  } else {
    // With no drag under way the track is not marked as modified.
    return;
  }
  ed.terrain->heights_modified = 1;
}

void editor_statue_delete(void) {
  if (!ed.terrain || ed.terrain->edit_lock) return;
  float cx, cz, r = editor_pick_radius();
  mouse_ground(&cx, &cz);
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  // The loop starts at the first editable statue, so the ones before it are skipped even when they
  // lie under the mouse.
  for (int i = first_editable_statue < 0 ? 0 : first_editable_statue; i < track_statues.count; i++) {
    if (!(dist_sq(s[i].x, s[i].z, cx, cz) < r * r)) continue;
    // The shape has to be freed before the memmove, which overwrites the record holding its
    // pointer.
    shape_free(s[i].shape);
    memmove(&s[i], &s[i + 1], (size_t)(track_statues.count - i - 1) * sizeof(TrackObjectInstance));
    track_statues.count--;
    objgrid_rebuild();
    ed.terrain->heights_modified = 1;
    return;
  }
}

// The copy appears at the mouse with the source's yaw, height offset, model, texture and shape.
// The selection stays on the source, so repeated keys copy the same statue.
static void statue_duplicate(void) {
  const TrackObjectInstance *src = statue_at(ed.selected_statue);
  if (!src || ed.terrain->edit_lock) return;
  float cx, cz;
  mouse_ground(&cx, &cz);
  TrackObjectInstance from = *src;  // the add may move the table
  if (statue_add(cx, from.y_offset, cz, from.yaw, from.model_name, from.texture_name, from.shape_name) < 0) return;
  objgrid_rebuild();
  ed.terrain->heights_modified = 1;
}

// ---- tile map -----------------------------------------------------------------------

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void editor_tile_paint(void) {
  Terrain *t = ed.terrain;
  if (!t || !t->tile_map || t->levels < 0 || t->tile_count <= 0) return;
  float cx, cz;
  mouse_ground(&cx, &cz);
  // The tile map has r cells per side, and each cell spans two vertex steps. That is why the loops
  // below visit odd vertices, the cell centres, and halve them to get the cell.
  int n = t->verts_per_side, r = 1 << t->levels;
  float sp = t->spacing;
  // The slider counts pixels, so the brush keeps its size on screen at any zoom. At 0.5 feet per
  // pixel a radius of 50 covers 25 feet.
  float rr = (float)ed_radius.value * editor_feet_per_pixel();
  int i0 = clamp_int((int)floorf((cx - rr) / sp), 0, n - 2);
  int i1 = clamp_int((int)ceilf((cx + rr) / sp), 0, n - 2);
  int j0 = clamp_int((int)floorf((cz - rr) / sp), 0, n - 2);
  int j1 = clamp_int((int)ceilf((cz + rr) / sp), 0, n - 2);
  terrain_reshade_rect(t, i0, j0, i1, j1);
  int tile = (int)ed_tile.value;
  if (tile < 0 || tile >= t->tile_count || tile >= TERRAIN_MAX_TILES) return;
  // tiles of exactly the same code are variants of one look: mix them
  int same[TERRAIN_MAX_TILES], count = 0;
  for (int k = 0; k < t->tile_count && k < TERRAIN_MAX_TILES; k++)
    if (t->tile_codes[k] == t->tile_codes[tile]) same[count++] = k;
  // With cx = 100, rr = 20 and sp = 4, i0 is 20 and i1 is 30. The loop visits vertices 21, 23, 25,
  // 27 and 29, which are cells 10 to 14.
  for (int j = j0 | 1; j < j1; j += 2)
    for (int i = i0 | 1; i < i1; i += 2) {
      if (dist_sq((float)i * sp, (float)j * sp, cx, cz) > rr * rr) continue;
      int ci = i / 2, cj = j / 2;
      int chosen = count > 1 ? same[rand() % count] : tile;
      if (ci >= 0 && cj >= 0 && ci < r && cj < r && !t->edit_lock) {
        t->heights_modified = 1;
        t->tile_map[cj * r + ci] = (uint8_t)chosen;
      }
      // Called after the cell is written, and with the slider's tile, not the variant drawn at
      // random.
      editor_tile_fit_neighbours(t, ci, cj, tile, 1);
    }
}

// ---- decals ---------------------------------------------------------------------------

static Decal *decal_at(int i) {
  // The pointer holds until the decal table grows or is closed up. Callers that go on to do either
  // copy the record first.
  Terrain *t = ed.terrain;
  return t && t->decals.data && i >= 0 && i < t->decals.count ? &((Decal *)t->decals.data)[i] : nullptr;
}

int editor_decal_same_image(const Decal *a, const Decal *b) {
  return a->image == b->image && a->texture == b->texture && a->name == b->name;
}

// Whether decal d takes part in picking and erasing under "Hide different".
static int decal_shown(const Decal *d, const Decal *ref) {
  // When the option is on and there is no reference decal, no decal takes part.
  if (ed_hide_different.current != 1) return 1;
  return ref && editor_decal_same_image(d, ref);
}

void editor_decal_handle(int decal, float *x, float *z) {
  const Decal *d = decal_at(decal);
  *x = *z = 0.0f;
  if (!d) return;
  float h = editor_handle_distance();
  *x = d->x - h * d->sin_angle;
  *z = d->z - h * d->cos_angle;
}

// The sine and cosine are cached beside the angle and read by the handle and spacing code, so the
// angle must be changed through here.
static void decal_set_angle(Decal *d, float a) {
  d->angle = a;
  d->sin_angle = sinf(a);
  d->cos_angle = cosf(a);
}

void editor_decal_place(int from_key) {
  Terrain *t = ed.terrain;
  const Decal *src = decal_at(ed.selected_decal);
  if (!src) return;
  // All work is done on a copy: the append may move the table, and an early return leaves the
  // source untouched.
  Decal d = *src;
  float cx, cz;
  mouse_ground(&cx, &cz);
  float sp = (float)ed_decal_spacing.value;
  float px = cx, pz = cz;
  if (from_key) {
    float ux = cx - d.x, uz = cz - d.z;
    float len = sqrtf(ux * ux + uz * uz);
    if (len > 1e-4f) {
      ux /= len;
      uz /= len;
    } else {
      // the mouse on the decal itself: carry on along its own axis
      ux = -d.sin_angle;
      uz = -d.cos_angle;
    }
    // With the source at (0, 0), size 10, spacing 1 and the mouse at (30, 40), the unit direction
    // is (0.6, 0.8) and the copy lands at (6, 8).
    px = d.x + ux * sp * d.size;
    pz = d.z + uz * sp * d.size;
  }
  float angle = d.angle;
  switch (ed_orientation.current) {
    case 0: break;  // Copy
    case 1: angle = random_angle(); break;
    case 2: angle = atan2f(d.x - cx, d.z - cz); break;  // Flow: from the mouse toward d
    case 3: {  // Flow2: end to end with d
      float half = 0.5f * sp * d.size;
      // This is the source's end on its handle side, half a step from its centre. The new decal is
      // turned so that its front end can meet this point. With the source at (0, 0), angle 0 and a
      // step of 10, the end is (0, -5); a mouse at (10, -5) gives angle -pi/2.
      float bx = d.x - half * d.sin_angle, bz = d.z - half * d.cos_angle;
      angle = atan2f(bx - cx, bz - cz);
      float fx = half * sinf(angle), fz = half * cosf(angle);
      // By key the front end sits exactly on the source's end and the mouse gives just the
      // direction. By mouse the far end sits under the pointer instead. In the example above both
      // give (5, -5), as the mouse is exactly one step away.
      if (from_key) {
        px = bx - fx;
        pz = bz - fz;
      } else {
        px = cx + fx;
        pz = cz + fz;
      }
      break;
    }
    case 4: {  // Uphill
      float nrm[3];
      terrain_normal_at(t, px, pz, nrm);
      // Below a horizontal part of 1/32 the ground is too flat to have a clear slope direction, so
      // the angle is drawn at random. Otherwise the normal leans downhill, and the handle, on the
      // opposite side, points uphill.
      if (nrm[0] * nrm[0] + nrm[2] * nrm[2] >= 1.0f / 1024.0f)
        angle = atan2f(nrm[0], nrm[2]);
      else
        angle = random_angle();
      break;
    }
    default: break;
  }
  if (!isfinite(px) || !isfinite(pz) || !isfinite(angle)) return;  // never a decal the file cannot hold
  d.x = px;
  d.z = pz;
  decal_set_angle(&d, angle);
  if (!growvec_append(&t->decals, &d)) return;
  // The new decal becomes the source of the next one, so a drag or repeated key continues the
  // chain from it. The grid insert takes an index and so has to follow the append.
  ed.selected_decal = t->decals.count - 1;
  decal_grid_insert(t, ed.selected_decal);
}

// Centres are tested before handles, as for statues. On a miss drag_state becomes 0 and a copy is
// placed, which lets decal_drag carry on placing while the button is held.
void editor_decal_pick(void) {
  Terrain *t = ed.terrain;
  if (!t || !t->decals.data) return;
  float cx, cz, r = editor_pick_radius();
  mouse_ground(&cx, &cz);
  const Decal *ref = decal_at(ed.selected_decal);
  Decal refc;
  if (ref) {
    refc = *ref;
    ref = &refc;
  }
  const Decal *d = (const Decal *)t->decals.data;
  for (int i = 0; i < t->decals.count; i++)
    if (decal_shown(&d[i], ref) && dist_sq(d[i].x, d[i].z, cx, cz) < r * r) {
      ed.selected_decal = i;
      ed.drag_state = 1;
      return;
    }
  for (int i = 0; i < t->decals.count; i++) {
    if (!decal_shown(&d[i], ref)) continue;
    float hx, hz;
    editor_decal_handle(i, &hx, &hz);
    if (dist_sq(hx, hz, cx, cz) < r * r) {
      ed.selected_decal = i;
      ed.drag_state = 2;
      return;
    }
  }
  ed.drag_state = 0;
  editor_decal_place(0);
}

static void decal_drag(float cx, float cz) {
  Terrain *t = ed.terrain;
  Decal *d = decal_at(ed.selected_decal);
  if (!d) return;
  int i = ed.selected_decal;
  if (ed.drag_state == 1) {
    if (fabsf(cx - d->x) >= 0.001f || fabsf(cz - d->z) >= 0.001f) {
      // The removal must come before the move, while the decal still has the position under which
      // the grid knows it. The 0.001 threshold spares this work while the mouse rests.
      decal_grid_remove(t, i);
      d->x = cx;
      d->z = cz;
      decal_grid_insert(t, i);
    }
  } else if (ed.drag_state == 2) {
    float a = atan2f(d->x - cx, d->z - cz);
    if (fabsf(d->angle - a) >= 0.001f) {
      decal_grid_remove(t, i);
      decal_set_angle(d, a);
      decal_grid_insert(t, i);
    }
  } else {
    float sp = (float)ed_decal_spacing.value;
    float dist = sqrtf(dist_sq(cx, cz, d->x, d->z));
    if (ed_orientation.current == 3) {
      float half = 0.5f * sp * d->size;
      float bx = d->x - half * d->sin_angle, bz = d->z - half * d->cos_angle;
      // In Flow2 the distance to the source's end counts too, and the nearer one decides. With a
      // step of 10 and the end at (0, -5), a mouse at (0, -12) is 12 from the centre but 7 from
      // the end, so nothing is placed until it passes z = -15.
      float db = sqrtf(dist_sq(cx, cz, bx, bz));
      if (db < dist) dist = db;
    }
    if (dist > sp * d->size) editor_decal_place(0);
  }
}

void editor_decal_erase(float radius) {
  Terrain *t = ed.terrain;
  if (!t || !t->decals.data) return;
  float cx, cz;
  mouse_ground(&cx, &cz);
  if (radius <= 0.0f) radius = editor_pick_radius();
  const Decal *sel = decal_at(ed.selected_decal);
  Decal ref;
  int have_ref = sel != nullptr;
  // The reference is copied because the memmove below shifts the records, and the selected decal
  // may itself be erased.
  if (sel) ref = *sel;
  int i = 0;
  while (i < t->decals.count) {
    Decal *d = &((Decal *)t->decals.data)[i];
    // i moves on just when a decal is kept. After a removal the next decal has slid into slot i
    // and must be tested there.
    if (!decal_shown(d, have_ref ? &ref : nullptr) || !(dist_sq(d->x, d->z, cx, cz) < radius * radius)) {
      i++;
      continue;
    }
    decal_grid_remove(t, i);  // marks the ground under it for recomposing
    memmove(d, d + 1, (size_t)(t->decals.count - i - 1) * sizeof(Decal));
    t->decals.count--;
    // The selection follows its decal: with 5 selected, erasing 2 makes it 4. If the selected one
    // goes, it is -1 until the loop ends.
    if (ed.selected_decal == i)
      ed.selected_decal = -1;
    else if (ed.selected_decal > i)
      ed.selected_decal--;
  }
  if (ed.selected_decal < 0 || ed.selected_decal >= t->decals.count) {
    // Falls back to the last decal, or better the last one with the old selection's image, so
    // placing and \"Hide different\" carry on with the same picture. In an empty table 0 is
    // harmless, as decal_at returns null for it.
    ed.selected_decal = t->decals.count > 0 ? t->decals.count - 1 : 0;
    const Decal *d = (const Decal *)t->decals.data;
    if (have_ref)
      for (int k = t->decals.count - 1; k >= 0; k--)
        if (editor_decal_same_image(&d[k], &ref)) {
          ed.selected_decal = k;
          break;
        }
  }
  // Every decal after a removed one now has a different index, so the grid is built afresh.
  decal_grid_rebuild(t);
}

// ---- dispatch -------------------------------------------------------------------------

void editor_object_press(void) {
  if (!ed.terrain) return;
  float cx, cz;
  mouse_ground(&cx, &cz);
  switch (ed.mode) {
    case ED_TIMING_GATE: gate_press(cx, cz); break;
    case ED_BILLBOARDS: billboard_press(cx, cz); break;
    case ED_STATUES: statue_press(cx, cz); break;
    case ED_DECALS: editor_decal_pick(); break;
    default: break;
  }
}

// Continues what editor_object_press began: the handlers rely on the selection and, except for
// billboards, on the drag_state it left.
void editor_object_drag(void) {
  if (!ed.terrain) return;
  float cx, cz;
  mouse_ground(&cx, &cz);
  switch (ed.mode) {
    case ED_TIMING_GATE: gate_drag(cx, cz); break;
    case ED_BILLBOARDS: billboard_drag(cx, cz); break;
    case ED_STATUES: statue_drag(cx, cz); break;
    case ED_DECALS: decal_drag(cx, cz); break;
    default: break;
  }
}

// A key that belongs to the mode counts as consumed even when nothing lay under the mouse; other
// keys return 0.
int editor_object_key(int code) {
  if (!ed.terrain) return 0;
  int del = code == 127 || code == 'x';
  float cx, cz;
  mouse_ground(&cx, &cz);
  switch (ed.mode) {
    case ED_BILLBOARDS:
      if (!del) return 0;
      billboard_delete(cx, cz);
      return 1;
    case ED_STATUES:
      if (del) {
        editor_statue_delete();
        return 1;
      }
      if (code == 'd') {
        statue_duplicate();
        return 1;
      }
      return 0;
    case ED_DECALS:
      if (del) {
        // A radius of 0 stands for the pick radius, whereas \"X\" below erases within a fixed 50
        // feet at any zoom.
        editor_decal_erase(0.0f);
        return 1;
      }
      if (code == 'X') {
        editor_decal_erase(50.0f);
        return 1;
      }
      if (code == 'd') {
        editor_decal_place(1);
        return 1;
      }
      return 0;
    default: return 0;
  }
}
