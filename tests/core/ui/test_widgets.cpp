// Widgets: setters, input handlers, hit tests, page mapping, and what drawing would draw.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/ui/text.h"
#include "core/ui/ui.h"

namespace {

// Records the widgets' primitives with the translations applied, in page units.
struct Drawn {
  int kind;
  float r, g, b, a;
  float x0, y0, x1, y1;
  std::string text;
};
std::vector<Drawn> drawn;
std::vector<float> stack_x, stack_y;
float tx, ty;

void record(const UiDrawOp *op) {
  switch (op->kind) {
    case UI_DRAW_PUSH:
      stack_x.push_back(tx);
      stack_y.push_back(ty);
      break;
    case UI_DRAW_POP:
      tx = stack_x.back();
      ty = stack_y.back();
      stack_x.pop_back();
      stack_y.pop_back();
      break;
    case UI_DRAW_TRANSLATE:
      tx += op->x0;
      ty += op->y0;
      break;
    case UI_DRAW_QUAD:
      drawn.push_back({op->kind, op->r, op->g, op->b, op->a, op->x0 + tx, op->y0 + ty,
                       op->x1 + tx, op->y1 + ty, ""});
      break;
    case UI_DRAW_TEXT:
      drawn.push_back({op->kind, op->r, op->g, op->b, op->a, tx, ty, 0, 0, op->text});
      break;
  }
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    drawn.clear();
    stack_x.clear();
    stack_y.clear();
    tx = ty = 0;
    ui_draw_hook = record;
    // A 4:3 window of 640 x 480 with a view of half extents 1 x 0.75 (exact in floats).
    ui_window_width = 640;
    ui_window_height = 480;
    ui_half_x = 1.0f;
    ui_half_y = 0.75f;
    ui_key_cursor = 0x2000;
  }
  void TearDown() override { ui_draw_hook = nullptr; }
};

const float kThird = 2.0f / 3.0f;  // every advance without a loaded font

TEST_F(Widgets, SliderClickSnapsToStepsAndClampsOutsideTheBar) {
  static const char *label = "Half";
  UiSlider s = {label, 2.0, 0.5, 0.0, 10.0, UI_RECT_NONE, -1, -1};
  UiPage page;
  ui_page_begin(&page, 30, 2, -3);
  ui_slider_draw(&s, 0, &page, 20, 0, 0.5f);
  ui_page_end();
  ASSERT_GT(s.bar_x1 - s.bar_x0, 40);
  ASSERT_EQ(s.bar_x1, s.rect.x1);
  ui_cursor_y = (s.rect.y0 + s.rect.y1) / 2;

  // Exactly the middle of the bar.
  ASSERT_EQ((s.bar_x1 - s.bar_x0) % 2, 0);
  ui_cursor_x = (s.bar_x0 + s.bar_x1) / 2;
  EXPECT_EQ(ui_slider_input(&s, ui_key_cursor), 1);
  EXPECT_DOUBLE_EQ(s.value, 5.0);

  // Ten pixels left of the bar, still inside the item: the lowest value.
  ui_cursor_x = s.bar_x0 - 10;
  ASSERT_GT(ui_cursor_x, s.rect.x0);
  EXPECT_EQ(ui_slider_input(&s, UI_CODE_DRAG), 1);
  EXPECT_DOUBLE_EQ(s.value, 0.0);

  // Farther than 15 pixels from the bar: no change.
  s.value = 3.0;
  ui_cursor_x = s.bar_x0 - 16;
  EXPECT_EQ(ui_slider_input(&s, ui_key_cursor), 0);
  EXPECT_DOUBLE_EQ(s.value, 3.0);

  // A click outside the item's rectangle does nothing either.
  ui_cursor_x = (s.bar_x0 + s.bar_x1) / 2;
  ui_cursor_y = s.rect.y1 + 2;
  EXPECT_EQ(ui_slider_input(&s, ui_key_cursor), 0);
}

