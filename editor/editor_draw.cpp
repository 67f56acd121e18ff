// The editor's frame: the track from straight above, the current mode's overlay and the
// item panel. Drawing the panel also lays out its hit rectangles (the hover test uses
// the ones stored here), so the panel part runs with or without a GL context.
#include <math.h>
#include <stdio.h>
#include "core/gl/gl.h"
#include "core/model/model.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/scene/scene.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/lighting.h"
#include "world/track/objects.h"

// Builds a frame in layers that share the GL matrix stack and the global `ed` state. The entry
// point moves the terrain's camera to the mouse, sets an orthographic view in world feet and draws
// ground and objects; the overlay for ed.mode then uses the same matrix, and the panel replaces it
// with its own units. Overlay and panel are drawn without depth rejection, so whatever is issued
// later lies on top. Helpers leave colour, blending and texturing changed, so callers have to set
// these again before depending on them.
static const float kWhite[4] = {1, 1, 1, 1};
static const float kBlack[4] = {0, 0, 0, 1};
static const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1};

static void colour(const float c[4]) { glColor4fv(c); }

// ---- ground-plane primitives (world feet, y = 0) ----------------------------------------

void editor_ring(float x, float z, float radius, float width) {
  if (!wexo_gl_ready()) return;
  float v[ED_RING_VERTICES][2];
  editor_ring_vertices(x, z, radius, width, v);
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k < ED_RING_VERTICES; k++) glVertex3f(v[k][0], 0.0f, v[k][1]);
  glEnd();
}

// Makes no context check of its own and so must stay below callers that have made one. The 64
// points stop one step short of the start; the line loop closes the gap.
static void circle(float x, float z, float radius) {
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < 64; k++) {
    float a = (float)k * (float)(2.0 * M_PI / 64.0);
    glVertex3f(x + radius * sinf(a), 0.0f, z + radius * cosf(a));
  }
  glEnd();
}

// Two rings at one point: a wide one in `outer`, a narrow one in `inner` over it.
static void handle_rings(float x, float z, float m, const float outer[4], const float inner[4]) {
  colour(outer);
  editor_ring(x, z, m * 0.5f, 0.375f * m);
  colour(inner);
  editor_ring(x, z, m * 0.5f, 0.25f * m);
}

void editor_arrow_symbol(float a, float b, float w) {
  if (!wexo_gl_ready()) return;
  editor_ring(0, 0, a, w);
  // The second ring lies toward -z while the first stays on the origin, the point arrow_at turns
  // the symbol about. An object's position is therefore under the first ring whatever its angle.
  editor_ring(0, -b, a, w);
  float q[3][4][2];
  int n = editor_arrow_quads(a, b, w, q);
  glBegin(GL_QUADS);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < 4; k++) glVertex3f(q[i][k][0], 0.0f, q[i][k][1]);
  glEnd();
}

// The statue symbol at (x, z) turned by angle (radians) and scaled by m.
static void arrow_at(float x, float z, float angle, float m, const float first[4],
                     const float second[4]) {
  // GL applies the last of these calls to a vertex first: the symbol is scaled and turned about
  // its own origin and then moved to (x, z). In another order the angle or m would also act on the
  // position.
  glPushMatrix();
  glTranslatef(x, 0.0f, z);
  glRotatef(angle * (float)(180.0 / M_PI), 0, 1, 0);
  glScalef(m, m, m);
  colour(first);
  editor_arrow_symbol(0.5f, 4.0f, 0.375f);
  colour(second);
  editor_arrow_symbol(0.5f, 4.0f, 0.25f);
  glPopMatrix();
}

static void blend_on(void) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
}

// ---- overlays ------------------------------------------------------------------------------

static float gradient_length(const EditGradient *g) {
  float dx = g->x1 - g->x0, dz = g->z1 - g->z0;
  return sqrtf(dx * dx + dz * dz);
}

