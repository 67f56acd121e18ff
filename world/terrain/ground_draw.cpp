// Ground texture composition, GL side: the placeholder, shading-block and
// low-detail textures, uploads of software compositions (render method 1) and
// the composition drawn with GL (method 2 into the back buffer and copied,
// method 3 into the texture through a framebuffer object).
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "core/gl/gl.h"
#include "core/image/image.h"
#include "core/util/console.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/ground_local.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"

// Set by ground_renderer_check and read in ground_compose_gl, where it splits decals larger than
// 256 units into smaller quads.
int ground_large_decal_workaround;

static PFNGLGENFRAMEBUFFERSEXTPROC p_gen_framebuffers;
static PFNGLDELETEFRAMEBUFFERSEXTPROC p_delete_framebuffers;
static PFNGLBINDFRAMEBUFFEREXTPROC p_bind_framebuffer;
static PFNGLFRAMEBUFFERTEXTURE2DEXTPROC p_framebuffer_texture;
static PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC p_check_framebuffer;
static PFNGLGENERATEMIPMAPEXTPROC p_generate_mipmap;

static int fbo_procs(void) {
  if (!wexo_gl_ready()) return 0;
  // The pointers are looked up on first use, since they need a current GL context, and again on
  // later calls as long as the first one is missing.
  if (!p_gen_framebuffers) {
    p_gen_framebuffers = (PFNGLGENFRAMEBUFFERSEXTPROC)wexo_gl_proc("glGenFramebuffersEXT");
    p_delete_framebuffers = (PFNGLDELETEFRAMEBUFFERSEXTPROC)wexo_gl_proc("glDeleteFramebuffersEXT");
    p_bind_framebuffer = (PFNGLBINDFRAMEBUFFEREXTPROC)wexo_gl_proc("glBindFramebufferEXT");
    p_framebuffer_texture = (PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)wexo_gl_proc("glFramebufferTexture2DEXT");
    p_check_framebuffer = (PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC)wexo_gl_proc("glCheckFramebufferStatusEXT");
    p_generate_mipmap = (PFNGLGENERATEMIPMAPEXTPROC)wexo_gl_proc("glGenerateMipmapEXT");
  }
  // The entry points count as present only together, because method 3 needs mipmap generation as
  // much as the framebuffer calls.
  return p_gen_framebuffers && p_delete_framebuffers && p_bind_framebuffer && p_framebuffer_texture &&
         p_check_framebuffer && p_generate_mipmap;
}

unsigned ground_framebuffer_create(Terrain *) {
  if (!fbo_procs()) return 0;
  GLuint id = 0;
  p_gen_framebuffers(1, &id);
  return id;
}

void ground_renderer_check(void) {
  if (!wexo_gl_ready()) return;
  // glGetString returns null on an error, hence the test of r before the search.
  const char *r = (const char *)glGetString(GL_RENDERER);
  if (r && strstr(r, "ATI Radeon X1270")) {
    ground_large_decal_workaround = 1;
    wexo_log("Working around ATI Radeon X1270 bug\n");
  }
}

static void upload_chain(const uint8_t *px, int w, int h, int sub) {
  // Rows of RGB bytes are tightly packed. With the default alignment of 4, GL would read a row 2
  // pixels wide as 8 bytes instead of 6 and skew the small levels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int level = 0;; level++) {
    // With sub set, the texture must already have storage of the same size at each level;
    // otherwise the storage is created here. The loop runs down to 1 x 1, so the mip chain is
    // complete.
    if (sub) glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px);
    else glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    if (w == 1 && h == 1) break;
    px += (size_t)w * h * 3;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