// A bar drawn with no width (a tiny window) has no position to map a click to.
TEST_F(Widgets, SliderClickOnABarOfNoWidthIsIgnored) {
  UiSlider s = {"x", 3.0, 1.0, 0.0, 10.0, {0, 0, 100, 20}, 50, 50};
  ui_cursor_x = 50;
  ui_cursor_y = 10;
  EXPECT_EQ(ui_slider_input(&s, ui_key_cursor), 0);
  EXPECT_EQ(ui_slider_input(&s, UI_CODE_DRAG), 0);
  EXPECT_EQ(s.value, 3.0);
  s.bar_x1 = 90;
  s.step = 0;  // no steps to snap to either
  EXPECT_EQ(ui_slider_input(&s, ui_key_cursor), 0);
  EXPECT_EQ(s.value, 3.0);
}

TEST_F(Widgets, SliderKeysStepAndClampInSinglePrecision) {
  UiSlider s = {"x", 0.9, 0.1, 0.0, 1.0, UI_RECT_NONE, -1, -1};
  EXPECT_EQ(ui_slider_input(&s, ui_key_right), 1);
  EXPECT_EQ(s.value, 1.0);
  EXPECT_EQ(ui_slider_input(&s, ui_key_right), 0);  // stays at max
  EXPECT_EQ(ui_slider_input(&s, ui_key_left), 1);
  EXPECT_EQ(s.value, (double)(float)0.9);
  EXPECT_EQ(ui_slider_input(&s, 'a'), 0);
}

TEST_F(Widgets, SliderSetReadsNumbersOnly) {
  struct Case {
    const char *text;
    int ok;
    double value;  // expected afterwards; the slider starts at 4
  } cases[] = {
      {"12", 1, 10.0},         {"abc", 0, 4.0},      {"-3", 1, 0.0},
      {"7.5", 1, 7.5},         {" 6 ", 1, 6.0},      {"0.1", 1, (double)0.1f},
      {"nan", 0, 4.0},         {"-inf", 0, 4.0},     {"inf", 0, 4.0},
      {"", 0, 4.0},            {"1e999", 0, 4.0},    {"1e1", 1, 10.0},
      {".5", 1, 0.5},          {"+2", 1, 2.0},       {"-", 0, 4.0},
      // "%f" reads the number at the start and stops there.
      {"5abc", 1, 5.0},        {"3.5 mph", 1, 3.5},  {"2,5", 1, 2.0},
      {"0x5", 1, 0.0},         {"\t8", 1, 8.0},      {"x5", 0, 4.0},
      // Straight to single precision: one rounding, not two.
      {"1.00000005960464477539062500001", 1, (double)1.00000012f},
  };
  for (const Case &c : cases) {
    UiSlider s = {"x", 4.0, 1.0, 0.0, 10.0, UI_RECT_NONE, -1, -1};
    EXPECT_EQ(ui_slider_set(&s, c.text), c.ok) << c.text;
    EXPECT_EQ(s.value, c.value) << c.text;
  }
}