void editor_draw_gradient(int index) {
  if (!wexo_gl_ready() || index < 0 || index >= ed.gradients.count) return;
  const EditGradient *g = (const EditGradient *)ed.gradients.data + index;
  int selected = index == ed.selected_gradient;
  // Solid only while the selected gradient is being placed; in the paint and edit modes even the
  // selected one is drawn at a quarter opacity.
  float alpha = selected && ed.mode == ED_GRAD_PLACEMENT ? 1.0f : 0.25f;
  float m = editor_symbol_scale();
  blend_on();
  glColor4f(1, 1, 1, alpha);
  glBegin(GL_LINES);
  glVertex3f(g->x0, 0, g->z0);
  glVertex3f(g->x1, 0, g->z1);
  glVertex3f(g->x0 - 2 * m, 0, g->z0);
  glVertex3f(g->x0 + 2 * m, 0, g->z0);
  glVertex3f(g->x0, 0, g->z0 - 2 * m);
  glVertex3f(g->x0, 0, g->z0 + 2 * m);
  glEnd();
  const float black[4] = {0, 0, 0, alpha}, white[4] = {1, 1, 1, alpha};
  handle_rings(g->x0, g->z0, m, black, white);
  handle_rings(g->x1, g->z1, m, black, white);
  if (selected) {
    float r = gradient_length(g);
    // In edit mode the circle takes the selected profile point's distance instead of the
    // gradient's length, so it marks that distance on the ground. The index is checked against the
    // point list before it is used.
    if (ed.mode == ED_GRAD_EDIT && ed.selected_point >= 0 && ed.selected_point < g->points.count)
      r = ((const ProfilePoint *)g->points.data)[ed.selected_point].dist;
    glColor4f(1, 1, 1, 0.25f);
    circle(g->x0, g->z0, r);
  }
}

static void draw_all_gradients(void) {
  for (int i = 0; i < ed.gradients.count; i++) editor_draw_gradient(i);
}

static void grid_line(float x0, float z0, float x1, float z1) {
  glVertex3f(x0, 0, z0);
  glVertex3f(x1, 0, z1);
}

// The selected gradient's profile: distance along +x, height along -z from its start.
static void draw_profile_graph(void) {
  EditGradient *g = editor_selected_gradient();
  if (!g) return;
  int count = g->points.count < g->types.count ? g->points.count : g->types.count;
  if (count < 1) return;
  const ProfilePoint *p = (const ProfilePoint *)g->points.data;
  float d0 = p[0].dist, d1 = p[count - 1].dist;
  float m = editor_symbol_scale();
  glPushMatrix();
  glTranslatef(g->x0, 0, g->z0);
  blend_on();
  glColor4f(1, 1, 1, 0.25f);
  glBegin(GL_QUADS);
  glVertex3f(d0, 0, 0);
  glVertex3f(d1, 0, 0);
  glVertex3f(d1, 0, -100);
  glVertex3f(d0, 0, -100);
  glEnd();
  // a hand-edited profile may span any distance: the grid stays bounded
  float first10 = ceilf(d0 / 10.0f) * 10.0f, first25 = ceilf(d0 / 2.5f) * 2.5f;
  // The quotient is compared before the cast because an oversized float cannot be converted to
  // int. d0 = 12 and d1 = 47 give first10 = 20 and a result of 2, hence lines at 20, 30 and 40.
  // With d1 = 18 floorf gives -1 and no line is drawn, where truncation to 0 would put one at 20,
  // past the end.
  int dist10 = (d1 - first10) / 10.0f < 4096.0f ? (int)floorf((d1 - first10) / 10.0f) : 4096;
  int dist25 = (d1 - first25) / 2.5f < 16384.0f ? (int)floorf((d1 - first25) / 2.5f) : 16384;
  glColor4f(0, 0, 0, 0.25f);
  glBegin(GL_LINES);
  for (int k = 0; k <= 10; k++) grid_line(d0, -10.0f * k, d1, -10.0f * k);
  for (int k = 0; k <= dist10; k++) grid_line(first10 + 10.0f * k, 0, first10 + 10.0f * k, -100);
  glEnd();
  glColor4f(0, 0, 0, 0.0625f);
  glBegin(GL_LINES);
  for (int k = 0; k <= 40; k++) grid_line(d0, -2.5f * k, d1, -2.5f * k);
  for (int k = 0; k <= dist25; k++) grid_line(first25 + 2.5f * k, 0, first25 + 2.5f * k, -100);
  glEnd();
  glDisable(GL_BLEND);
  colour(kBlack);
  glBegin(GL_LINE_STRIP);
  // Static because half a megabyte is a lot for a stack. It is filled between glBegin and glEnd,
  // so editor_profile_graph_vertices must not issue GL commands that are illegal there. One strip
  // spans the whole loop, which joins consecutive segments into a single line.
  static float buf[65536][2];
  for (int i = 0; i < count; i++) {
    int n = editor_profile_graph_vertices(i, 65536, buf);
    if (n > 65536) n = 65536;
    for (int k = 0; k < n; k++) glVertex3f(buf[k][0], 0, buf[k][1]);
  }
  glEnd();
  for (int i = 0; i < count; i++) {
    int sel = i == ed.selected_point;
    handle_rings(p[i].dist, -p[i].height, m, sel ? kBlack : kGrey, sel ? kWhite : kBlack);
  }
  glPopMatrix();
}

