// Text drawn with the main font as one textured quad per glyph at the current transform.
#include <GL/gl.h>

#include "core/ui/text_local.h"
#include "platform/wexo.h"

// Draws strings with the main font's texture, one unit-high quad per glyph, under the current GL
// matrix. The shadowed, centred and right-aligned forms shift that matrix, call a simpler form and
// shift it back, so they use no matrix stack level. They place the text with text_width, which
// follows the same advances as the glyph loop. Blending and texturing are still enabled after a
// draw.
void text_draw(float r, float g, float b, float a, const char *text) {
  if (!font_main.texture || !text || !wexo_gl_ready()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, font_main.texture);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  float x = 0, y = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    unsigned char c = *p;
    if (c == '\n') {
      x = 0;
      y -= 1;
      continue;
    }
    if (c == '\r') {
      x = 0;
      continue;
    }
    if (c == '\t' || c == ' ') {
      x = c == ' ' ? x + font_main.advance[(unsigned char)' '] : text_layout_advance(&font_main, x, c);
      continue;
    }
    const float *t = font_main.glyph[c];
    float w = font_main.advance[c];
    // The layout counts t from the image's top row, so t0 belongs to the quad's upper edge at y +
    // 1.
    glTexCoord2f(t[0], t[1]);
    glVertex2f(x, y + 1);
    glTexCoord2f(t[0], t[3]);
    glVertex2f(x, y);
    glTexCoord2f(t[2], t[3]);
    glVertex2f(x + w, y);
    glTexCoord2f(t[2], t[1]);
    glVertex2f(x + w, y + 1);
    x += w;
  }
  glEnd();
}

void text_draw_white(const char *text) { text_draw(1, 1, 1, 1, text); }

void text_draw_shadow(float r, float g, float b, float a, const char *text) {
  if (!font_main.texture || !wexo_gl_ready()) return;
  // The shadow goes first so that the text covers it; y points up, so the negative offset moves it
  // down.
  glTranslatef(1.0f / 16, -1.0f / 16, 0);
  text_draw(0, 0, 0, a / 2, text);
  glTranslatef(-1.0f / 16, 1.0f / 16, 0);
  text_draw(r, g, b, a, text);
}

void text_draw_shadow_white(const char *text) {
  if (!font_main.texture || !wexo_gl_ready()) return;
  glTranslatef(1.0f / 16, -1.0f / 16, 0);
  text_draw(0, 0, 0, 0.5f, text);
  glTranslatef(-1.0f / 16, 1.0f / 16, 0);
  text_draw(1, 1, 1, 1, text);
}

static void draw_at(float dx, int shadow, float r, float g, float b, float a, const char *text) {
  if (!font_main.texture || !wexo_gl_ready()) return;
  glTranslatef(dx, 0, 0);
  if (shadow)
    text_draw_shadow(r, g, b, a, text);
  else
    text_draw(r, g, b, a, text);
  glTranslatef(-dx, 0, 0);
}

void text_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text) {
  // Between 0 and 10, a text 4 wide starts at 5 - 2 = 3. Earlier lines get the same shift, since
  // only the last one is measured.
  draw_at((x0 + x1) / 2 - text_width(text) / 2, 0, r, g, b, a, text);
}

void text_draw_centered_shadow(float r, float g, float b, float a, float x0, float x1,
                               const char *text) {
  draw_at((x0 + x1) / 2 - text_width(text) / 2, 1, r, g, b, a, text);
}

void text_draw_right_shadow(float r, float g, float b, float a, float x, const char *text) {
  draw_at(x - text_width(text), 1, r, g, b, a, text);
}