TEST_F(Widgets, ChoiceStepsAndWraps) {
  static const char *const opts[] = {"No", "Yes", "Maybe"};
  UiChoice c = {"c", opts, 3, 0, UI_RECT_NONE};
  EXPECT_EQ(ui_choice_input(&c, ui_key_left), -1);
  EXPECT_EQ(c.current, 2);
  EXPECT_EQ(ui_choice_input(&c, ui_key_right), 3);
  EXPECT_EQ(c.current, 0);
  EXPECT_EQ(ui_choice_input(&c, UI_CODE_BLANK), 1);
  EXPECT_EQ(ui_choice_input(&c, ui_key_enter), 2);
  EXPECT_EQ(ui_choice_input(&c, 'q'), 2);
  EXPECT_EQ(c.current, 2);
  // The cursor button steps only inside the item.
  c.rect = {10, 10, 50, 20};
  ui_cursor_x = 60;
  ui_cursor_y = 15;
  ui_choice_input(&c, ui_key_cursor);
  EXPECT_EQ(c.current, 2);
  ui_cursor_x = 30;
  ui_choice_input(&c, ui_key_cursor);
  EXPECT_EQ(c.current, 0);

  EXPECT_EQ(ui_choice_set(&c, "Yes"), 1);
  EXPECT_EQ(c.current, 1);
  EXPECT_EQ(ui_choice_set(&c, "yes"), 0);
  EXPECT_EQ(c.current, 1);
  EXPECT_STREQ(ui_choice_text(&c), "Yes");

  // A choice whose options are not built yet never indexes outside them.
  UiChoice empty = {"e", nullptr, 0, 0, UI_RECT_NONE};
  ui_choice_input(&empty, ui_key_left);
  EXPECT_EQ(empty.current, 0);
  EXPECT_STREQ(ui_choice_text(&empty), "");
  EXPECT_EQ(ui_choice_set(&empty, ""), 0);
}

TEST_F(Widgets, TextEntryEditing) {
  char buf[6] = "abcde";
  UiTextEntry e = {"t", 5, buf, 2, 1, UI_RECT_NONE};
  // Full, insert mode: the last character falls off.
  EXPECT_EQ(ui_text_input(&e, 'X'), 1);
  EXPECT_STREQ(buf, "abXcd");
  EXPECT_EQ(e.cursor, 3);
  // Full, overwrite mode at the end: nothing changes.
  e.insert_mode = 0;
  e.cursor = 5;
  EXPECT_EQ(ui_text_input(&e, 'Y'), 0);
  EXPECT_STREQ(buf, "abXcd");
  // Overwrite inside replaces.
  e.cursor = 0;
  ui_text_input(&e, 'Z');
  EXPECT_STREQ(buf, "ZbXcd");
  EXPECT_EQ(e.cursor, 1);
  // Backspace and delete.
  EXPECT_EQ(ui_text_input(&e, UI_CODE_BACKSPACE), 1);
  EXPECT_STREQ(buf, "bXcd");
  EXPECT_EQ(e.cursor, 0);
  EXPECT_EQ(ui_text_input(&e, UI_CODE_BACKSPACE), 0);
  EXPECT_EQ(ui_text_input(&e, UI_CODE_DELETE), 1);
  EXPECT_STREQ(buf, "Xcd");
  // Cursor keys stay within the text; codes above 255 and control codes are ignored.
  ui_text_input(&e, ui_key_left);
  EXPECT_EQ(e.cursor, 0);
  for (int i = 0; i < 5; i++) ui_text_input(&e, ui_key_right);
  EXPECT_EQ(e.cursor, 3);
  EXPECT_EQ(ui_text_input(&e, UI_CODE_DELETE), 0);
  EXPECT_EQ(ui_text_input(&e, 0x1234), 0);
  EXPECT_EQ(ui_text_input(&e, 9), 0);
  EXPECT_EQ(ui_text_input(&e, 200), 0);
  // Appending in overwrite mode below the limit grows the text.
  EXPECT_EQ(ui_text_input(&e, '!'), 1);
  EXPECT_STREQ(buf, "Xcd!");
  e.insert_mode = 1;
  EXPECT_EQ(ui_text_input(&e, ' '), 1);
  EXPECT_STREQ(buf, "Xcd! ");
  EXPECT_EQ(ui_text_input(&e, 'q'), 0);

  // Setting by text truncates and keeps the cursor inside.
  e.cursor = 5;
  EXPECT_EQ(ui_text_set(&e, "0123456789"), 1);
  EXPECT_STREQ(buf, "01234");
  EXPECT_EQ(ui_text_set(&e, "ab"), 1);
  EXPECT_EQ(e.cursor, 2);
}