static void draw_gates(void) {
  float m = editor_symbol_scale();
  for (int i = 0; i < timing_gate_count; i++) {
    const TimingGate *gt = &gate_table[i];
    int sel = i == ed.selected_gate;
    float x = gt->pos[0], z = gt->pos[2], r = gt->radius;
    float dl = sqrtf(gt->dir[0] * gt->dir[0] + gt->dir[2] * gt->dir[2]);
    // a gate without a direction faces +x, where its handle is kept
    float a = dl > 1e-6f ? atan2f(gt->dir[0], gt->dir[2]) : (float)(M_PI / 2);
    colour(sel ? kWhite : kBlack);
    glBegin(GL_LINE_LOOP);
    // The centre comes first and the arc follows, so the loop closes along the half-disc's
    // straight edge. For a direction of +x, a is 90 degrees and t runs from 0 to 180: the arc goes
    // from (x, z + r) through (x + r, z) to (x, z - r).
    glVertex3f(x, 0, z);
    for (int k = 0; k <= 32; k++) {
      float t = a - (float)(M_PI / 2) + (float)k * (float)(M_PI / 32);
      glVertex3f(x + r * sinf(t), 0, z + r * cosf(t));
    }
    glEnd();
    float hx, hz;
    editor_gate_handle(i, &hx, &hz);
    handle_rings(x, z, m, sel ? kBlack : kGrey, sel ? kWhite : kBlack);
    handle_rings(hx, hz, m, sel ? kBlack : kGrey, sel ? kWhite : kBlack);
  }
  for (int i = 0; i < timing_gate_count; i++) {
    char num[16];
    snprintf(num, sizeof num, "%d", i);
    glPushMatrix();
    glTranslatef(gate_table[i].pos[0], 0, gate_table[i].pos[2]);
    // Lays the xy plane flat with +y going to -z, which is up on the screen in the view
    // editor_draw sets, so the number reads upright.
    glRotatef(-90, 1, 0, 0);
    glScalef(25, 25, 25);
    text_draw_white(num);
    glPopMatrix();
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void editor_draw_billboard_symbol(int index, const float c1[4], const float c2[4]) {
  // Out-of-range indices are ignored, which lets draw_billboards pass ed.selected_billboard
  // without checking whether anything is selected.
  if (!wexo_gl_ready() || index < 0 || index >= track_billboards.count) return;
  const Billboard *b = (const Billboard *)track_billboards.data + index;
  float m = editor_symbol_scale();
  colour(c1);
  // The diameter is size times aspect: 20 and 1.5 give a radius of 15.
  circle(b->x, b->z, b->size * b->aspect * 0.5f);
  handle_rings(b->x, b->z, m, c2, c1);
}

static void draw_billboards(void) {
  int from = first_editable_billboard < 0 ? 0 : first_editable_billboard;
  for (int i = from; i < track_billboards.count; i++)
    editor_draw_billboard_symbol(i, kBlack, kGrey);
  // Drawn again last, so the highlighted symbol covers its own black version and overlapping
  // neighbours.
  editor_draw_billboard_symbol(ed.selected_billboard, kWhite, kBlack);
}

static void draw_statue_symbols(void) {
  float m = editor_symbol_scale();
  const TrackObjectInstance *st = (const TrackObjectInstance *)track_statues.data;
  for (int i = 0; i < track_statues.count; i++) {
    int sel = i == ed.selected_statue;
    arrow_at(st[i].x, st[i].z, st[i].yaw, m, sel ? kBlack : kGrey, sel ? kWhite : kBlack);
  }
}

void editor_draw_decal_symbols(void) {
  Terrain *t = ed.terrain;
  if (!wexo_gl_ready() || !t) return;
  int mx, my;
  float cx, cz;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, &cx, &cz);
  const Decal *d = (const Decal *)t->decals.data;
  int n = t->decals.count;
  const Decal *ref = nullptr;
  // With this choice on, the selected decal is the reference; without one nothing is drawn, as
  // there is no image to compare with.
  if (ed_hide_different.current == 1) {
    if (ed.selected_decal < 0 || ed.selected_decal >= n) return;
    ref = &d[ed.selected_decal];
  }
  // The query covers a 200-foot square about the mouse and the distance test below trims it to a
  // circle: a decal 80 feet away on both axes is inside the square but about 113 feet off, so it
  // is skipped.
  const GrowVec *near = decal_grid_query(t, cx - 100, cz - 100, cx + 100, cz + 100);
  const int32_t *idx = (const int32_t *)near->data;
  float m = editor_symbol_scale();
  for (int k = 0; k < near->count; k++) {
    int i = idx[k];
    if (i < 0 || i >= n) continue;
    float dx = d[i].x - cx, dz = d[i].z - cz;
    if (dx * dx + dz * dz > 100.0f * 100.0f) continue;
    if (ref && !editor_decal_same_image(&d[i], ref)) continue;
    int sel = i == ed.selected_decal;
    arrow_at(d[i].x, d[i].z, d[i].angle, m, sel ? kBlack : kGrey, sel ? kWhite : kBlack);
  }
}

void editor_draw_cursor_cell(void) {
  if (!wexo_gl_ready()) return;
  int mx, my;
  float cx, cz, x0, z0;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, &cx, &cz);
  float d = editor_cursor_cell(cx, cz, &x0, &z0);
  colour(kWhite);
  glBegin(GL_LINE_LOOP);
  glVertex3f(x0, 0, z0);
  glVertex3f(x0 + d, 0, z0);
  glVertex3f(x0 + d, 0, z0 + d);
  glVertex3f(x0, 0, z0 + d);
  glEnd();
}

