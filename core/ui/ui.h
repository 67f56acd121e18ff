// Immediate-mode widgets. The records are at once menu items and the stored values of
// the settings (the settings file reads and writes them by text, everything else reads
// them directly). Drawing a record stores its hit rectangle in window pixels so that the
// next input event can be tested against it. There is no widget tree.
#ifndef CORE_UI_H
#define CORE_UI_H

#include <stdint.h>

// Window-pixel rectangle, y0 the top. Four -1s: not on screen, never hit.
struct UiRect {
  int32_t x0, y0, x1, y1;
};
#define UI_RECT_NONE {-1, -1, -1, -1}

struct UiButton {
  const char *label;
  UiRect rect;
};

struct UiChoice {
  const char *label;
  const char *const *choices;  // option texts; not owned
  int32_t count;
  int32_t current;             // index of the selected option
  UiRect rect;
};

struct UiSlider {
  const char *label;
  double value, step, min, max;
  UiRect rect;
  int32_t bar_x0, bar_x1;      // pixel x range of the bar, set when drawn
};

struct UiTextEntry {
  const char *label;
  int32_t max_len;             // text holds max_len characters and a zero
  char *text;
  int32_t cursor;              // 0..length
  int32_t insert_mode;         // 1 insert, otherwise overwrite
  UiRect rect;
};

// A screen's hit list: its items' rectangles in item order, ended by a null pointer.
typedef UiRect *const *UiHitList;

struct UiColourPair {
  float back[4];
  float text[4];
};

// The theme: border thickness in units, then the colour pairs.
struct UiColour {
  float border;
  UiColourPair odd_row;
  UiColourPair even_row;
  UiColourPair normal;
  UiColourPair highlight;
  UiColourPair green;          // menu code: green-highlighted buttons
  UiColourPair green_highlight;
  UiColourPair label;          // label part of choices, sliders and text entries
};
extern UiColour ui_colour;

// Page origin (units) and pixel scale, from ui_page_begin.
struct UiPage {
  float ox, oy;
  float sx, sy;
};

// ---- inputs the shell keeps up to date ------------------------------------------------
extern int32_t ui_window_width, ui_window_height;  // W x H pixels
extern int32_t ui_cursor_x, ui_cursor_y;           // window pixels
extern float ui_half_x, ui_half_y;                 // overlay view half extents at depth 1
// Menu key codes as bound at start-up; -1 never matches.
extern int32_t ui_key_left, ui_key_right, ui_key_enter, ui_key_keypad_enter, ui_key_cursor;

enum {
  UI_CODE_BACKSPACE = 8,
  UI_CODE_BLANK = 32,
  UI_CODE_DELETE = 127,
  UI_CODE_DRAG = 16            // cursor moved with its button held
};

// ---- page set-up (each begin pushes the GL matrix, ui_page_end pops it) ---------------
// A page whose unit is 1/units of the height of the largest centred 4:3 area, origin
// x, y units from that area's top-left corner; fills *page.
void ui_page_begin(UiPage *page, float units, float x, float y);
// A page of `units` lines per window height, origin one line below the top-left corner.
void ui_text_page_begin(float units);
// Translates by (dx, dy) units and moves the tracked origin with it.
void ui_move(UiPage *page, float dx, float dy);
void ui_page_end(void);

// ---- drawing (one unit high at the current origin; each widget stores its rectangle) ----
// Untextured blended quad; blending is switched off again after it.
void ui_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
void ui_fill_rect_colour(const float colour[4], float x0, float y0, float x1, float y1);
// A fill with a border of ui_colour.border around it, the border covered twice.
void ui_frame_rect(const float colour[4], float x0, float y0, float x1, float y1);
// Framed box max(width, text width) wide; the text placed by align (0 left .. 1 right).
void ui_text_box(const char *text, const float text_colour[4], const float back_colour[4],
                 float width, float align);
void ui_button_coloured(UiButton *button, const UiPage *page, float width, float align,
                        const float text_colour[4], const float back_colour[4]);
void ui_button(UiButton *button, int highlighted, const UiPage *page, float width, float align);
void ui_list_row(UiButton *button, int highlighted, const UiPage *page, float width, float align,
                 int row);
void ui_choice_draw(UiChoice *choice, int highlighted, const UiPage *page, float width,
                    float align, float split);
void ui_slider_draw(UiSlider *slider, int highlighted, const UiPage *page, float width,
                    float align, float split);
void ui_text_entry_draw(UiTextEntry *entry, int highlighted, const UiPage *page, float width,
                        float align, float split);
// Opaque block over the character at position (a blank's width at the end); nothing
// when the position is beyond the text.
void ui_text_cursor(const UiTextEntry *entry, float r, float g, float b, int position);
void ui_rect_clear(UiRect *rect);
// The hit rectangle of an item of that width at the page's origin.
UiRect ui_item_rect(const UiPage *page, float width);

// ---- input (the event's code) ------------------------------------------------------------
// 1 when x0 < cx < x1 and y0 < cy < y1.
int ui_rect_hit(const UiRect *rect);
// Index of the first rectangle under the cursor, else -1.
int ui_list_hit(UiHitList list);
// 1 for enter, keypad enter, blank, or the cursor button inside the button.
int ui_button_activated(const UiButton *button, int code);
// Steps and wraps `current`; returns the stepped index before wrapping (current when
// the code does nothing).
int ui_choice_input(UiChoice *choice, int code);
// Left/right step, clicks and drags on the bar; returns 1 when the value changed.
int ui_slider_input(UiSlider *slider, int code);
// Cursor keys, backspace, delete and printable characters; returns 1 when the text changed.
int ui_text_input(UiTextEntry *entry, int code);

// ---- setting by text (the settings file) ---------------------------------------------------
// 1 and selects the first option equal to text; 0 and no change when none is.
int ui_choice_set(UiChoice *choice, const char *text);
// 1 when text begins with a finite decimal number ("%f": blanks before it, anything after
// it), stored in single precision clamped to [min, max]; 0 and no change otherwise.
int ui_slider_set(UiSlider *slider, const char *text);
// Copies at most max_len characters and terminates; the cursor stays unless the text
// got shorter. Returns 1.
int ui_text_set(UiTextEntry *entry, const char *text);
// The selected option's text; "" when the choice has no options or the index is stale.
const char *ui_choice_text(const UiChoice *choice);
// Locale-independent "%f" reading shared by the setters: optional blanks and sign, digits
// with an optional fraction and exponent, read in single precision; the text after the
// number is left alone. Returns how many characters were read (> 0), or 0 with *out
// unchanged for text that does not begin with a finite number ("nan", "inf", 1e99).
int ui_parse_number(const char *text, double *out);

// ---- draw recording (tests) ------------------------------------------------------------------
// Every primitive the widgets draw is also reported here when a hook is set, GL or not.
enum {
  UI_DRAW_QUAD,       // colour, corners (x0, y0) - (x1, y1) in current units
  UI_DRAW_TEXT,       // colour, text at the current origin
  UI_DRAW_PUSH,
  UI_DRAW_POP,
  UI_DRAW_TRANSLATE,  // by (x0, y0, x1 = z)
  UI_DRAW_SCALE       // by (x0, y0)
};
struct UiDrawOp {
  int32_t kind;
  float r, g, b, a;
  float x0, y0, x1, y1;
  const char *text;   // valid only during the call
};
typedef void (*UiDrawHook)(const UiDrawOp *op);
extern UiDrawHook ui_draw_hook;

#endif
