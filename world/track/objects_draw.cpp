// Drawing of the track objects: statues in an opaque and a reflective pass, and the
// camera-facing billboards (decorations, flaggers, roost particles) sorted back to front.
#include <math.h>
#include <vector>

#include "core/gl/gl.h"
#include "core/model/model.h"
#include "platform/wexo.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "world/scene/scene.h"
#include "world/track/lighting.h"
#include "world/track/objects.h"

// Draws statues in a lit, textured pass followed by an additive environment-map pass for
// reflective models, and billboards as upright quads sorted by depth. Both drawing functions
// remember the texture last bound here to avoid repeated binds. Each clears that memory together
// with the real GL binding when it starts, since other code may have bound something else in
// between. Statues can be turned towards the camera on the way, which changes their stored
// rotation.
static uint32_t bound_texture;

// When its on field is 0, culling is off and statue_seen accepts every statue.
SceneCullView statue_cull_view;

// 0 when the statue's model lies wholly outside the culling view.
static int statue_seen(const TrackObjectInstance *s) {
  const SceneCullView &v = statue_cull_view;
  if (!v.on) return 1;
  const float c[3] = {s->x, s->y, s->z};
  return scene_sphere_in_view(v.eye, v.rot, v.half_w, v.half_h, c, model_bound_radius(s->model));
}

static void bind_counted(uint32_t tex) {
  if (tex == bound_texture) return;
  glBindTexture(GL_TEXTURE_2D, tex);
  bound_texture = tex;
  scene_texture_changes++;
}

// Switches back to unit 0 afterwards, because bind_counted assumes that unit is active. Without
// multitexturing it does nothing.
static void bind_unit(int unit, uint32_t tex) {
  if (!gl_procs.ActiveTextureARB) return;
  gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
  gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
}

void statue_face_camera(TrackObjectInstance *s, const float cam[3]) {
  float dx = cam[0] - s->x, dz = cam[2] - s->z;
  float l = sqrtf(dx * dx + dz * dz);
  // A camera straight above or below gives no direction to turn to, so the old rotation stays; the
  // negated test catches NaN too.
  if (!(l > 1e-6f)) return;
  dx /= l, dz /= l;
  // rows of rot: columns are the x (across), y (up) and z (towards the eye) axes
  float r[9] = {dz, 0, dx, 0, 1, 0, -dx, 0, dz};
  for (int i = 0; i < 9; i++) s->rot[i] = r[i];
}

// 0 when the statue is too far to draw at this detail; otherwise a face-the-eye
// statue seen from beyond its face radius is turned towards the camera.
static int statue_turn_and_keep(TrackObjectInstance *s, const float cam[3]) {
  float dx = cam[0] - s->x, dy = cam[1] - s->y, dz = cam[2] - s->z;
  float d2 = dx * dx + dy * dy + dz * dz;
  float m = (float)cfg_model_detail.value;
  // The limit is 20 * m * m units: a detail of 5 drops statues beyond 500. Above 10 there is no
  // limit.
  if (m <= 10 && d2 > (20 * m * m) * (20 * m * m)) return 0;
  if (s->face_radius != 0) {
    float f = s->face_radius - model_lod_bias;
    // With a bias of 0 and a scale of 1, a radius of 32 turns the statue only while the camera is
    // more than 32 units away. Compared as squares to save a root.
    if (f * f < model_lod_scale * model_lod_scale * d2) statue_face_camera(s, cam);
  }
  return 1;
}

void statue_draw_one(TrackObjectInstance *s, const float cam[3], int reflective) {
  if (!s->model) return;
  // Both early returns come before glPushMatrix, so the matrix stack stays balanced.
  if (!statue_turn_and_keep(s, cam)) return;
  glPushMatrix();
  glTranslatef(s->x, s->y, s->z);
  // GL takes matrices column by column while rot is stored by rows, hence the order 0, 3, 6.
  float mat[16] = {s->rot[0], s->rot[3], s->rot[6], 0, s->rot[1], s->rot[4], s->rot[7], 0,
                   s->rot[2], s->rot[5], s->rot[8], 0, 0, 0, 0, 1};
  glMultMatrixf(mat);
  glColor4f(1, 1, 1, scene_model_alpha);
  float pos[3] = {s->x, s->y, s->z};
  if (reflective)
    model_draw_reflective_plain(s->model, pos, cam, s->rot);
  else
    model_draw_plain(s->model, pos, cam);
  glPopMatrix();
}

