// Bike and rider drawing: the seven bodies' meshes, the posed and skinned rider, the
// number plates, and a reflective pass for chrome parts.
#include <math.h>
#include <string.h>

#include "core/gl/gl.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/rider/rider.h"
#include "sim/rider/rider_local.h"
#include "world/scene/scene.h"

float bike_opacity = 1.0f;
uint32_t bike_env_texture;
BikeCullView bike_cull_view;

namespace {

int texture_units() { return gl_procs.ActiveTextureARB ? gl_texture_units : 1; }

void use_program(int slot) { shader_use(slot); }

void unit_texture(int unit, uint32_t tex) {
  if (texture_units() <= unit) return;
  gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
  if (tex) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

void body_pose(dBodyID body, float pos[3], float rot[9]) {
  const dReal *p = dBodyGetPosition(body), *r = dBodyGetRotation(body);
  for (int k = 0; k < 3; k++) pos[k] = (float)p[k];
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < 3; k++) rot[3 * c + k] = (float)r[4 * k + c];
}

// 0 when a sphere lies wholly outside the scene's view: nothing of it would show.
int sphere_seen(const float c[3], float radius) {
  const BikeCullView &v = bike_cull_view;
  return !v.on || scene_sphere_in_view(v.eye, v.rot, v.half_w, v.half_h, c, radius);
}

int body_seen(const Model *m, dBodyID body) {
  const dReal *p = dBodyGetPosition(body);
  float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
  return sphere_seen(c, model_bound_radius(m));
}

// A group's textures and shader are bound just before its first mesh that is drawn,
// so a group with nothing to draw in a pass costs no state changes.
struct GroupBind {
  uint32_t base, nmap, smap;
  int reflective, done;
  void operator()() {
    if (done) return;
    done = 1;
    if (reflective) {
      bike_bind_second_texture(nmap);
      model_cull_closed = 0;  // additive: both faces of a chrome shell add up
      glEnable(GL_BLEND);
      return;
    }
    bike_bind_skin_textures(base, nmap, smap);
    // back faces of closed shells never show through an opaque, unfaded skin; its
    // fragments have alpha 1, so blending them would only cost a read of each pixel
    GLint alpha = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    int opaque = bike_opacity >= 1.0f && alpha == 0;
    model_cull_closed = opaque;
    if (opaque)
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
  }
};

// One mesh at its body's transform, lit or reflective.
void draw_at_body(Model *m, dBodyID body, const float eye[3], int reflective, GroupBind &bind) {
  if (!m) return;
  if (reflective && !model_is_reflective(m)) return;
  if (!body_seen(m, body)) return;
  bind();
  float pos[3], rot[9];
  bike_push_body_transform(body, pos, rot);
  if (reflective)
    model_draw_reflective_plain(m, pos, eye, rot);
  else
    model_draw_plain(m, pos, eye);
  glPopMatrix();
}

// A mesh at an explicit world transform (the head).
void draw_at(Model *m, const float pos[3], const float rot[9], const float eye[3], int reflective,
             GroupBind &bind) {
  if (!m) return;
  if (reflective && !model_is_reflective(m)) return;
  if (!sphere_seen(pos, model_bound_radius(m))) return;
  bind();
  GLfloat mat[16] = {rot[0], rot[1], rot[2], 0, rot[3], rot[4], rot[5], 0,
                     rot[6], rot[7], rot[8], 0, pos[0], pos[1], pos[2], 1};
  glPushMatrix();
  glMultMatrixf(mat);
  if (reflective)
    model_draw_reflective_plain(m, pos, eye, rot);
  else
    model_draw_plain(m, pos, eye);
  glPopMatrix();
}

// A skinned vertex is a weighted mean of rotated (rest - pivot) + translation, so it
// lies within max |translation - c| + max |rest| + max |pivot| of any point c.
float skinned_radius(const Model *m, const Bike *b, const RiderBones *bones, const float c[3]) {
  float t = 0, pv = 0;
  for (int i = 0; i < RIDER_BONES; i++) {
    const float *T = bones->translation[i], *P = b->model.skeleton_rest[i];
    float dx = T[0] - c[0], dy = T[1] - c[1], dz = T[2] - c[2];
    float d = sqrtf(dx * dx + dy * dy + dz * dz), q = sqrtf(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    if (d > t) t = d;
    if (q > pv) pv = q;
  }
  return t + pv + model_bound_radius(m);
}

// The skinned meshes are in world coordinates: no body transform.
void draw_skinned(Model *m, const Bike *b, const RiderBones *bones, const float eye[3],
                  int reflective, GroupBind &bind) {
  if (!m) return;
  if (reflective && !model_is_reflective(m)) return;
  float pos[3], rot[9];
  body_pose(b->body[BIKE_RIDER], pos, rot);
  if (!sphere_seen(pos, skinned_radius(m, b, bones, pos))) return;
  bind();
  const float ident[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (reflective) {
    model_draw_reflective(m, pos, eye, ident, b->model.skeleton_rest, bones->translation,
                          bones->rotation, RIDER_BONES);
  } else {
    model_draw(m, pos, eye, b->model.skeleton_rest, bones->translation, bones->rotation,
               RIDER_BONES);
  }
}

struct DrawState {
  int hide_rear;        // swingarm and rear wheel
  int rider_posed;      // bones valid (rider body mesh drawn in view 0 or 2)
  RiderBones bones;
  int head;             // head pose valid
  float head_pos[3], head_rot[9];
};

// The meshes of both passes in their fixed order.
void draw_meshes(Bike *b, int view, const float eye[3], const DrawState &st, int reflective) {
  const int r = reflective;
  GroupBind bike = {b->bike_texture, b->bike_normal_map, b->bike_specular_map, r, 0};
  draw_at_body(b->frame_mesh, b->body[BIKE_FRAME], eye, r, bike);
  draw_at_body(b->fork_upper_mesh, b->body[BIKE_FORK_UPPER], eye, r, bike);
  draw_at_body(b->fork_lower_mesh, b->body[BIKE_FORK_LOWER], eye, r, bike);
  if (!st.hide_rear) draw_at_body(b->swingarm_mesh, b->body[BIKE_SWINGARM], eye, r, bike);
  GroupBind wheel = {b->wheel_texture, b->wheel_normal_map, b->wheel_specular_map, r, 0};
  draw_at_body(b->front_wheel_mesh, b->body[BIKE_FRONT_WHEEL], eye, r, wheel);
  if (!st.hide_rear) draw_at_body(b->rear_wheel_mesh, b->body[BIKE_REAR_WHEEL], eye, r, wheel);
  if (st.rider_posed) {
    GroupBind rider = {b->rider_texture, b->rider_normal_map, b->rider_specular_map, r, 0};
    draw_skinned(view == 2 ? b->fp_body_mesh : b->rider_body_mesh, b, &st.bones, eye, r, rider);
  }
  if (st.head) {
    GroupBind head = {b->head_texture, b->head_normal_map, b->head_specular_map, r, 0};
    draw_at(b->head_mesh, st.head_pos, st.head_rot, eye, r, head);
  }
  GroupBind plate = {b->plate_texture, 0, 0, r, 0};
  draw_at_body(b->front_plate_mesh, b->body[BIKE_FORK_UPPER], eye, r, plate);
  draw_at_body(b->side_plates_mesh, b->body[BIKE_FRAME], eye, r, plate);
  if (view == 0 && st.rider_posed) draw_skinned(b->rider_plate_mesh, b, &st.bones, eye, r, plate);
}

void square(const float c[3], float half) {
  glBegin(GL_QUADS);
  glVertex3f(c[0] - half, c[1], c[2] - half);
  glVertex3f(c[0] - half, c[1], c[2] + half);
  glVertex3f(c[0] + half, c[1], c[2] + half);
  glVertex3f(c[0] + half, c[1], c[2] - half);
  glEnd();
}

}  // namespace

int bike_texture_units(void) { return texture_units(); }
int bike_shaders_on(void) { return gl_has_fragment_shader; }

uint32_t bike_plate_texture_make(const char *text) { return tex_make_text_plate(text, 128, 128); }

void bike_plate_texture_free(Bike *b) {
  if (!b->plate_texture) return;
  if (wexo_gl_ready()) {
    GLuint t = b->plate_texture;
    glDeleteTextures(1, &t);
  }
  texture_bytes -= 87381;  // the 128 x 128 RGBA chain
  b->plate_texture = 0;
}

void bike_push_body_transform(dBodyID body, float pos[3], float rot[9]) {
  body_pose(body, pos, rot);
  GLfloat mat[16] = {rot[0], rot[1], rot[2], 0, rot[3], rot[4], rot[5], 0,
                     rot[6], rot[7], rot[8], 0, 0, 0, 0, 1};
  glPushMatrix();
  glTranslatef(pos[0], pos[1], pos[2]);
  glMultMatrixf(mat);
}

void bike_bind_skin_textures(uint32_t base, uint32_t nmap, uint32_t smap) {
  if (gl_has_fragment_shader) {
    unit_texture(2, nmap && smap ? smap : 0);
    unit_texture(1, nmap);
    if (texture_units() > 1) gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
    use_program(nmap && smap ? 5 : nmap ? 3 : 1);
  }
  glBindTexture(GL_TEXTURE_2D, base);
}

void bike_bind_second_texture(uint32_t nmap) {
  if (!gl_has_fragment_shader) return;
  unit_texture(1, nmap);
  if (texture_units() > 1) gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
  use_program(nmap ? 4 : 2);
}

void bike_draw_line_marker(const float p[3], const float colour[3], float h) {
  glColor3f(0, 0, 0);
  square(p, 1.5f);
  glColor3fv(colour);
  const float up[3] = {p[0], p[1] + h, p[2]}, down[3] = {p[0], p[1] - h, p[2]};
  square(up, 1.0f);
  square(down, 1.0f);
}

void bike_draw(Bike *b, int view, const float eye[3]) {
  if (!b || !wexo_gl_ready()) return;
  DrawState st;
  memset(&st, 0, sizeof st);
  st.hide_rear = view != 0 && b->crash_timer == 0;
  RiderSaved saved;
  int hunched = rider_hunch_apply(b, &saved);

  glEnable(GL_LIGHTING);
  const GLfloat white[4] = {1, 1, 1, bike_opacity};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  if (view != 1 && b->rider_body_mesh) {
    RiderPose pose;
    rider_arms_pose(b, &pose);
    rider_legs_pose(b, &pose);
    rider_bone_frames(b, &pose, &st.bones);
    st.rider_posed = 1;
  }
  if (view == 0 && b->head_mesh) {
    rider_head_pose(b, st.head_pos, st.head_rot);
    st.head = 1;
  }
  draw_meshes(b, view, eye, st, 0);

  // chrome and glass: added on top with the environment map
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, bike_env_texture);
  draw_meshes(b, view, eye, st, 1);

  model_cull_closed = 0;
  if (texture_units() > 1) {
    // a group left unbound may have left its specular map on unit 2
    if (gl_has_fragment_shader) unit_texture(2, 0);
    unit_texture(1, 0);
    gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (gl_has_fragment_shader) use_program(0);
  glEnable(GL_BLEND);  // as it was set for the lit pass, whatever the groups did
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  if (hunched) rider_hunch_undo(b, &saved);

  if (debug_level == 2 && b->followed_line.data && b->followed_line.count > 0) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    const uint8_t *base = (const uint8_t *)b->followed_line.data;
    for (int i = 0; i < b->followed_line.count; i++) {
      float pt[5];
      memcpy(pt, base + (size_t)i * BIKE_LINE_POINT_SIZE, sizeof pt);
      const float white3[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f}, blue[3] = {0.5f, 0.5f, 1};
      if (i == b->point_index)
        bike_draw_line_marker(pt, white3, 0.25f);
      else
        bike_draw_line_marker(pt, pt[3] >= 0 ? grey : blue, 0.125f);
    }
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
  }
}