void editor_draw_objects_flat(void) {
  if (!wexo_gl_ready()) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  colour(kBlack);
  const float eye[3] = {0, 1000, 0};
  TrackObjectInstance *st = (TrackObjectInstance *)track_statues.data;
  for (int i = 0; i < track_statues.count; i++) {
    TrackObjectInstance *s = &st[i];
    if (!s->model) continue;
    glPushMatrix();
    glTranslatef(s->x, s->y, s->z);
    // glMultMatrixf takes columns, so the nine row-ordered rotation values are written transposed:
    // rot[0], rot[3] and rot[6] form the first column. The translation part stays zero because
    // glTranslatef has already placed the object.
    float mat[16] = {s->rot[0], s->rot[3], s->rot[6], 0, s->rot[1], s->rot[4], s->rot[7], 0,
                     s->rot[2], s->rot[5], s->rot[8], 0, 0, 0, 0, 1};
    glMultMatrixf(mat);
    float pos[3] = {s->x, s->y, s->z};
    model_draw_plain(s->model, pos, eye);
    glPopMatrix();
  }
}

static void draw_brush_circles(float cx, float cz) {
  float k = editor_feet_per_pixel();
  float r = (float)ed_radius.value * k;
  colour(kWhite);
  // Same radii as in editor_stroke: full weight inside the inner circle, fading to nothing at the
  // outer. A focus of 0 has no full-weight area, so the inner circle is left out.
  if (ed_focus.value > 0) circle(cx, cz, r * (float)ed_focus.value);
  circle(cx, cz, r);
}