void statues_draw(const float cam[3]) {
  if (!wexo_gl_ready() || track_statues.count == 0) return;
  TrackObjectInstance *st = (TrackObjectInstance *)track_statues.data;
  int shaders = gl_has_fragment_shader;
  bound_texture = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  if (shaders) shader_use(SHADER_LIT);
  glEnable(GL_LIGHTING);
  float white[4] = {1, 1, 1, scene_model_alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // These track units 1 and 2, so statues in a row with the same maps cause no new binds.
  uint32_t nmap = 0, smap = 0;
  int any_reflective = 0;
  for (int i = 0; i < track_statues.count; i++) {
    TrackObjectInstance *s = &st[i];
    if (!s->model || !s->texture) continue;
    if (!statue_seen(s)) {
      // still turned as if drawn: up close it keeps the turn it had from afar
      if (s->face_radius != 0) statue_turn_and_keep(s, cam);
      continue;
    }
    bind_counted(s->texture);
    if (shaders) {
      if (s->normal_map != nmap) bind_unit(1, nmap = s->normal_map);
      if (s->specular_map != smap) bind_unit(2, smap = s->specular_map);
      // The specular shader is chosen first and covers statues that have both maps.
      shader_use(s->specular_map ? SHADER_NORM_SPEC_LIT : s->normal_map ? SHADER_NORM_LIT : SHADER_LIT);
    }
    statue_draw_one(s, cam, 0);
    if (model_is_reflective(s->model)) any_reflective = 1;
  }
  // Only statues drawn in the first pass set the flag, so the second is skipped when no reflective
  // one is in view.
  if (any_reflective && env_map) {
    if (shaders) shader_use(SHADER_ENV);
    glDisable(GL_LIGHTING);
    // The reflection is added to the pixels the first pass has already drawn.
    glBlendFunc(GL_ONE, GL_ONE);
    bind_counted(env_map);
    for (int i = 0; i < track_statues.count; i++) {
      TrackObjectInstance *s = &st[i];
      // These tests must match those of the first pass, or reflections would appear without a
      // statue beneath them.
      if (!s->model || !s->texture || !model_is_reflective(s->model) || !statue_seen(s)) continue;
      if (shaders) {
        if (s->normal_map != nmap) bind_unit(1, nmap = s->normal_map);
        shader_use(s->normal_map ? SHADER_NORM_ENV : SHADER_ENV);
      }
      statue_draw_one(s, cam, 1);
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  if (shaders) shader_use(SHADER_FIXED);
}

void billboards_draw(const float cam[3], const float rot[9]) {
  if (!wexo_gl_ready() || track_billboards.count == 0) return;
  Billboard *b = (Billboard *)track_billboards.data;
  int n = track_billboards.count;
  // Kept between calls so that their memory is reused rather than allocated for each frame.
  static std::vector<int32_t> list, scratch;
  list.resize((size_t)n + 1);
  scratch.resize((size_t)n + 1);
  float a[3] = {rot[2], rot[5], rot[8]};  // back towards the viewer
  int32_t camera_key = scene_depth_key(cam, a, 0);
  int count = scene_billboard_list(b, n, PARTICLE_COUNT, a, camera_key, list.data(), scratch.data());
  if (count == 0) return;
  // Horizontal and at right angles to the view: a = (0, 0, 1) gives r = (1, 0, 0). With no y part,
  // billboards stay upright when the camera tilts.
  float r[3] = {a[2], 0, -a[0]};
  float rl = sqrtf(r[0] * r[0] + r[2] * r[2]);
  // Looking straight up or down leaves no horizontal direction; r becomes zero and the quads
  // shrink to no width.
  if (rl > 1e-6f)
    r[0] /= rl, r[2] /= rl;
  else
    r[0] = r[2] = 0;
  scene_billboard_lookahead(b, list.data(), count, cfg_billboard_optimize_lookahead, r, cam);

  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Depth writes are off so that the transparent parts of a quad do not hide what is drawn after
  // it.
  glDepthMask(GL_FALSE);
  bound_texture = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  // Neighbours in the list with the same texture share one glBegin block. It has to be closed
  // before a bind, which GL does not allow inside it.
  int open = 0;
  for (int k = 0; k < count; k++) {
    const Billboard *q = &b[list[k]];
    if (q->texture != bound_texture) {
      if (open) glEnd();
      bind_counted(q->texture);
      glBegin(GL_QUADS);
      open = 1;
    } else if (!open) {
      glBegin(GL_QUADS);
      open = 1;
    }
    // Half the width: a size of 2 and an aspect of 1.5 reach 1.5 units to each side. The quad
    // stands on y and rises by size.
    float s = q->size * q->aspect * 0.5f;
    glColor4ub(q->rgba[0], q->rgba[1], q->rgba[2], q->rgba[3]);
    glTexCoord2f(0, 1);
    glVertex3f(q->x - r[0] * s, q->y, q->z - r[2] * s);
    glTexCoord2f(1, 1);
    glVertex3f(q->x + r[0] * s, q->y, q->z + r[2] * s);
    glTexCoord2f(1, 0);
    glVertex3f(q->x + r[0] * s, q->y + q->size, q->z + r[2] * s);
    glTexCoord2f(0, 0);
    glVertex3f(q->x - r[0] * s, q->y + q->size, q->z - r[2] * s);
    scene_billboards_drawn++;
  }
  if (open) glEnd();
  // Later drawing, and clearing the depth buffer, need depth writes on again.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}