TEST_F(Widgets, HitTests) {
  UiRect none = UI_RECT_NONE;
  int points[][2] = {{-1, -1}, {0, 0}, {-2, -2}};
  for (auto &p : points) {
    ui_cursor_x = p[0];
    ui_cursor_y = p[1];
    EXPECT_EQ(ui_rect_hit(&none), 0);
  }
  UiRect a = {10, 10, 20, 20}, b = {15, 15, 40, 40};
  UiRect *list[] = {&none, &a, &b, nullptr};
  ui_cursor_x = 18;
  ui_cursor_y = 18;
  EXPECT_EQ(ui_list_hit(list), 1);
  ui_cursor_x = 20;  // on the edge: outside a, inside b
  EXPECT_EQ(ui_list_hit(list), 2);
  ui_cursor_x = 40;
  EXPECT_EQ(ui_list_hit(list), -1);

  UiButton btn = {"b", {10, 10, 20, 20}};
  EXPECT_EQ(ui_button_activated(&btn, ui_key_enter), 1);
  EXPECT_EQ(ui_button_activated(&btn, ui_key_keypad_enter), 1);
  EXPECT_EQ(ui_button_activated(&btn, UI_CODE_BLANK), 1);
  EXPECT_EQ(ui_button_activated(&btn, ui_key_cursor), 0);  // cursor at (40, 18)
  ui_cursor_x = 15;
  EXPECT_EQ(ui_button_activated(&btn, ui_key_cursor), 1);
  EXPECT_EQ(ui_button_activated(&btn, ui_key_left), 0);
}

TEST_F(Widgets, PageMappingCentresTheFourByThreeArea) {
  struct Case {
    int w, h;
    float half_x, half_y;
    float x0, y0, x1, y1;  // pixels of the page's full 4:3 area
  } cases[] = {
      {640, 480, 1.0f, 0.75f, 0, 0, 640, 480},            // 4:3: no strips
      {1600, 900, 16.0f / 9.0f, 1.0f, 200, 0, 1400, 900},  // 16:9: strips left and right
      {1000, 800, 1.25f, 1.0f, 0, 25, 1000, 775},          // 5:4: strips above and below
  };
  for (const Case &c : cases) {
    ui_window_width = c.w;
    ui_window_height = c.h;
    ui_half_x = c.half_x;
    ui_half_y = c.half_y;
    UiPage p;
    ui_page_begin(&p, 30, 0, 0);
    ui_page_end();
    // The top-left and bottom-right corners of a 40 x 30 page.
    EXPECT_NEAR(p.ox * p.sx, c.x0, 0.01) << c.w;
    EXPECT_NEAR(p.oy * p.sy, c.y0, 0.01) << c.w;
    EXPECT_NEAR((p.ox + 40) * p.sx, c.x1, 0.01) << c.w;
    EXPECT_NEAR((p.oy - 30) * p.sy, c.y1, 0.01) << c.w;
    // An item at the page's origin shifted by (1, -2) covers one unit below that line.
    ui_page_begin(&p, 30, 1, -2);
    ui_page_end();
    UiRect r = ui_item_rect(&p, 10);
    float unit = c.h == 800 ? 25.0f : (float)c.h / 30.0f;
    EXPECT_NEAR(r.x0, c.x0 + unit, 1) << c.w;
    EXPECT_NEAR(r.x1, c.x0 + 11 * unit, 1) << c.w;
    EXPECT_NEAR(r.y0, c.y0 + 1 * unit, 1) << c.w;
    EXPECT_NEAR(r.y1, c.y0 + 2 * unit, 1) << c.w;
  }
}