static void draw_overlay(float cx, float cz) {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  int mode = ed.mode;
  switch (mode) {
    case ED_GRAD_LINEAR_PAINT: case ED_GRAD_LINEAR_ADD: case ED_GRAD_RADIAL_PAINT:
    case ED_GRAD_RADIAL_ADD:
      draw_all_gradients();
      glDisable(GL_BLEND);
      draw_brush_circles(cx, cz);
      break;
    case ED_RAISE: case ED_LOWER: case ED_SMOOTH: case ED_SMUDGE: case ED_TILEMAP:
      draw_brush_circles(cx, cz);
      break;
    case ED_SNAP: editor_draw_cursor_cell(); break;
    case ED_GRAD_PLACEMENT: draw_all_gradients(); break;
    case ED_GRAD_EDIT:
      draw_all_gradients();
      draw_profile_graph();
      break;
    case ED_TIMING_GATE: draw_gates(); break;
    case ED_BILLBOARDS: draw_billboards(); break;
    case ED_STATUES: draw_statue_symbols(); break;
    case ED_DECALS: editor_draw_decal_symbols(); break;
    default: break;
  }
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
}

// ---- the panel (units: the window is 64 high, origin top-left, down is negative) --------

static const float kBoxText[4] = {0.9f, 0.9f, 0.9f, 1};
static const float kBoxBack[4] = {0, 0, 0, 0.25f};
static const float kPanelWidth = 20.0f;

// The distance is given as positive and negated here, as the panel runs toward negative y. Row
// helpers move before they draw, so an item taller than a row needs extra distance requested ahead
// of it.
static void next_row(UiPage *page, float down) { ui_move(page, 0.0f, -down); }

static void text_row(UiPage *page, const char *text) {
  next_row(page, 1.5f);
  ui_text_box(text, kBoxText, kBoxBack, kPanelWidth, 0.0f);
}

static int hovered(int item) { return ed.hovered_item == item; }

static void button_row(UiPage *page, UiButton *b, int item, int lit) {
  next_row(page, 1.5f);
  ui_button(b, lit || hovered(item), page, kPanelWidth, 0.0f);
}

static void slider_row(UiPage *page, UiSlider *s, int item) {
  next_row(page, 1.5f);
  ui_slider_draw(s, hovered(item), page, kPanelWidth, 0.0f, 0.5f);
}

static void choice_row(UiPage *page, UiChoice *c, int item) {
  next_row(page, 1.5f);
  ui_choice_draw(c, hovered(item), page, kPanelWidth, 0.0f, 0.5f);
}

