// The 3-D pass of a frame: sky, terrain, sun, riders, statues, billboards, faded
// riders, debug lines and lens flares; the projection and the loading screen.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/gl/gl.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "platform/wexo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/robot/lines.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/rider/rider.h"
#include "world/scene/scene.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/lighting.h"
#include "world/track/objects.h"

void scene_projection(int w, int h) {
  scene_overlay_extents(w, h, (float)cfg_fov.value, &overlay_half_width, &overlay_half_height);
  scene_viewport_width = w > 0 ? w : 0;
  scene_viewport_height = h > 0 ? h : 0;
  if (!wexo_gl_ready()) return;
  glViewport(0, 0, scene_viewport_width, scene_viewport_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-SCENE_NEAR * overlay_half_width, SCENE_NEAR * overlay_half_width, -SCENE_NEAR * overlay_half_height,
            SCENE_NEAR * overlay_half_height, SCENE_NEAR, SCENE_FAR);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Reference rider for the ghost fade: the first local rider with a bike.
static int reference_slot(void) {
  for (int i = 0; i < RIDER_SLOTS; i++)
    if (rider_bike[i] && rider_driver[i] == DRIVER_LOCAL) return i;
  return -1;
}

static float body_distance(Bike *a, Bike *b) {
  const dReal *p = dBodyGetPosition(bike_frame_body(a)), *q = dBodyGetPosition(bike_frame_body(b));
  double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return (float)sqrt(dx * dx + dy * dy + dz * dz);
}

static const float *view_rotation;

// Model triangles sent between flushes while the riders are drawn (about a third of a
// close grid of bikes).
static const int32_t SCENE_FLUSH_TRIANGLES = 16384;

static void draw_rider(int slot, int watched, const float eye[3]) {
  // a bike and its rider fit in a sphere of 8 ft round the frame
  const dReal *p = dBodyGetPosition(bike_frame_body(rider_bike[slot]));
  float c[3] = {(float)p[0], (float)p[1], (float)p[2]};
  if (slot != watched &&
      !scene_sphere_in_view(eye, view_rotation, overlay_half_width, overlay_half_height, c, 8.0f))
    return;
  int view = 0;
  if (slot == watched) view = cfg_hide_rider.current ? 1 : 2;
  bike_draw(rider_bike[slot], view, eye);
}

// The stored lines of the first-lap sections, fading with distance from the eye.
static void draw_riding_lines(const float eye[3]) {
  if (!line_slots) return;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (int r = 0; r < lines_first_lap_sections(); r++)
    for (int k = 0; k < LINE_SLOTS; k++) {
      const LineSlot *l = &line_slots[r][k];
      if (!l->points || l->count <= 0) continue;
      glBegin(GL_LINE_STRIP);
      for (int i = 0; i < l->count; i++) {
        const LinePoint *q = &l->points[i];
        float dx = q->x - eye[0], dy = q->y - eye[1], dz = q->z - eye[2];
        float a = 1.0f - 0.001f * (dx * dx + dy * dy + dz * dz);
        glColor4f(1, 1, 1, a < 0.0625f ? 0.0625f : a > 1 ? 1 : a);
        glVertex3f(q->x, q->y, q->z);
      }
      glEnd();
    }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void scene_draw(const float position[3], const float rotation[9], int watched) {
  // 1-3. counters, flaggers, animations, the published camera
  model_vertices_drawn = model_triangles_drawn = 0;
  scene_billboards_drawn = scene_texture_changes = 0;
  shader_switches = 0;
  for (int i = 0; i < 3; i++) camera_position[i] = position[i];
  for (int i = 0; i < 9; i++) camera_rotation[i] = rotation[i];
  if (terrain) {
    for (int i = 0; i < 3; i++) {
      terrain->camera_pos[i] = position[i];
      terrain->view_dir[i] = -rotation[i * 3 + 2];
    }
  }
  if (!wexo_gl_ready() || scene_viewport_width <= 0 || scene_viewport_height <= 0) return;
  if (first_lap_count + normal_lap_count > 0) flaggers_update();
  tex_anim_tick(race_tick);

  // 4-5.
  if (terrain && terrain->heights) ground_update_textures(terrain);
  scene_projection(scene_viewport_width, scene_viewport_height);
  float m[16] = {0};
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) m[c * 4 + r] = rotation[c * 3 + r];  // the transpose, column-major
  m[15] = 1;
  glLoadMatrixf(m);
  if (gl_has_fragment_shader) shader_set_envmat(rotation);

  // 6-8. terrain, then the sky behind it, fog on the terrain only. The sky comes second
  // so that the depth test throws away its pixels under the ground before they are
  // textured; the picture is the one of a sky drawn first (the sky box lies inside the
  // far plane and the ground was drawn over it wherever it is nearer).
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  if (!shell_opts.fugly)
    glClear(GL_DEPTH_BUFFER_BIT);
  else
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LEQUAL);
  if (fog_density > 0) glEnable(GL_FOG);
  glPushMatrix();
  glTranslatef(-position[0], -position[1], -position[2]);
  if (terrain && terrain->heights) terrain_draw(terrain);
  glPopMatrix();
  if (!shell_opts.fugly) {
    glDisable(GL_FOG);
    sky_draw();
    if (fog_density > 0) glEnable(GL_FOG);
  }
  glTranslatef(-position[0], -position[1], -position[2]);
  // hand the sky and ground (most of the frame's pixels) to the rasteriser now, so a
  // software renderer fills them while the riders are sent
  glFlush();

  // 9. the sun
  float v[4];
  glEnable(GL_LIGHT0);
  for (int i = 0; i < 3; i++) v[i] = lighting.sun[i];
  v[3] = 0;
  glLightfv(GL_LIGHT0, GL_POSITION, v);
  for (int i = 0; i < 3; i++) v[i] = lighting.ambient[i];
  v[3] = 1;
  glLightfv(GL_LIGHT0, GL_AMBIENT, v);
  for (int i = 0; i < 3; i++) v[i] = lighting.sun_colour[i];
  glLightfv(GL_LIGHT0, GL_DIFFUSE, v);
  glLightfv(GL_LIGHT0, GL_SPECULAR, v);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  for (int i = 0; i < 3; i++) v[i] = lighting.global_ambient[i];
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.75f);

  // 10. riders, opaque first
  view_rotation = rotation;
  bike_env_texture = env_map;
  bike_opacity = 1.0f;
  bike_cull_view.on = 1;
  for (int i = 0; i < 3; i++) bike_cull_view.eye[i] = position[i];
  for (int i = 0; i < 9; i++) bike_cull_view.rot[i] = rotation[i];
  bike_cull_view.half_w = overlay_half_width;
  bike_cull_view.half_h = overlay_half_height;
  int ref = reference_slot();
  int32_t flushed_at = model_triangles_drawn;
  int online = net_online(), local = net_local_slot();
  for (int i = 0; i < RIDER_SLOTS; i++) {
    rider_fade[i] = 1.0f;
    if (!rider_bike[i]) continue;
    if (rider_driver[i] == DRIVER_STATES) {
      if (online) {
        if (i != local && race_tick - net_last_state_tick(i) >= 128) {
          rider_fade[i] = 0;
          continue;
        }
      } else if (ref >= 0 && ref != i) {
        rider_fade[i] = scene_ghost_fade(body_distance(rider_bike[i], rider_bike[ref]),
                                         (float)cfg_ghost_fade_distance.value);
        if (rider_fade[i] < 1.0f) continue;
      }
    }
    draw_rider(i, watched, position);
    // a software renderer holds every triangle sent since the last flush in memory
    // until it has filled them: a grid of riders close up is handed over in parts
    if (model_triangles_drawn - flushed_at >= SCENE_FLUSH_TRIANGLES) {
      glFlush();
      flushed_at = model_triangles_drawn;
    }
  }

  // 11-13. statues (those outside the view skipped), billboards
  statue_cull_view = {1, {position[0], position[1], position[2]}, {0}, overlay_half_width, overlay_half_height};
  for (int i = 0; i < 9; i++) statue_cull_view.rot[i] = rotation[i];
  statues_draw(position);
  statue_cull_view.on = 0;
  glDisable(GL_ALPHA_TEST);
  billboards_draw(position, rotation);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);

  // 14. faded riders over everything opaque
  for (int i = 0; i < RIDER_SLOTS; i++) {
    if (!rider_bike[i] || rider_fade[i] >= 1.0f || rider_fade[i] <= 0.0f) continue;
    bike_opacity = rider_fade[i];
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_rider(i, watched, position);
    bike_opacity = 1.0f;
  }
  bike_cull_view.on = 0;
  glDisable(GL_BLEND);

  // 15-17.
  shader_use(SHADER_FIXED);
  if (debug_level == 2) draw_riding_lines(position);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
  lens_flares_draw(position, rotation);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
}