TEST_F(Widgets, MoveTracksTheOrigin) {
  UiPage p;
  ui_page_begin(&p, 30, 0, 0);
  ui_move(&p, 3, -4);
  ui_page_end();
  EXPECT_FLOAT_EQ(p.ox, 3);
  EXPECT_FLOAT_EQ(p.oy, -4);
  UiRect r = ui_item_rect(&p, 2);
  EXPECT_EQ(r.x0, 48);  // 16 pixels per unit in 640 x 480
  EXPECT_EQ(r.x1, 80);
  EXPECT_EQ(r.y0, 48);
  EXPECT_EQ(r.y1, 64);
  EXPECT_TRUE(stack_x.empty());  // every push was popped
}

TEST_F(Widgets, TextBoxDrawsBorderTwiceThenAlignedText) {
  float fg[4] = {1, 0, 0, 1}, bg[4] = {0, 0, 1, 0.5f};
  ui_text_box("ab", fg, bg, 4, 1.0f);
  ASSERT_EQ(drawn.size(), 6u);
  float m = ui_colour.border;
  struct {
    float x0, y0, x1, y1;
  } want[] = {{-m, 1, 4 + m, 1 + m}, {-m, -m, 4 + m, 0}, {-m, 0, 0, 1}, {4, 0, 4 + m, 1},
              {-m, -m, 4 + m, 1 + m}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(drawn[i].kind, UI_DRAW_QUAD);
    EXPECT_FLOAT_EQ(drawn[i].x0, want[i].x0) << i;
    EXPECT_FLOAT_EQ(drawn[i].y0, want[i].y0) << i;
    EXPECT_FLOAT_EQ(drawn[i].x1, want[i].x1) << i;
    EXPECT_FLOAT_EQ(drawn[i].y1, want[i].y1) << i;
    EXPECT_FLOAT_EQ(drawn[i].b, 1);
    EXPECT_FLOAT_EQ(drawn[i].a, 0.5f);
  }
  EXPECT_EQ(drawn[5].kind, UI_DRAW_TEXT);
  EXPECT_EQ(drawn[5].text, "ab");
  EXPECT_FLOAT_EQ(drawn[5].x0, 4 - 2 * kThird);  // right-aligned
  EXPECT_FLOAT_EQ(drawn[5].r, 1);

  // A text wider than the box widens it.
  drawn.clear();
  ui_text_box("abcdefghij", fg, bg, 1, 0.5f);
  EXPECT_FLOAT_EQ(drawn[4].x1, 10 * kThird + m);
  EXPECT_FLOAT_EQ(drawn[5].x0, 0);
}

TEST_F(Widgets, SliderDrawing) {
  UiSlider s = {"Vol", 2.5, 0.5, 0.0, 10.0, UI_RECT_NONE, -1, -1};
  UiPage p;
  ui_page_begin(&p, 30, 0, 0);
  drawn.clear();
  tx = ty = 0;  // measure in page units from the origin
  ui_slider_draw(&s, 1, &p, 20, 0, 0.5f);
  ui_page_end();
  float m = ui_colour.border;
  float field = 7 * kThird;  // "1000.00"
  // The texts: the label, then the value right-aligned in its field.
  std::vector<const Drawn *> texts, quads;
  for (const Drawn &d : drawn) (d.kind == UI_DRAW_TEXT ? texts : quads).push_back(&d);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "Vol");
  EXPECT_FLOAT_EQ(texts[0]->r, ui_colour.label.text[0]);
  EXPECT_EQ(texts[1]->text, "2.50");
  EXPECT_NEAR(texts[1]->x0, 10 - m - 4 * kThird, 1e-5);
  // The bar: framed in the highlighted background, filled a quarter in its text colour.
  const Drawn *fill = quads.back();
  float b0 = 10 + m;
  EXPECT_FLOAT_EQ(fill->x0, b0);
  EXPECT_NEAR(fill->x1, b0 + (20 - b0) * 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(fill->r, 0);
  EXPECT_FLOAT_EQ(fill->a, 1);
  const Drawn *frame = quads[quads.size() - 2];
  EXPECT_FLOAT_EQ(frame->x0, b0 - m);
  EXPECT_FLOAT_EQ(frame->x1, 20 + m);
  EXPECT_FLOAT_EQ(frame->a, ui_colour.highlight.back[3]);
  // The label box leaves room for the value field.
  EXPECT_NEAR(quads[4]->x1, 10 - field - 3 * m + m, 1e-5);
  EXPECT_EQ(s.bar_x0, (int)(b0 * 16));
  EXPECT_EQ(s.bar_x1, 320);
}