static void tile_swatch(void) {
  Terrain *t = ed.terrain;
  if (!wexo_gl_ready() || !t) return;
  int tile = (int)ed_tile.value;
  if (tile < 0) tile = 0;
  if (tile > 255) tile = 255;
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  const uint8_t *px = t->tile_pixels[tile];
  int w = t->tile_widths[tile], h = t->tile_heights[tile];
  if (!t->tile_textures[tile] && px && w > 0 && h > 0) {
    // The software compositor keeps tiles as pixels only: the swatch samples the image's
    // inner part (the compositor's [1/16, 15/16]) as a grid of small quads.
    enum { G = 32 };
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (int gy = 0; gy < G; gy++)
      for (int gx = 0; gx < G; gx++) {
        // Samples at the middle of each small quad: with w = 128 the columns run from 9 (1.75 + 8)
        // to 118 (110.25 + 8), inside the inner part from 8 to 120.
        int sx = (int)(((double)gx + 0.5) / G * 0.875 * w + w / 16.0);
        int sy = (int)(((double)gy + 0.5) / G * 0.875 * h + h / 16.0);
        const uint8_t *c = px + ((size_t)(sy < h ? sy : h - 1) * w + (sx < w ? sx : w - 1)) * 4;
        glColor3ub(c[0], c[1], c[2]);
        float x0 = 4.0f * gx / G, x1 = 4.0f * (gx + 1) / G;
        float y0 = 4.0f - 4.0f * gy / G, y1 = 4.0f - 4.0f * (gy + 1) / G;  // image rows top-down
        glVertex2f(x0, y1);
        glVertex2f(x1, y1);
        glVertex2f(x1, y0);
        glVertex2f(x0, y0);
      }
    glEnd();
    glColor4f(1, 1, 1, 1);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  // GL_REPLACE shows the texture's own colours whatever glColor holds. The environment mode
  // persists in the context, so GL_MODULATE is put back after the quad.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, t->tile_textures[tile]);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(0, 0);
  glTexCoord2f(1, 1);
  glVertex2f(4, 0);
  glTexCoord2f(1, 0);
  glVertex2f(4, 4);
  glTexCoord2f(0, 0);
  glVertex2f(0, 4);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
}

// Empties the hit rectangles of items the current mode doesn't lay out. The rectangles outlive the
// frame, so without this an item drawn in an earlier mode would go on reacting to the mouse where
// it used to be.
static void clear_rects(const int *items, int n) {
  for (int i = 0; i < n; i++) ui_rect_clear(editor_hit_list[items[i]]);
}

void editor_draw_panel(void) {
  int w, h;
  editor_window_size(&w, &h);
  float hx = overlay_half_width, hy = overlay_half_height;
  if (wexo_gl_ready()) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    // Moves the origin to the window's top-left corner; the scale below makes 64 units equal the
    // full height of 2 * hy. Using the same factor on both axes keeps items undistorted when the
    // window's shape changes.
    glTranslatef(-hx, hy, -1.0f);
    glScalef(2.0f * hy / 64.0f, 2.0f * hy / 64.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
  }
  // Carries the matching pixel scale with y flipped: a window height of 768 gives 12 and -12
  // pixels per unit, which makes the 20-unit panel 240 pixels wide.
  UiPage page = {0.0f, 0.0f, (float)h / 64.0f, -(float)h / 64.0f};

  // the panel's empty parts take clicks so they never reach the map
  ed_dummy.rect.x0 = 0;
  ed_dummy.rect.y0 = 0;
  ed_dummy.rect.x1 = (int32_t)(kPanelWidth * (float)h / 64.0f);
  ed_dummy.rect.y1 = h;

  ui_fill_rect(0, 0, 0, 0.5f, 0, 0, 21, -64);
  if (wexo_gl_ready()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(21, 0);
    glVertex2f(21, -64);
    glColor4f(0, 0, 0, 0);
    glVertex2f(21.25f, -64);
    glVertex2f(21.25f, 0);
    glEnd();
    glDisable(GL_BLEND);
  }

  ui_move(&page, 0.5f, 0.0f);
  // Buttons pair with modes by number, so the item ids from ED_ITEM_MODE0 have to follow the order
  // of the modes.
  for (int i = 0; i < ED_MODE_COUNT; i++)
    button_row(&page, &ed_mode_buttons[i], ED_ITEM_MODE0 + i, i == ed.mode);
  choice_row(&page, &ed_submode, ED_ITEM_SUBMODE);
  button_row(&page, &ed_save_button, ED_ITEM_SAVE, 0);
  slider_row(&page, &ed_zoom, ED_ITEM_ZOOM);
  slider_row(&page, &ed_strength, ED_ITEM_STRENGTH);
  slider_row(&page, &ed_focus, ED_ITEM_FOCUS);
  slider_row(&page, &ed_radius, ED_ITEM_RADIUS);
  char text[256];
  float k = editor_feet_per_pixel();
  snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", ed_radius.value * k,
           ed_radius.value * ed_focus.value * k);
  text_row(&page, text);
  // The slider holds an exponent, and this is the value the brushes work with: a setting of 3
  // shows as 8.000.
  snprintf(text, sizeof text, "Actual Strength: %.3f", pow(2.0, ed_strength.value));
  text_row(&page, text);

  static const int bb_items[] = {ED_ITEM_BB_SPACING, ED_ITEM_BB_HEIGHT};
  static const int grad_items[] = {ED_ITEM_NEW_GRADIENT, ED_ITEM_COPY_GRADIENT};
  static const int edit_items[] = {ED_ITEM_SEGMENT_TYPE, ED_ITEM_GRANULARITY,
                                   ED_ITEM_SET_FROM_TERRAIN, ED_ITEM_FLATTEN};
  static const int tile_items[] = {ED_ITEM_TILE};
  static const int decal_items[] = {ED_ITEM_DECAL_SPACING, ED_ITEM_ORIENTATION,
                                    ED_ITEM_HIDE_DIFFERENT};
  if (ed.mode != ED_BILLBOARDS) clear_rects(bb_items, 2);
  if (ed.mode != ED_GRAD_PLACEMENT) clear_rects(grad_items, 2);
  if (ed.mode != ED_GRAD_EDIT) clear_rects(edit_items, 4);
  if (ed.mode != ED_TILEMAP) clear_rects(tile_items, 1);
  if (ed.mode != ED_DECALS) clear_rects(decal_items, 3);

  EditGradient *g = editor_selected_gradient();
  switch (ed.mode) {
    case ED_BILLBOARDS: {
      slider_row(&page, &ed_bb_spacing, ED_ITEM_BB_SPACING);
      slider_row(&page, &ed_bb_height, ED_ITEM_BB_HEIGHT);
      const char *name = "[none]";
      if (ed.selected_billboard >= 0 && ed.selected_billboard < track_billboards.count) {
        const Billboard *b = (const Billboard *)track_billboards.data + ed.selected_billboard;
        if (b->texture_name) name = b->texture_name;
      }
      text_row(&page, name);
      break;
    }
    case ED_GRAD_PLACEMENT:
      button_row(&page, &ed_new_gradient_button, ED_ITEM_NEW_GRADIENT, 0);
      button_row(&page, &ed_copy_gradient_button, ED_ITEM_COPY_GRADIENT, 0);
      snprintf(text, sizeof text, "Length: %.2f", g ? (double)gradient_length(g) : 0.0);
      text_row(&page, text);
      break;
    case ED_GRAD_EDIT:
      choice_row(&page, &ed_segment_type, ED_ITEM_SEGMENT_TYPE);
      slider_row(&page, &ed_granularity, ED_ITEM_GRANULARITY);
      next_row(&page, 3.0f);
      button_row(&page, &ed_set_from_terrain_button, ED_ITEM_SET_FROM_TERRAIN, 0);
      button_row(&page, &ed_flatten_button, ED_ITEM_FLATTEN, 0);
      if (g && ed.selected_point >= 0 && ed.selected_point < g->points.count) {
        snprintf(text, sizeof text, "Slope: %.3f", editor_profile_slope(ed.selected_point));
        text_row(&page, text);
        snprintf(text, sizeof text, "Height: %.2f",
                 ((const ProfilePoint *)g->points.data)[ed.selected_point].height);
        text_row(&page, text);
      }
      break;
    case ED_TILEMAP:
      slider_row(&page, &ed_tile, ED_ITEM_TILE);
      // tile_swatch draws upward from the current position to 4 units, so a step of 4.5 makes room
      // for it and leaves half a unit above.
      next_row(&page, 4.5f);
      tile_swatch();
      break;
    case ED_DECALS:
      slider_row(&page, &ed_decal_spacing, ED_ITEM_DECAL_SPACING);
      choice_row(&page, &ed_orientation, ED_ITEM_ORIENTATION);
      choice_row(&page, &ed_hide_different, ED_ITEM_HIDE_DIFFERENT);
      break;
    default: break;
  }

  int mx, my;
  float cx, cz;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, &cx, &cz);
  snprintf(text, sizeof text, "%.2f %.2f %.2f", cx, editor_terrain_height(cx, cz), cz);
  text_row(&page, text);
  text_row(&page, ed.status_text ? ed.status_text : "");
  // Pairs with the glPushMatrix under the same context test; without it the matrix stack would
  // grow by one entry per frame.
  if (wexo_gl_ready()) glPopMatrix();
}