void ground_upload_rgb_chain(uint32_t tex, const uint8_t *pixels, int w, int h) {
  if (!wexo_gl_ready() || !tex) return;
  // Writes the smaller levels behind the base image in the caller's buffer, so despite the const
  // parameter the memory must be writable and big enough for the chain.
  ground_build_rgb_mips((uint8_t *)pixels, w, h);
  glBindTexture(GL_TEXTURE_2D, tex);
  upload_chain(pixels, w, h, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned ground_make_placeholder(Terrain *t, int cell, int brightness) {
  if (!wexo_gl_ready()) return 0;
  int dim = t->texture_dim;
  size_t bytes = img_chain_pixels(dim, dim) * 3;
  // Uses the terrain's scratch buffer when the chain fits and allocates one otherwise. GL copies
  // the pixels during the upload, so the allocation can be freed right after it.
  uint8_t *px = bytes <= sizeof t->compose_scratch ? t->compose_scratch : (uint8_t *)malloc(bytes);
  if (!px) return 0;
  ground_placeholder_pixels(px, dim, cell, brightness);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  upload_chain(px, dim, dim, 0);
  if (px != t->compose_scratch) free(px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The filter depends on whether the method can refresh the smaller levels after a composition.
  // Method 2 without automatic mipmaps rewrites level 0 alone, so it keeps GL_NEAREST and never
  // shows the old checker from the others.
  GLint min = GL_NEAREST;
  if (t->render_method == 1) {
    min = GL_LINEAR_MIPMAP_NEAREST;
  } else if (t->render_method == 2 && gl_has_generate_mipmap) {
    min = GL_LINEAR_MIPMAP_NEAREST;
    // Makes GL rebuild the smaller levels whenever level 0 changes, which covers the
    // glCopyTexSubImage2D at the end of ground_compose_gl.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  } else if (t->render_method == 3) {
    min = GL_LINEAR_MIPMAP_NEAREST;
    if (fbo_procs()) p_generate_mipmap(GL_TEXTURE_2D);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

void ground_create_textures(Terrain *t) {
  // State 0 marks the slots as missing, so ground_update_textures replaces the checkers one per
  // frame.
  memset(t->slot_state, 0, sizeof t->slot_state);
  memset(t->slot_dirty, 0, sizeof t->slot_dirty);
  // The checks get finer and darker with the level: level 0 has 64 texel checks at brightness 255,
  // level 1 has 32 at 1275 / 6 = 212.
  for (int tl = 0; tl < TERRAIN_TEX_LEVELS; tl++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) t->slot_textures[tl][i][j] = ground_make_placeholder(t, 64 >> tl, (1530 - 255 * tl) / 6);
  int m = 1 << (t->levels - 6);
  // Brightness 0 makes both kinds of check black, so a block stays black until it is flagged and
  // composed.
  for (int k = 0; t->shading_block_textures && k < m * m; k++) t->shading_block_textures[k] = ground_make_placeholder(t, 16, 0);
}

void ground_build_low_detail(Terrain *t) {
  int n = t->low_detail_per_side;
  for (int b = 0; b < n; b++)
    for (int a = 0; a < n; a++) {
      int sx = ground_low_detail_side(t, a), sz = ground_low_detail_side(t, b);
      // Set ahead of the GL test, so the value is there even when no textures are made.
      t->low_detail_texel = 1.0f / (float)sx;
      if (!wexo_gl_ready() || !t->low_detail_textures) continue;
      ground_low_detail_pixels(t, a, b, t->compose_scratch);
      GLuint id = 0;
      glGenTextures(1, &id);
      glBindTexture(GL_TEXTURE_2D, id);
      // Creates the storage that ground_upload_low_detail later overwrites, so both must use the
      // sizes from ground_low_detail_side.
      upload_chain(t->compose_scratch, sx, sz, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindTexture(GL_TEXTURE_2D, 0);
      t->low_detail_textures[b * n + a] = id;
    }
}

void ground_upload_low_detail(Terrain *t, uint32_t tex, int w, int h) {
  if (!wexo_gl_ready() || !tex) return;
  glBindTexture(GL_TEXTURE_2D, tex);
  // Reads what ground_low_detail_pixels left in compose_scratch, so nothing may use the buffer
  // between the two calls.
  upload_chain(t->compose_scratch, w, h, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Made on first use and shared by all terrains. ground_free_textures deletes it and sets it to 0,
// after which the next missing tile makes a new one.
static GLuint missing_tile_texture;

void ground_free_textures(Terrain *t) {
  if (!wexo_gl_ready()) return;
  for (int tl = 0; tl < TERRAIN_TEX_LEVELS; tl++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        if (t->slot_textures[tl][i][j]) glDeleteTextures(1, &t->slot_textures[tl][i][j]);
  memset(t->slot_textures, 0, sizeof t->slot_textures);
  // Fields with fewer than 6 levels have no shading blocks, and the test avoids a shift by a
  // negative count.
  int m = t->levels >= 6 ? 1 << (t->levels - 6) : 0;
  for (int k = 0; t->shading_block_textures && k < m * m; k++)
    if (t->shading_block_textures[k]) glDeleteTextures(1, &t->shading_block_textures[k]);
  int n = t->low_detail_per_side;
  for (int k = 0; t->low_detail_textures && k < n * n; k++)
    if (t->low_detail_textures[k]) glDeleteTextures(1, &t->low_detail_textures[k]);
  if (t->framebuffer && fbo_procs()) {
    GLuint fb = t->framebuffer;
    p_delete_framebuffers(1, &fb);
  }
  t->framebuffer = 0;
  if (missing_tile_texture) glDeleteTextures(1, &missing_tile_texture);
  missing_tile_texture = 0;
}

// What a tile without a texture shows: a small grey checker.
static GLuint missing_tile(void) {
  if (missing_tile_texture) return missing_tile_texture;
  uint8_t px[8 * 8 * 3];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) memset(&px[(y * 8 + x) * 3], ((x / 2) ^ (y / 2)) & 1 ? 255 : 0, 3);
  glGenTextures(1, &missing_tile_texture);
  glBindTexture(GL_TEXTURE_2D, missing_tile_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
  // Only level 0 exists, and with GL's default mipmapped filter such a texture would be incomplete
  // and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return missing_tile_texture;
}

static void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
  // The quads lie at depth 1, where the frustum set up in ground_compose_gl spans -1 to 1 in both
  // directions, so these coordinates cover the viewport exactly.
  glTexCoord2f(s0, t0); glVertex3f(x0, y0, -1.0f);
  glTexCoord2f(s1, t0); glVertex3f(x1, y0, -1.0f);
  glTexCoord2f(s1, t1); glVertex3f(x1, y1, -1.0f);
  glTexCoord2f(s0, t1); glVertex3f(x0, y1, -1.0f);
}

// Failures in a row, since a finished composition sets it to 0. The first four report 0 and the
// slot is tried again; from the fifth on 1 is returned, so one slot can't hold up the others for
// good.
static int fb_failures;

int ground_compose_gl(Terrain *t, uint32_t target, int x, int z, int size) {
  if (!wexo_gl_ready() || !target || size < 1) return 0;
  int dim = t->texture_dim, method = t->render_method;
  // composing in the back buffer needs a drawable of at least D x D
  if (method == 2 && window_width > 0 && window_height > 0 && (window_width < dim || window_height < dim)) return 0;
  // Saves the state changed below, and each return after this point has to pop it. The matrices
  // are not part of it and are pushed separately.
  glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT |
               GL_CURRENT_BIT);
  if (method == 3) {
    if (!fbo_procs() || !t->framebuffer) {
      glPopAttrib();
      return 0;
    }
    p_bind_framebuffer(GL_FRAMEBUFFER_EXT, t->framebuffer);
    // Attaches level 0 of the target, so the drawing goes straight into the texture and the
    // smaller levels are generated afterwards.
    p_framebuffer_texture(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    GLenum status = p_check_framebuffer(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
      char msg[64];
      snprintf(msg, sizeof msg, "Framebuffer error %x", (unsigned)status);
      con_print(msg);
      p_bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
      glPopAttrib();
      // the slot is tried again, but a framebuffer that keeps failing is given up on
      return ++fb_failures > 4;
    }
  }
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glViewport(0, 0, dim, dim);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The near plane at 0.5 spans -0.5 to 0.5, which widens to -1 to 1 at depth 1, where the quads
  // are drawn.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // White, because the decals are modulated with the current colour and would otherwise be tinted
  // by whatever was set before.
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);

  int r = 1 << t->levels;
  float cell = 2.0f / (float)size;
  glDisable(GL_BLEND);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  for (int i = 0; i < size; i++)
    for (int j = 0; j < size; j++) {
      // Positions beyond the field repeat the border tile, as in ground_compose_pixels, and the
      // 1/16 inset of the texture coordinates below matches draw_tile.
      int tile = t->tile_map ? t->tile_map[clampi(z + i, 0, r - 1) * r + clampi(x + j, 0, r - 1)] : 0;
      GLuint tex = tile < t->tile_count ? t->tile_textures[tile] : 0;
      if (!tex) tex = missing_tile();
      glBindTexture(GL_TEXTURE_2D, tex);
      glBegin(GL_QUADS);
      quad(-1.0f + j * cell, -1.0f + i * cell, -1.0f + (j + 1) * cell, -1.0f + (i + 1) * cell, 0.0625f, 0.0625f, 0.9375f,
           0.9375f);
      glEnd();
    }

  float ds = t->double_spacing, wx0 = (float)x * ds, wz0 = (float)z * ds, extent = (float)size * ds;
  if (t->decals.data) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GrowVec *list = decal_grid_query(t, wx0, wz0, wx0 + extent, wz0 + extent);
    t->decals_composed += list->count;
    GLuint bound = 0;
    float sc = 2.0f / extent;
    for (int k = 0; k < list->count; k++) {
      int idx = ((const int32_t *)list->data)[k];
      if (idx < 0 || idx >= t->decals.count) continue;
      const Decal *d = &((const Decal *)t->decals.data)[idx];
      if (!d->texture) continue;
      // Decals with the same texture in a row share one bind. bound starts at 0, so the first
      // decal always binds and replaces the last tile's texture.
      if (d->texture != bound) glBindTexture(GL_TEXTURE_2D, bound = d->texture);
      float sa = d->size * d->aspect, s = d->size;
      float xa = d->cos_angle, za = -d->sin_angle, xb = d->sin_angle, zb = d->cos_angle;
      float ox = d->x - xa * sa * 0.5f - xb * s * 0.5f, oz = d->z - za * sa * 0.5f - zb * s * 0.5f;
      int pieces = 1;
      if (ground_large_decal_workaround && d->size > 256.0f) {
        // Doubles the pieces per side until each is at most 256 units long: size 600 goes from 2
        // pieces of 300 to 4 of 150.
        pieces = 2;
        while (d->size / (float)pieces > 256.0f) pieces *= 2;
      }
      glBegin(GL_QUADS);
      for (int pv = 0; pv < pieces; pv++)
        for (int pu = 0; pu < pieces; pu++) {
          float u0 = (float)pu / pieces, u1 = (float)(pu + 1) / pieces, v0 = (float)pv / pieces, v1 = (float)(pv + 1) / pieces;
          float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
          for (int c = 0; c < 4; c++) {
            // Walks from corner 0 along the width by u and along the height by v, so the pieces
            // together cover the same rectangle as one whole quad.
            float wx = ox + xa * sa * uv[c][0] + xb * s * uv[c][1], wz = oz + za * sa * uv[c][0] + zb * s * uv[c][1];
            glTexCoord2f(uv[c][0], uv[c][1]);
            glVertex3f(-1.0f + (wx - wx0) * sc, -1.0f + (wz - wz0) * sc, -1.0f);
          }
        }
      glEnd();
    }
  }

  // shading: result = 2 x stored shading x ground, from the low-detail textures
  int n = t->low_detail_per_side;
  if (t->low_detail_textures && n > 0) {
    glEnable(GL_BLEND);
    // Adds source * destination to itself, which gives the doubling: a stored value near one half
    // leaves the ground as it is, and brighter ones lighten it up to the clamp at 1.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    int c0x = 2 * x, c1x = 2 * (x + size), c0z = 2 * z, c1z = 2 * (z + size);
    float per = 2.0f / (float)(c1x - c0x);
    // The area is cut into quads of at most 64 cells that don't cross a multiple of 448, so each
    // one reads a single low-detail texture. The last texture has no such limit and runs to the
    // end.
    for (int pz = c0z; pz < c1z;) {
      int b = clampi(pz / 448, 0, n - 1);
      int ez = pz + 64;
      if (ez > c1z) ez = c1z;
      if (ez > 448 * (b + 1) && b < n - 1) ez = 448 * (b + 1);
      float invz = 1.0f / (float)ground_low_detail_side(t, b);
      for (int px = c0x; px < c1x;) {
        int a = clampi(px / 448, 0, n - 1);
        int ex = px + 64;
        if (ex > c1x) ex = c1x;
        if (ex > 448 * (a + 1) && a < n - 1) ex = 448 * (a + 1);
        float invx = 1.0f / (float)ground_low_detail_side(t, a);
        glBindTexture(GL_TEXTURE_2D, t->low_detail_textures[b * n + a]);
        // The offset of 32 skips the border and the half aims at the texel centre. Cell 448 in
        // texture 1 maps to 32.5 / side, the middle of the texel that holds vertex 448.
        glBegin(GL_QUADS);
        quad(-1.0f + (px - c0x) * per, -1.0f + (pz - c0z) * per, -1.0f + (ex - c0x) * per, -1.0f + (ez - c0z) * per,
             ((px - 448 * a) + 32 + 0.5f) * invx, ((pz - 448 * b) + 32 + 0.5f) * invz, ((ex - 448 * a) + 32 + 0.5f) * invx,
             ((ez - 448 * b) + 32 + 0.5f) * invz);
        glEnd();
        px = ex;
      }
      pz = ez;
    }
  }

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (method == 3) {
    // The framebuffer is released first, so the target is no longer being drawn to when its
    // smaller levels are generated.
    p_bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
    glBindTexture(GL_TEXTURE_2D, target);
    p_generate_mipmap(GL_TEXTURE_2D);
  } else {
    glBindTexture(GL_TEXTURE_2D, target);
    // The lower left corner of the back buffer becomes row 0 of the texture. Since z grows upwards
    // in the drawing, the rows come out in the same order as those of the software compositor.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dim, dim);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDepthMask(GL_TRUE);
  glPopAttrib();
  fb_failures = 0;
  return 1;
}