void scene_draw_first_person(dBodyID body, int slot) {
  if (!body) return;
  float local[3];
  scene_first_person_eye((float)cfg_first_person_height.value, local);
  dVector3 wp;
  dBodyGetRelPointPos(body, local[0], local[1], local[2], wp);
  float eye[3] = {(float)wp[0], (float)wp[1], (float)wp[2]};
  const dReal *R = dBodyGetRotation(body);
  float rot[9];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) rot[r * 3 + c] = (float)R[r * 4 + c];
  if (shell_opts.print_orientation)
    printf("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", race_tick / 128.0, eye[0], eye[1], eye[2],
           rot[0], rot[3], rot[6], rot[2], rot[5], rot[8]);
  scene_pitch_rotation(rot, (float)cfg_first_person_angle.value);
  const dReal *lv = dBodyGetLinearVel(body);
  for (int i = 0; i < 3; i++) listener_velocity[i] = (float)lv[i];
  scene_draw(eye, rot, slot);
}

void scene_loading_screen(const char *message) {
  if (message && message[0]) wexo_log("%s\n", message);
  if (!wexo_gl_ready()) return;
  float w = overlay_half_width, h = overlay_half_height;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glTranslatef(0, 0, -1);
  glDisable(GL_TEXTURE_2D);
  glColor3f(0, 0, 0);
  glBegin(GL_QUADS);
  glVertex2f(-w, h);
  glVertex2f(-w, -h);
  glVertex2f(w, -h);
  glVertex2f(w, h);
  glEnd();
  uint32_t title = tex_find("!@title.ppm");
  if (title) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, title);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-h / 2, h / 2);
    glTexCoord2f(0, 1);
    glVertex2f(-h / 2, -h / 2);
    glTexCoord2f(1, 1);
    glVertex2f(h / 2, -h / 2);
    glTexCoord2f(1, 0);
    glVertex2f(h / 2, h / 2);
    glEnd();
  }
  if (message && message[0]) {
    ui_half_x = w;
    ui_half_y = h;
    ui_text_page_begin(25.0f * h / w);
    glTranslatef(0, -(25.0f * h / w) * 0.8f, 0);
    text_draw_centered(1, 1, 1, 1, 0, 25.0f, message);
    ui_page_end();
  }
  glPushMatrix();
  glTranslatef(w, -h, 0);
  glScalef(h / 16, h / 16, 1);
  text_draw_right_shadow(0.75f, 0.75f, 0.75f, 1, 0, "2011-09-27 snapshot");
  glPopMatrix();
  glLoadIdentity();
}
