// Immediate-mode widgets: page mapping, drawing with hit rectangles, input handlers
// and setting by text.
#include "core/ui/ui.h"

#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include <charconv>

#include "core/ui/text.h"
#include "platform/wexo.h"

// Draws menu widgets straight from their records and lets input codes change those same records. A
// page start sets the GL matrix and fills UiPage with the matching unit-to-pixel mapping. Buttons,
// choices, sliders and text entries store their window rectangle from that mapping when drawn, and
// the input handlers test the cursor against it, so a widget must be drawn before it can be
// clicked. Primitives report to ui_draw_hook first and touch GL only with a context, which lets
// layout run without one.
UiColour ui_colour = {
    0.125f,
    {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    {{0.0f, 1.0f, 0.0f, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}},
    {{0.0f, 1.0f, 0.0f, 0.8f}, {0.9f, 0.9f, 0.9f, 1.0f}},
    {{0.0f, 0.0f, 0.0f, 0.25f}, {0.9f, 0.9f, 0.9f, 1.0f}},
};

int32_t ui_window_width = 640, ui_window_height = 480;
// The comparisons in ui_rect_hit are strict, so a cursor at -1 does not hit a cleared rectangle of
// four -1s.
int32_t ui_cursor_x = -1, ui_cursor_y = -1;
float ui_half_x = 4.0f / 3.0f, ui_half_y = 1.0f;
// Set-1 scan codes until the start-up binds the menu keys.
int32_t ui_key_left = 0x1000 + 0x14B, ui_key_right = 0x1000 + 0x14D;
// The 0x1000 offset puts key codes above the character codes, so ui_text_input cannot take a key
// for a printable character.
int32_t ui_key_enter = 0x1000 + 0x1C, ui_key_keypad_enter = 0x1000 + 0x11C;
int32_t ui_key_cursor = -1;

UiDrawHook ui_draw_hook = nullptr;

// ---- primitives: reported to the hook, drawn only with a GL context ---------------------

static void report(int kind, float r, float g, float b, float a, float x0, float y0, float x1,
                   float y1, const char *text) {
  // The record lives on this stack frame, so a hook must copy whatever it wants to keep.
  if (!ui_draw_hook) return;
  UiDrawOp op;
  op.kind = kind;
  op.r = r;
  op.g = g;
  op.b = b;
  op.a = a;
  op.x0 = x0;
  op.y0 = y0;
  op.x1 = x1;
  op.y1 = y1;
  op.text = text;
  ui_draw_hook(&op);
}

static void gl_push(void) {
  report(UI_DRAW_PUSH, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (wexo_gl_ready()) glPushMatrix();
}

static void gl_pop(void) {
  report(UI_DRAW_POP, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (wexo_gl_ready()) glPopMatrix();
}

static void gl_translate(float x, float y, float z) {
  report(UI_DRAW_TRANSLATE, 0, 0, 0, 0, x, y, z, 0, nullptr);
  if (wexo_gl_ready()) glTranslatef(x, y, z);
}

static void gl_scale(float sx, float sy) {
  report(UI_DRAW_SCALE, 0, 0, 0, 0, sx, sy, 0, 0, nullptr);
  if (wexo_gl_ready()) glScalef(sx, sy, 1.0f);
}

static void draw_text(const float c[4], const char *text) {
  report(UI_DRAW_TEXT, c[0], c[1], c[2], c[3], 0, 0, 0, 0, text);
  text_draw(c[0], c[1], c[2], c[3], text);
}

void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1) {
  report(UI_DRAW_QUAD, r, g, b, a, x0, y0, x1, y1, nullptr);
  if (!wexo_gl_ready()) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
  glDisable(GL_BLEND);
}

void ui_fill_rect_colour(const float c[4], float x0, float y0, float x1, float y1) {
  ui_fill_rect(c[0], c[1], c[2], c[3], x0, y0, x1, y1);
}

void ui_frame_rect(const float c[4], float x0, float y0, float x1, float y1) {
  float m = ui_colour.border;
  // The border strips, then the whole area over them: the border ends up more opaque.
  ui_fill_rect_colour(c, x0 - m, y1, x1 + m, y1 + m);
  // The top and bottom strips include the corners and the side strips stop short of them, so the
  // whole border is covered exactly twice. A back alpha of 0.25 becomes 1 - 0.75 * 0.75 = 0.4375
  // there.
  ui_fill_rect_colour(c, x0 - m, y0 - m, x1 + m, y0);
  ui_fill_rect_colour(c, x0 - m, y0, x0, y1);
  ui_fill_rect_colour(c, x1, y0, x1 + m, y1);
  ui_fill_rect_colour(c, x0 - m, y0 - m, x1 + m, y1 + m);
}

// ---- pages ----------------------------------------------------------------------------------

void ui_page_begin(UiPage *page, float units, float x, float y) {
  float X = ui_half_x, Y = ui_half_y;
  float W = (float)ui_window_width, H = (float)ui_window_height;
  gl_push();
  // Testing Y first avoids a division by zero.
  if (Y > 0 && X / Y > 4.0f / 3.0f) {
    // Wider than 4:3: empty strips left and right.
    gl_translate(-4.0f / 3.0f * Y, Y, -1.0f);
    gl_scale(2.0f * Y / units, 2.0f * Y / units);
    // The side strip is converted to units and added to the origin. With X = 16/9, Y = 1 and 30
    // units it is 6.67 units; in a 1280 x 720 window a unit is 24 pixels, so the strip is 160
    // pixels, half of 1280 - 960.
    page->ox = x + (X - 4.0f / 3.0f * Y) * units / (2.0f * Y);
    page->oy = y;
    page->sx = H / units;
    // Negative because units grow upwards and window pixels grow downwards.
    page->sy = -H / units;
  } else {
    gl_translate(-X, 0.75f * X, -1.0f);
    // The area spans the full width 2X here, so its height is 2X * 3/4 = 1.5X.
    gl_scale(1.5f * X / units, 1.5f * X / units);
    page->ox = x;
    // The strip above the area lowers the origin. With X = Y = 1 and 30 units it is 0.25 * 30 /
    // 1.5 = 5 units, or 75 pixels in a 600 x 600 window.
    page->oy = X > 0 ? y - (Y - 0.75f * X) * units / (1.5f * X) : y;
    page->sx = W / (4.0f / 3.0f * units);
    page->sy = -page->sx;
  }
  // Comes after the scale, so x and y count in units; page->ox and page->oy already include them.
  gl_translate(x, y, 0.0f);
}

void ui_text_page_begin(float units) {
  // One line is 1/units of the view height. No UiPage is filled, so this page offers no mapping
  // for hit rectangles.
  float a = 2.0f * ui_half_y / units;
  gl_push();
  gl_translate(-ui_half_x, ui_half_y - a, -1.0f);
  gl_scale(a, a);
}

void ui_move(UiPage *page, float dx, float dy) {
  // Matrix and tracked origin must move together, or hit rectangles drift away from what is drawn.
  gl_translate(dx, dy, 0.0f);
  page->ox += dx;
  page->oy += dy;
}

void ui_page_end(void) { gl_pop(); }

// ---- widgets --------------------------------------------------------------------------------

UiRect ui_item_rect(const UiPage *p, float w) {
  UiRect r;
  r.x0 = (int32_t)(p->ox * p->sx);
  // The upper edge is one unit above the origin, and the negative sy makes it the smaller pixel
  // value: oy = -3 with sy = -24 gives y0 = 48 and y1 = 72.
  r.y0 = (int32_t)((p->oy + 1.0f) * p->sy);
  r.x1 = (int32_t)((p->ox + w) * p->sx);
  r.y1 = (int32_t)(p->oy * p->sy);
  return r;
}

void ui_rect_clear(UiRect *rect) {
  rect->x0 = rect->y0 = rect->x1 = rect->y1 = -1;
}

void ui_text_box(const char *text, const float fg[4], const float bg[4], float w, float align) {
  if (!text) text = "";
  float tw = text_width(text);
  float box = w > tw ? w : tw;
  ui_frame_rect(bg, 0.0f, 0.0f, box, 1.0f);
  gl_push();
  // Only the spare room is shared out, so a text that fills the box starts at 0 whatever the
  // alignment.
  gl_translate((box - tw) * align, 0.0f, 0.0f);
  draw_text(fg, text);
  gl_pop();
}

void ui_button_coloured(UiButton *button, const UiPage *page, float w, float align,
                        const float fg[4], const float bg[4]) {
  button->rect = ui_item_rect(page, w);
  ui_text_box(button->label, fg, bg, w, align);
}

void ui_button(UiButton *button, int highlighted, const UiPage *page, float w, float align) {
  const UiColourPair *p = highlighted ? &ui_colour.highlight : &ui_colour.normal;
  ui_button_coloured(button, page, w, align, p->text, p->back);
}

void ui_list_row(UiButton *button, int highlighted, const UiPage *page, float w, float align,
                 int row) {
  const UiColourPair *p = highlighted  ? &ui_colour.highlight
                          : (row & 1) ? &ui_colour.odd_row
                                      : &ui_colour.even_row;
  ui_button_coloured(button, page, w, align, p->text, p->back);
}

const char *ui_choice_text(const UiChoice *c) {
  // The index may be stale when the option list has changed, so it is checked at each read.
  if (!c->choices || c->current < 0 || c->current >= c->count) return "";
  const char *t = c->choices[c->current];
  return t ? t : "";
}

static const UiColourPair *pair_of(int highlighted) {
  return highlighted ? &ui_colour.highlight : &ui_colour.normal;
}

void ui_choice_draw(UiChoice *c, int highlighted, const UiPage *page, float w, float align,
                    float split) {
  float m = ui_colour.border;
  const UiColourPair *p = pair_of(highlighted);
  c->rect = ui_item_rect(page, w);
  // Both boxes give up one border width at the split, so their frames meet exactly at w * split
  // without overlapping.
  ui_text_box(c->label, ui_colour.label.text, ui_colour.label.back, w * split - m, align);
  gl_push();
  gl_translate(w * split + m, 0.0f, 0.0f);
  ui_text_box(ui_choice_text(c), p->text, p->back, w * (1.0f - split) - m, align);
  gl_pop();
}

// "%.2f" in the C locale, whatever locale a library may have switched to.
static void format_value(char *buf, size_t size, double v) {
  // One byte is held back for the terminating zero. A value too long for the buffer becomes an
  // empty string.
  std::to_chars_result r = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, 2);
  *(r.ec == std::errc() ? r.ptr : buf) = 0;
}

void ui_slider_draw(UiSlider *s, int highlighted, const UiPage *page, float w, float align,
                    float split) {
  float m = ui_colour.border;
  const UiColourPair *p = pair_of(highlighted);
  char value[64], widest[64];
  format_value(value, sizeof value, s->value);
  // The field is as wide as the widest value would be, so the layout does not move.
  format_value(widest, sizeof widest, s->max > 1000.0 ? s->max : 1000.0);
  float field = text_width(widest);
  s->rect = ui_item_rect(page, w);
  // Three border widths are taken off: one for the label's right frame and two for the frame of
  // the value field, which ends at w * split.
  ui_text_box(s->label, ui_colour.label.text, ui_colour.label.back, w * split - field - 3.0f * m,
              align);
  gl_push();
  gl_translate(w * split - field - m, 0.0f, 0.0f);
  ui_text_box(value, ui_colour.label.text, ui_colour.label.back, field, 1.0f);
  gl_pop();
  float b0 = w * split + m;
  double span = s->max - s->min;
  // An empty range would divide by zero, so it shows an empty bar.
  double f = span != 0.0 ? (s->value - s->min) / span : 0.0;
  // Written as a negation so that NaN also becomes 0.
  if (!(f > 0.0)) f = 0.0;
  if (f > 1.0) f = 1.0;
  ui_frame_rect(p->back, b0, 0.0f, w, 1.0f);
  ui_fill_rect_colour(p->text, b0, 0.0f, b0 + (w - b0) * (float)f, 1.0f);
  // Kept for ui_slider_input, which turns a cursor x back into a value.
  s->bar_x0 = (int32_t)((page->ox + b0) * page->sx);
  s->bar_x1 = (int32_t)((page->ox + w) * page->sx);
}

void ui_text_cursor(const UiTextEntry *e, float r, float g, float b, int position) {
  const char *t = e->text ? e->text : "";
  int len = (int)strlen(t);
  if (position < 0 || position > len) return;
  char head[1024];
  // Measures at most 1023 characters, the room in head, so the block stops moving beyond that
  // point.
  int n = position < (int)sizeof head - 1 ? position : (int)sizeof head - 1;
  memcpy(head, t, (size_t)n);
  head[n] = 0;
  char ch[2] = {position < len ? t[position] : ' ', 0};
  float x = text_width(head);
  ui_fill_rect(r, g, b, 1.0f, x, 0.0f, x + text_width(ch), 1.0f);
}

void ui_text_entry_draw(UiTextEntry *e, int highlighted, const UiPage *page, float w,
                        float align, float split) {
  float m = ui_colour.border;
  const UiColourPair *p = pair_of(highlighted);
  e->rect = ui_item_rect(page, w);
  ui_text_box(e->label, ui_colour.label.text, ui_colour.label.back, w * split - m, align);
  gl_push();
  gl_translate(w * split + m, 0.0f, 0.0f);
  ui_frame_rect(p->back, 0.0f, 0.0f, w * (1.0f - split) - m, 1.0f);
  // Drawn between the frame and the text, so the character under the opaque block stays readable.
  if (highlighted) ui_text_cursor(e, 0.5f, 0.5f, 0.5f, e->cursor);
  draw_text(p->text, e->text ? e->text : "");
  gl_pop();
}

// ---- input ----------------------------------------------------------------------------------

int ui_rect_hit(const UiRect *r) {
  return r->x0 < ui_cursor_x && ui_cursor_x < r->x1 && r->y0 < ui_cursor_y &&
         ui_cursor_y < r->y1;
}

int ui_list_hit(UiHitList list) {
  if (!list) return -1;
  // When rectangles overlap, the earlier item in the list wins.
  for (int i = 0; list[i]; i++)
    if (ui_rect_hit(list[i])) return i;
  return -1;
}

// An unbound key is -1 and must not match even a code of -1.
static int is_code(int code, int32_t key) { return key >= 0 && code == key; }

int ui_button_activated(const UiButton *button, int code) {
  // Keys count wherever the cursor is, so the caller has to pass them to the selected button only.
  if (is_code(code, ui_key_enter) || is_code(code, ui_key_keypad_enter) ||
      code == UI_CODE_BLANK)
    return 1;
  return is_code(code, ui_key_cursor) && ui_rect_hit(&button->rect);
}

// The unwrapped index tells the caller that a step happened even when wrapping leaves the
// selection as it was. With 3 options, stepping right from 2 selects 0 and returns 3; stepping
// left from 0 selects 2 and returns -1. A click steps forward only.
int ui_choice_input(UiChoice *c, int code) {
  int next = c->current;
  if (is_code(code, ui_key_enter) || is_code(code, ui_key_keypad_enter) ||
      code == UI_CODE_BLANK || is_code(code, ui_key_right) ||
      (is_code(code, ui_key_cursor) && ui_rect_hit(&c->rect)))
    next = c->current + 1;
  else if (is_code(code, ui_key_left))
    next = c->current - 1;
  else
    return c->current;
  if (c->count <= 0) {
    // No options (a list not built yet): nothing to select.
    c->current = 0;
    return next;
  }
  if (next < 0)
    c->current = c->count - 1;
  else if (next >= c->count)
    c->current = 0;
  else
    c->current = next;
  return next;
}

// Input and text setting both pass through here, so a value is rounded to single precision the
// same way on either path.
static double clamp_single(double v, double lo, double hi) {
  float f = (float)v, flo = (float)lo, fhi = (float)hi;
  if (f < flo) f = flo;
  if (f > fhi) f = fhi;
  return f;
}

int ui_slider_input(UiSlider *s, int code) {
  double v;
  if (is_code(code, ui_key_left)) {
    v = s->value - s->step;
  } else if (is_code(code, ui_key_right)) {
    v = s->value + s->step;
  } else if ((is_code(code, ui_key_cursor) || code == UI_CODE_DRAG) && ui_rect_hit(&s->rect) &&
             ui_cursor_x >= s->bar_x0 - 15 && ui_cursor_x <= s->bar_x1 + 15) {
    // A bar of no width or a zero step gives no position to snap to.
    if (s->bar_x1 == s->bar_x0 || !(s->step > 0.0)) return 0;
    double f = (double)(ui_cursor_x - s->bar_x0) / (double)(s->bar_x1 - s->bar_x0);
    // Snaps to the nearest step counted from min. With a range of 0 to 10, step 0.5 and a bar from
    // 100 to 300, a cursor at 163 gives f = 0.315, then floor(6.3 + 0.5) = 6 steps, hence 3.0.
    // Left of the bar f is negative, and the clamp below brings the result back to min.
    v = s->min + s->step * floor(f * (s->max - s->min) / s->step + 0.5);
  } else {
    return 0;
  }
  double old = s->value;
  s->value = clamp_single(v, s->min, s->max);
  // Compared after clamping, so a step against either limit reports no change.
  return s->value != old;
}

int ui_text_input(UiTextEntry *e, int code) {
  if (!e->text || e->max_len <= 0) return 0;
  int len = (int)strlen(e->text);
  // The text may have been replaced since the last event, so the cursor is brought back into range
  // before it is used as an index.
  if (e->cursor < 0) e->cursor = 0;
  if (e->cursor > len) e->cursor = len;
  if (is_code(code, ui_key_left)) {
    if (e->cursor > 0) e->cursor--;
    return 0;
  }
  if (is_code(code, ui_key_right)) {
    if (e->cursor < len) e->cursor++;
    return 0;
  }
  if (code == UI_CODE_BACKSPACE) {
    if (e->cursor == 0) return 0;
    // The extra 1 moves the terminating zero as well: "abcd" with the cursor at 2 shifts "cd" and
    // its zero left and becomes "acd".
    memmove(e->text + e->cursor - 1, e->text + e->cursor, (size_t)(len - e->cursor + 1));
    e->cursor--;
    return 1;
  }
  if (code == UI_CODE_DELETE) {
    if (e->cursor >= len) return 0;
    // Starts one past the cursor, so len - cursor bytes already include the terminating zero.
    memmove(e->text + e->cursor, e->text + e->cursor + 1, (size_t)(len - e->cursor));
    return 1;
  }
  if (code < 32 || code > 126) return 0;  // not printable, or not a character at all
  // A cursor at max_len has no character slot left, in either mode.
  if (e->cursor >= e->max_len) return 0;
  if (e->insert_mode == 1) {
    // The rest moves right by one; at max_len the last character falls off.
    int keep = len < e->max_len ? len : e->max_len - 1;
    // With max_len 4, typing x at position 1 of "abcd" has keep = 3: "bc" moves right, d is lost
    // and the result is "axbc".
    memmove(e->text + e->cursor + 1, e->text + e->cursor, (size_t)(keep - e->cursor));
    e->text[keep + 1] = 0;
  } else if (e->cursor == len) {
    // Appending overwrites the old terminator, so a new one is written first; it fits because the
    // cursor is below max_len. Overwriting inside the text leaves the terminator alone.
    e->text[len + 1] = 0;
  }
  e->text[e->cursor] = (char)code;
  e->cursor++;
  return 1;
}

// ---- setting by text ------------------------------------------------------------------------

static int is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int ui_parse_number(const char *text, double *out) {
  if (!text) return 0;
  const char *p = text;
  while (is_blank(*p)) p++;
  int neg = 0;
  // The sign is taken by hand because from_chars does not accept a leading plus.
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  // Digits or a point must follow: this turns away "nan" and "inf". A hex form reads
  // as its leading 0, as a decimal reader takes it.
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0;
  const char *end = p + strlen(p);
  float v = 0;
  // Single precision straight from the text, as "%f" reads it; what follows the
  // number is not looked at.
  std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
  // A number outside single precision, such as 1e99, fails here, before *out is written.
  if (r.ec != std::errc() || !isfinite(v)) return 0;
  *out = neg ? -(double)v : (double)v;
  // Counted from the start of text, so blanks and sign are included: " -2.5x" returns 5.
  return (int)(r.ptr - text);
}

int ui_choice_set(UiChoice *c, const char *text) {
  if (!c->choices || !text) return 0;
  for (int i = 0; i < c->count; i++) {
    // The match is exact, including case; null entries are skipped.
    if (c->choices[i] && strcmp(c->choices[i], text) == 0) {
      c->current = i;
      return 1;
    }
  }
  return 0;
}

int ui_slider_set(UiSlider *s, const char *text) {
  double v;
  if (!ui_parse_number(text, &v)) return 0;
  // Clamps but does not snap, so a value set by text may lie between steps.
  s->value = clamp_single(v, s->min, s->max);
  return 1;
}

int ui_text_set(UiTextEntry *e, const char *text) {
  // A max_len of 0 is accepted: the buffer then holds just the terminating zero.
  if (!e->text || e->max_len < 0) return 0;
  if (!text) text = "";
  size_t n = strlen(text);
  if (n > (size_t)e->max_len) n = (size_t)e->max_len;
  // memmove allows text to point into the entry's own buffer.
  memmove(e->text, text, n);
  e->text[n] = 0;
  if (e->cursor > (int32_t)n) e->cursor = (int32_t)n;
  if (e->cursor < 0) e->cursor = 0;
  return 1;
}