TEST_F(Widgets, ChoiceAndTextEntryDrawing) {
  static const char *const opts[] = {"No", "Yes"};
  UiChoice c = {"Arcade", opts, 2, 1, UI_RECT_NONE};
  UiPage p;
  ui_page_begin(&p, 30, 0, 0);
  drawn.clear();
  tx = ty = 0;  // measure in page units from the origin
  ui_choice_draw(&c, 0, &p, 10, 0, 0.4f);
  ASSERT_EQ(drawn.size(), 12u);
  EXPECT_EQ(drawn[5].text, "Arcade");
  EXPECT_EQ(drawn[11].text, "Yes");
  EXPECT_FLOAT_EQ(drawn[11].x0, 4 + ui_colour.border);
  EXPECT_FLOAT_EQ(drawn[11].a, ui_colour.normal.text[3]);
  EXPECT_EQ(c.rect.x0, 0);
  EXPECT_EQ(c.rect.x1, 160);

  char buf[8] = "ab";
  UiTextEntry e = {"Name", 7, buf, 2, 1, UI_RECT_NONE};
  drawn.clear();
  ui_text_entry_draw(&e, 1, &p, 10, 0, 0.5f);
  ui_page_end();
  // Label box (5 quads and text), framed value background (5 quads), cursor, text.
  ASSERT_EQ(drawn.size(), 13u);
  const Drawn &cursor = drawn[11];
  EXPECT_EQ(cursor.kind, UI_DRAW_QUAD);
  EXPECT_FLOAT_EQ(cursor.r, 0.5f);
  EXPECT_FLOAT_EQ(cursor.a, 1);
  float x = 5 + ui_colour.border;
  EXPECT_FLOAT_EQ(cursor.x0, x + 2 * kThird);  // at the end: a blank's width
  EXPECT_FLOAT_EQ(cursor.x1, x + 3 * kThird);
  EXPECT_EQ(drawn[12].text, "ab");
  EXPECT_FLOAT_EQ(drawn[12].r, 0);  // highlighted text is black

  // A cursor beyond the text draws nothing.
  drawn.clear();
  ui_text_cursor(&e, 1, 1, 1, 3);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Widgets, ListRowsAlternate) {
  UiButton b = {"row", UI_RECT_NONE};
  UiPage p;
  ui_page_begin(&p, 30, 0, 0);
  const float *want[] = {ui_colour.even_row.back, ui_colour.odd_row.back, ui_colour.highlight.back};
  for (int i = 0; i < 3; i++) {
    drawn.clear();
    ui_list_row(&b, i == 2, &p, 10, 0, i);
    EXPECT_FLOAT_EQ(drawn[0].r, want[i][0]) << i;
    EXPECT_FLOAT_EQ(drawn[0].a, want[i][3]) << i;
  }
  ui_page_end();
}

TEST_F(Widgets, DrawsNothingWithoutAContextButStillStoresRectangles) {
  ui_draw_hook = nullptr;
  UiButton b = {"b", UI_RECT_NONE};
  UiPage p;
  ui_page_begin(&p, 30, 0, 0);
  ui_button(&b, 0, &p, 5, 0.5f);
  ui_page_end();
  EXPECT_EQ(b.rect.x1, 80);
  ui_rect_clear(&b.rect);
  EXPECT_EQ(b.rect.x0, -1);
  EXPECT_EQ(b.rect.y1, -1);
}

}  // namespace
