// Sky box, fog and lens flares through GL.
#include <math.h>

#include "core/gl/gl.h"
#include "platform/wexo.h"
#include "shell/config.h"
#include "world/scene/scene.h"
#include "world/track/lighting.h"

// Sets the GL fog, draws the sky as a textured cube and lays lens flares over the picture; each
// step does nothing until GL is ready. The flares must come after the scene has been drawn,
// because their visibility is read back from its colour and depth pixels. One loop stores a
// visibility in each flare, and a second loop draws those left above zero. Sky and flares both
// leave the texture environment at GL_MODULATE.
void lighting_apply_fog(void) {
  if (!wexo_gl_ready()) return;
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, fog_density);
  glFogfv(GL_FOG_COLOR, fog_colour);
}

// The cube is centred on the origin of the current modelview matrix, which therefore has to put
// the eye there. It has no floor.
void sky_draw(void) {
  if (!wexo_gl_ready()) return;
  // corners of each face in drawing order
  static const float faces[SKY_FACES][4][3] = {
      {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north
      {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east
      {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south
      {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west
      {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // up
  };
  // The coordinates stop 1/128 short of the edges so that filtering does not pull in texels from
  // the opposite side and show seams.
  static const float uv[4][2] = {{1 / 128.0f, 1 / 128.0f},
                                 {1 / 128.0f, 127 / 128.0f},
                                 {127 / 128.0f, 127 / 128.0f},
                                 {127 / 128.0f, 1 / 128.0f}};
  // A corner lies 2886 * sqrt(3), about 4998.7 units, from the centre.
  const float half = 2886.0f;  // corners just inside the far plane
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor4f(1, 1, 1, 1);
  for (int f = 0; f < SKY_FACES; f++) {
    if (!sky_textures[f]) continue;  // a missing face leaves the clear colour there
    glBindTexture(GL_TEXTURE_2D, sky_textures[f]);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) {
      glTexCoord2fv(uv[k]);
      glVertex3f(faces[f][k][0] * half, faces[f][k][1] * half, faces[f][k][2] * half);
    }
    glEnd();
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void lens_flares_draw(const float cam[3], const float rot[9]) {
  if (!wexo_gl_ready() || lens_flares.count == 0 || !cfg_lens_flare.current) return;
  LensFlare *fl = (LensFlare *)lens_flares.data;
  float w = overlay_half_width, h = overlay_half_height;
  int any = 0;
  for (int i = 0; i < lens_flares.count; i++) {
    LensFlare *f = &fl[i];
    f->visibility = 0;
    float p[3];
    // A direction is infinitely far away, so the camera position is not subtracted from it.
    for (int k = 0; k < 3; k++) p[k] = f->is_direction ? f->point[k] : f->point[k] - cam[k];
    float e[3];
    for (int c = 0; c < 3; c++) e[c] = p[0] * rot[0 + c] + p[1] * rot[3 + c] + p[2] * rot[6 + c];
    // The eye looks down -z. The negated test also drops NaN and keeps the division below away
    // from zero.
    if (!(e[2] < 0) || fabsf(e[0]) > -e[2] * w || fabsf(e[1]) > -e[2] * h) continue;
    f->screen_x = -e[0] / e[2];
    f->screen_y = -e[1] / e[2];
    float u = (f->screen_x + w) / (2 * w), v = (f->screen_y + h) / (2 * h);
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    int px = (int)(u * scene_viewport_width), py = (int)(v * scene_viewport_height);
    // A clamped u or v of exactly 1 gives an index one past the last pixel.
    if (px < 0 || py < 0 || px >= scene_viewport_width || py >= scene_viewport_height) continue;
    unsigned char rgb[3] = {0, 0, 0};
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // All three channels must reach 224, so the flare shows only where the picture is already
    // nearly white.
    if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223) continue;
    float depth = 0;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    float dist = scene_depth_to_distance(depth);
    float need = 0.4f;
    if (!f->is_direction) {
      // A point 1000 units ahead needs about 0.2; a smaller distance read from the depth buffer
      // means something stands in front.
      need = (-e[2] - 0.25f) * 0.00020001f;
      need = need < 0 ? 0 : need > 1 ? 1 : need;
    }
    if (dist < need) continue;
    f->visibility = lens_flare_edge_fade(f->screen_x, f->screen_y, w, h);
    if (f->visibility > 0) any = 1;
  }
  if (!any) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  for (int i = 0; i < lens_flares.count; i++) {
    const LensFlare *f = &fl[i];
    if (f->visibility == 0) continue;
    for (int j = 0; j < f->element_count; j++) {
      if (!f->element_texture[j]) continue;  // a missing image draws nothing
      float a = f->element_offset[j][0], b = f->element_offset[j][1];
      // With a = 0, b = 1 puts the element on the light, 0 at the screen centre and -1 mirrored
      // through it; a shifts it at right angles to that line.
      float cx = f->screen_x * b + f->screen_y * a, cy = f->screen_y * b - f->screen_x * a;
      float s = f->element_size[j];
      glBindTexture(GL_TEXTURE_2D, f->element_texture[j]);
      glColor3f(f->element_colour[j][0] * f->visibility, f->element_colour[j][1] * f->visibility,
                f->element_colour[j][2] * f->visibility);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      glVertex3f(cx - s, cy + s, -1);
      glTexCoord2f(0, 0);
      glVertex3f(cx - s, cy - s, -1);
      glTexCoord2f(1, 0);
      glVertex3f(cx + s, cy - s, -1);
      glTexCoord2f(1, 1);
      glVertex3f(cx + s, cy + s, -1);
      glEnd();
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}
