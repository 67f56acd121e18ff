// Stand-in: bitmap fonts and text. Without fonts nothing is drawn, and measuring uses
// the advances of an empty font (2/3 for every character), as the real code does.
#include "core/ui/text.h"

void fonts_load(void) {}
void font_load(Font *, const char *, const char *) {}

float text_width(const char *text) {
  const float s = 2.0f / 3.0f;
  float x = 0;
  for (const char *p = text; p && *p; p++) {
    if (*p == '\n' || *p == '\r')
      x = 0;
    else if (*p == '\t')
      x = 8 * s * (float)(int)(x / (8 * s)) + 8 * s;
    else
      x += s;
  }
  return x;
}

void text_draw(float, float, float, float, const char *) {}
void text_draw_white(const char *) {}
void text_draw_shadow(float, float, float, float, const char *) {}
void text_draw_shadow_white(const char *) {}
void text_draw_centered(float, float, float, float, float, float, const char *) {}
void text_draw_centered_shadow(float, float, float, float, float, float, const char *) {}
void text_draw_right_shadow(float, float, float, float, float, const char *) {}
void text_render_rgba(uint8_t *, int, int, float, float, float, float, const char *) {}
