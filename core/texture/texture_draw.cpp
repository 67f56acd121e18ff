// Texture uploads, animation frame swaps and deletion: the GL side of the caches.
#include <GL/gl.h>
#include <stdlib.h>
#include <string.h>

#include "core/image/image.h"
#include "core/texture/texture_local.h"
#include "core/ui/text.h"
#include "core/util/util.h"
#include "platform/wexo.h"

#ifndef GL_CLAMP_TO_EDGE
// Turns CPU mip chains into GL textures, and later overwrites or deletes them by name. An upload
// walks a tightly packed chain from level 0 down to 1 x 1, halving each side, and adds the size of
// each level to texture_bytes. Number plates are rendered and mipmapped on the CPU first and then
// take the same upload path. Without a GL context the functions do nothing, and those that create
// a texture return 0.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// Most frequent edge colour of an RGB level 0 in 8 x 8 x 8 bins; ties go to the first bin
// in (r, g, b) order.
static void border_colour_rgb(const uint8_t *px, int w, int h, float out[4]) {
  static int bins[512];
  memset(bins, 0, sizeof bins);
  auto add = [&](int x, int y) {
    const uint8_t *p = px + ((size_t)y * w + x) * 3;
    // Integer division rounds down, so only 255 reaches bin 7: (255, 128, 0) lands in 7 * 64 + 3 *
    // 8 + 0 = 472.
    bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
  };
  // The row and column passes both visit the corners, so a corner pixel weighs twice.
  for (int x = 0; x < w; x++) {
    add(x, 0);
    add(x, h - 1);
  }
  for (int y = 0; y < h; y++) {
    add(0, y);
    add(w - 1, y);
  }
  int best = 0;
  for (int i = 1; i < 512; i++)
    if (bins[i] > bins[best]) best = i;
  // Unpacks the bin index again: 472 gives 7, 3 and 0, hence 1.0, 3/7 and 0.
  out[0] = (float)(best / 64) / 7.0f;
  out[1] = (float)(best / 8 % 8) / 7.0f;
  out[2] = (float)(best % 8) / 7.0f;
  out[3] = 0.0f;
}

uint32_t tex_upload(const uint8_t *pixels, int width, int height, int channels, int repeat_s,
                    int repeat_t) {
  if (!wexo_gl_ready() || !pixels || !img_size_ok(width, height) ||
      (channels != 3 && channels != 4))
    return 0;
  GLuint tid = 0;
  glGenTextures(1, &tid);
  if (!tid) return 0;
  glBindTexture(GL_TEXTURE_2D, tid);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
  // Drains older errors so that the check below sees only those raised by the edge clamp calls.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!repeat_s) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (!repeat_t) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A driver without edge clamping keeps GL_CLAMP, whose border bleeds into linear mips.
  int no_edge_clamp = glGetError() != GL_NO_ERROR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  no_edge_clamp ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  float border[4] = {0, 0, 0, 0};
  if (channels == 3) border_colour_rgb(pixels, width, height, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Rows are packed without padding. An RGB level 2 pixels wide has 6-byte rows, which the default
  // alignment of 4 would read as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
  const uint8_t *p = pixels;
  int w = width, h = height;
  for (int level = 0;; level++) {
    glTexImage2D(GL_TEXTURE_2D, level, channels, w, h, 0, format, GL_UNSIGNED_BYTE, p);
    size_t bytes = (size_t)w * h * channels;
    texture_bytes += (int)bytes;
    p += bytes;
    if (w == 1 && h == 1) break;
    // A side that reaches 1 stays there while the other keeps halving: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return tid;
}

uint32_t tex_upload_flags(const uint8_t *pixels, int width, int height, int channels) {
  // The repeat flag travels inside the size argument, so it is masked off the size and tested
  // separately; width governs s and height governs t.
  return tex_upload(pixels, width & TEX_SIZE_MASK, height & TEX_SIZE_MASK, channels,
                    (width & TEX_REPEAT_FLAG) != 0, (height & TEX_REPEAT_FLAG) != 0);
}

uint32_t tex_make_text_plate(const char *text, int width, int height) {
  int w = width & TEX_SIZE_MASK, h = height & TEX_SIZE_MASK;
  if (!wexo_gl_ready() || !img_size_ok(w, h)) return 0;
  size_t n = img_chain_pixels(w, h);
  uint8_t *px = (uint8_t *)xmalloc(n * 4);
  // White under zero alpha makes half-covered glyph edges blend towards white, not black.
  for (size_t i = 0; i < n; i++) {
    px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
    px[i * 4 + 3] = 0;
  }
  text_render_rgba(px, w, h, 1, 1, 1, 1, text);
  // Mips come before the ring is cleared, because the outer pixels of a smaller level also cover
  // pixels inside the ring of the level above.
  img_build_mips_rgba(px, w, h);
  // Clear every level's outer ring so clamped sampling never smears the digits to the edge.
  uint8_t *level = px;
  int lw = w, lh = h;
  for (;;) {
    for (int y = 0; y < lh; y++)
      for (int x = 0; x < lw; x++) {
        // A level with a side of 2 or less is all ring and ends up fully transparent.
        if (x != 0 && y != 0 && x != lw - 1 && y != lh - 1) continue;
        uint8_t *q = level + ((size_t)y * lw + x) * 4;
        q[0] = q[1] = q[2] = 255;
        q[3] = 0;
      }
    level += (size_t)lw * lh * 4;
    if (lw == 1 && lh == 1) break;
    lw = lw / 2 > 1 ? lw / 2 : 1;
    lh = lh / 2 > 1 ? lh / 2 : 1;
  }
  uint32_t tid = tex_upload_flags(px, width, height, 4);
  free(px);
  return tid;
}

void tex_gl_delete(uint32_t tid) {
  if (!wexo_gl_ready() || tid == 0) return;
  GLuint t = tid;
  glDeleteTextures(1, &t);
}

void tex_gl_replace(uint32_t tid, const AnimImage *f) {
  if (!wexo_gl_ready() || tid == 0 || !f || !f->pixels) return;
  glBindTexture(GL_TEXTURE_2D, tid);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = f->channels == 4 ? GL_RGBA : GL_RGB;
  const uint8_t *p = f->pixels;
  int w = f->width, h = f->height;
  for (int level = 0;; level++) {
    // Overwrites storage that already exists, so the frame must match the uploaded texture in size
    // and level count. The name, wrap modes and filters stay as tex_upload set them.
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, p);
    p += (size_t)w * h * f->channels;
    if (w == 1 && h == 1) break;
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}