// ---- the frame -------------------------------------------------------------------------------

void editor_draw(void) {
  if (!ed.active || !ed.terrain) return;
  Terrain *t = ed.terrain;
  int w, h;
  editor_window_size(&w, &h);
  int mx, my;
  float cx, cz;
  editor_mouse(&mx, &my);
  editor_screen_to_map(mx, my, &cx, &cz);
  // the sharpest ground goes under the mouse
  t->camera_pos[0] = cx;
  t->camera_pos[1] = 0;
  t->camera_pos[2] = cz;
  t->view_dir[0] = t->view_dir[1] = t->view_dir[2] = 0;

  if (wexo_gl_ready() && w > 0 && h > 0 && t->heights) {
    ground_update_textures(t);
    if (ed.mode == ED_DECALS)
      for (int i = 0; i < 3; i++) ground_update_textures(t);
    float hx = overlay_half_width, hy = overlay_half_height;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-hx, hx, -hy, hy, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (gl_has_fragment_shader) {
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      shader_set_envmat(identity);
    }
    glEnable(GL_DEPTH_TEST);
    // GL_ALWAYS accepts every fragment but still lets its depth be stored, which disabling the
    // test would not. The objects drawn later under GL_LEQUAL are compared with those depths.
    glDepthFunc(GL_ALWAYS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // At zoom 0 the world's size fills the window's height of 2 * hy; each further unit doubles
    // the scale, so zoom 1 shows half of it from top to bottom.
    float s = (float)pow(2.0, ed_zoom.value) * 2.0f / t->world_size * hy;
    // Read from the bottom up, the calls centre the view point, scale feet to window units, lower
    // the scene by 1 and tip it so that +y faces the viewer and +z runs down the screen.
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -1, 0);
    glScalef(s, s, s);
    glTranslatef(-ed.view_x, 0, -ed.view_z);

    // ground_texture_first_level is global, so the change for this view is put back directly after
    // terrain_draw.
    int saved_level = ground_texture_first_level;
    if (ed.mode != ED_DECALS) ground_texture_first_level = 6;
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    terrain_draw(t);
    ground_texture_first_level = saved_level;

    // only the stored shading shows from above
    float v[4] = {lighting.sun[0], lighting.sun[1], lighting.sun[2], 0};
    glEnable(GL_LIGHT0);
    // GL transforms a light position by the modelview matrix in force at this call, so it has to
    // follow the view setup above. The fourth component of 0 makes it a direction.
    glLightfv(GL_LIGHT0, GL_POSITION, v);
    const float one[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, one);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Depth now matters between objects. GL_LEQUAL lets a surface at the same depth replace the
    // one drawn before it, so the statues can cover the flat black shapes issued first.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    // Discards fragments with an alpha of 0.75 or less, which also keeps them from writing depth.
    glAlphaFunc(GL_GREATER, 0.75f);

    editor_draw_objects_flat();
    const float eye[3] = {0, 1000, 0};
    statues_draw(eye);
    // The overlay relies on glColor and immediate-mode vertices, hence the return to
    // fixed-function drawing; GL_ALWAYS below keeps ground and statues from hiding it.
    shader_use(SHADER_FIXED);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_ALWAYS);

    draw_overlay(cx, cz);
  }
  editor_draw_panel();
  if (wexo_gl_ready()) {
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(1, 1, 1, 1);
  }
}
