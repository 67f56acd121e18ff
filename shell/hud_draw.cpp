// The rider HUD (tachometer, pit board, lapping strip, lean ring, map, title) and the
// overlay (results board, diagnostics, console lines), drawn at depth 1 in front of
// the camera.
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/gl/gl.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "platform/wexo.h"
#include "race/net/net.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/series.h"
#include "race/standings.h"
#include "shell/config.h"
#include "shell/hud.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/track.h"

// Draws the flat layer over the 3D view: hud_draw for one rider's instruments, hud_overlay for
// results, diagnostics and console lines. Both bracket their work with begin_2d and end_2d, and
// place things by ui_half_x and ui_half_y or on a text page, so loop_frame must set those sizes
// first. Positions, gates and standings are read from the race state, while the arithmetic and
// most time texts come from the pure helpers in hud.cpp. Drawing order is layering order, since
// depth testing is off. This array keeps the highest render counts seen until
// hud_render_stats_reset.
static int stat_max[6];

// Clears the current counters along with the maxima; otherwise the next overlay would put the old
// counts straight back as new maxima.
void hud_render_stats_reset(void) {
  memset(stat_max, 0, sizeof stat_max);
  scene_billboards_drawn = scene_texture_changes = 0;
  model_triangles_drawn = 0;
  shader_switches = 0;
  if (terrain) terrain->ground_polygons = terrain->decals_composed = 0;
}

// (x0, y0) is the lower left corner, but t0 belongs to the upper edge y1, so images whose first
// row is the top appear upright. Texturing is off again on return, which the needle and the map
// arrows rely on.
static void textured_quad(unsigned tex, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                          float t1) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t1);
  glVertex3f(x0, y0, -1);
  glTexCoord2f(s1, t1);
  glVertex3f(x1, y0, -1);
  glTexCoord2f(s1, t0);
  glVertex3f(x1, y1, -1);
  glTexCoord2f(s0, t0);
  glVertex3f(x0, y1, -1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// Untextured: the text drawn before leaves the font's texture on.
static void fill(float r, float g, float b, float a, float x0, float y0, float x1, float y1) {
  glDisable(GL_TEXTURE_2D);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, -1);
  glVertex3f(x1, y0, -1);
  glVertex3f(x1, y1, -1);
  glVertex3f(x0, y1, -1);
  glEnd();
}

// Must be paired with end_2d, which pops the matrix pushed here and turns depth testing back on.
// Lighting, culling and fog stay off afterwards, so later 3D drawing has to enable what it needs.
static void begin_2d(void) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void end_2d(void) {
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Text at (x, y) in view units with the given glyph height.
static void text_at(float x, float y, float scale, float r, float g, float b, float a, const char *text) {
  glPushMatrix();
  glTranslatef(x, y, -1);
  glScalef(scale, scale, 1);
  text_draw(r, g, b, a, text);
  glPopMatrix();
}

// A null bike counts as not finished, so callers can pass an empty slot. The leader comes from the
// live standings even when the results board lists the final ones.
static int is_finished(Bike *b) {
  Bike *lead = standings_count > 0 ? rider_bike[standings_live[0].slot] : nullptr;
  return b && bike_is_finished(b, final_lap, first_lap_count, normal_lap_count, lead);
}

// Returns -1 for a slot outside the standings; callers test the sign before using the row as an
// index.
static int standings_row_of(int slot) {
  for (int i = 0; i < standings_count; i++)
    if (standings_live[i].slot == slot) return i;
  return -1;
}

static void tachometer(Bike *b, float X, float Y) {
  // s is half the dial's side, so the centre sits s in from the right and bottom edges and the
  // dial fills the corner.
  float s = 0.2334025f * Y;
  float cx = X - s, cy = -Y + s;
  unsigned tach = tex_find("!@tach.png");
  if (tach) textured_quad(tach, X - 2 * s, -Y, X, -Y + 2 * s, 0, 0, 1, 1);
  glPushMatrix();
  glTranslatef(cx, cy, 0);
  glScalef(s, s, 1);
  // OpenGL turns counter-clockwise for positive angles, hence the minus sign. The triangle is
  // given in dial units, where 1 is the dial's radius, and is turned before it is scaled and
  // moved.
  glRotatef(-hud_needle_degrees(bike_engine_rpm(b)), 0, 0, 1);
  glColor4f(0.75f, 0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0.75f, -1);
  glVertex3f(-0.1f, 0.25f, -1);
  glVertex3f(0.1f, 0.25f, -1);
  glEnd();
  glPopMatrix();
  unsigned shifter = tex_find("!@shifter.png");
  if (shifter) {
    int col, row;
    hud_gear_cell(bike_gear_get(b), &col, &row);
    float h = s / 3.0f;
    // Each cell is a third of the atlas. Gear index 4 is column 1, row 1, so both texture
    // coordinates run from 1/3 to 2/3.
    textured_quad(shifter, cx - h, cy - h, cx + h, cy + h, col / 3.0f, row / 3.0f, (col + 1) / 3.0f,
                  (row + 1) / 3.0f);
  }
}

static int bike_tick_at(const void *ctx, int gate) { return bike_gate_tick((const Bike *)ctx, gate); }

static float lap_seconds(Bike *b, int k) { return race_lap_time(b, k); }

static void pit_board(Bike *b, int slot, float X, float Y) {
  float P = 0.6227179f * Y;
  float ox = -X, oy = -Y;
  unsigned board = tex_find("!@pitboard.png");
  // Both the quad and the part of the image it shows are 0.6875 high (0.8125 - 0.125 and 0.875 -
  // 0.1875), so the board is not stretched. Change one pair only together with the other.
  if (board) textured_quad(board, ox, oy + 0.125f * P, ox + P, oy + 0.8125f * P, 0, 0.1875f, 1, 0.875f);
  float g = 0.0703125f * P;
  float x = ox + 0.37109375f * P, y = oy + 0.6796875f * P;
  char text[160];
  text_at(x, y, g, 0, 0, 0, 1, b->plate_text);
  int row = standings_row_of(slot);
  int laps = race_laps_done(b);
  y -= 2 * g;
  if (time_trial)
    snprintf(text, sizeof text, "%d", row + 1);
  else
    snprintf(text, sizeof text, "L%d P%d", laps + 1, row + 1);
  text_at(x, y - 0.25f * g, 1.25f * g, 0, 0, 0, 1, text);
  y -= 1.25f * g;
  // With a single rider there is nobody to compare with.
  if (row >= 0 && standings_count >= 2) {
    // The leader is compared with second place, everyone else with the rider one row ahead. The
    // gap is the other's tick minus the rider's own, so a leader sees a lead such as +1.5 and a
    // chaser a deficit such as -0.8.
    int other = row == 0 ? 1 : row - 1;
    Bike *o = rider_bike[standings_live[other].slot];
    float gap = o ? hud_gap_ticks(o, bike_gates_passed(o), b, bike_gates_passed(b), bike_tick_at) / 128.0f : 0.0f;
    snprintf(text, sizeof text, "%+.1f ", gap);
    y -= g;
    text_at(x, y, g, 0, 0, 0, 1, text);
  }
  int last_ticks = 0, best_ticks = 0;
  if (time_trial) {
    last_ticks = last_lap_ticks;
    best_ticks = best_lap_ticks;
  } else {
    // Lap 1 is not shown as a last lap; the line appears once a second lap is done.
    if (laps >= 2) last_ticks = race_lap_ticks(b, laps);
    float times[64];
    // The array takes laps 1 to 63 with entry 0 unused, so the count is capped to stay inside it,
    // and the best lap is sought among those.
    int n = laps < 63 ? laps : 63;
    for (int i = 1; i <= n; i++) times[i] = lap_seconds(b, i);
    int best = hud_best_lap(times, n);
    if (best) best_ticks = race_lap_ticks(b, best);
  }
  if (last_ticks > 0) {
    char t[32];
    hud_time_tenths(t, sizeof t, last_ticks);
    snprintf(text, sizeof text, "Last - %s ", t);
    y -= g;
    text_at(x - 2 * g, y, g, 0, 0, 0, 1, text);
  }
  if (best_ticks > 0) {
    char t[32];
    hud_time_tenths(t, sizeof t, best_ticks);
    snprintf(text, sizeof text, "Best - %s", t);
    y -= g;
    text_at(x - 2 * g, y, g, 0, 0, 0, 1, text);
  }
}

static void lapping_strip(Bike *b, int slot, float X, float Y) {
  int row = standings_row_of(slot);
  int c = normal_lap_count, e = bike_gates_passed(b);
  // Nobody can lap the leader or a rider outside the standings, and the test needs a positive lap
  // length and a first lap already completed.
  if (standings_count < 2 || row <= 0 || e < first_lap_count || c <= 0) return;
  char text[1024];
  int n = 0;
  text[0] = 0;
  int own_last = bike_gate_tick(b, e - 1);
  // Just the rows ahead are tried, as a rider about to lap this one must have passed more gates.
  for (int i = 0; i < row; i++) {
    Bike *o = rider_bike[standings_live[i].slot];
    if (!o) continue;
    int d = bike_gates_passed(o);
    float sec;
    if (!hud_lapping(c, d, e, own_last, bike_gate_tick(o, d - 1), bike_tick_at, b, &sec)) continue;
    int w = snprintf(text + n, sizeof text - n, " %.5s (%.1f) ", o->plate_text, sec);
    // snprintf returns the length the entry would have needed, so this check stops before n could
    // pass the end of the buffer and make the remaining size negative.
    if (w < 0 || n + w >= (int)sizeof text) break;
    n += w;
  }
  if (!n) return;
  float h = Y / 15;
  fill(0, 0.5f, 1, 0.5f, -X, -Y, X, -Y + h);
  float g = h * 0.8f;
  // text_width measures in glyph heights, so it is scaled by g before half of it is used to centre
  // the line.
  float wdt = text_width(text) * g;
  text_at(-wdt / 2, -Y + h * 0.1f, g, 1, 1, 1, 1, text);
}

void hud_arc(float from, float to, float inner, float outer, const float ci[4], const float co[4]) {
  // About 31 segments per half turn: a quarter turn gives 15 + 2 = 17 pairs. The added 2 also
  // guarantees two pairs for an empty arc, so the division by pairs - 1 below is defined.
  int pairs = (int)floorf(fabsf(to - from) * 31.0f / 3.14159265f) + 2;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i < pairs; i++) {
    float a = from + (to - from) * i / (pairs - 1);
    float sx = sinf(a), sy = cosf(a);  // clockwise from straight up
    glColor4fv(ci);
    glVertex3f(sx * inner, sy * inner, -1);
    glColor4fv(co);
    glVertex3f(sx * outer, sy * outer, -1);
  }
  glEnd();
}

void hud_lean_indicator(Bike *b) {
  if (!terrain) return;
  const dReal *p = dBodyGetPosition(bike_frame_body(b));
  const dReal *R = dBodyGetRotation(bike_frame_body(b));
  float n[3];
  terrain_normal_at(terrain, (float)p[0], (float)p[2], n);
  // Multiplying by the rotation's columns brings the ground normal from world axes into the bike's
  // own. ODE stores rows of four, which is why the indices step by 4. The angle of that normal
  // from the bike's up axis is the lean relative to the ground, not to the horizon.
  float nx = (float)(R[0] * n[0] + R[4] * n[1] + R[8] * n[2]);
  float ny = (float)(R[1] * n[0] + R[5] * n[1] + R[9] * n[2]);
  float a = atan2f(nx, ny);
  float Y = ui_half_y * 0.93361f;
  int red = fabsf(a) > 3.14159265f / 5;
  // The ring fades from clear at its inner edge to a quarter opaque at its outer edge, and turns
  // from black to red beyond pi/5, which is 36 degrees.
  const float ci[4] = {red ? 1.0f : 0.0f, 0, 0, 0}, co[4] = {red ? 1.0f : 0.0f, 0, 0, 0.25f};
  glPushMatrix();
  glScalef(Y, Y, 1);
  const float pi = 3.14159265f;
  // The arc starts at the horizontal and is as long as the lean. A lean of 30 degrees fills -90 to
  // -60 on the left; -30 fills 60 to 90 on the right.
  if (a >= 0)
    hud_arc(a - pi / 2, -pi / 2, 0.5f, 1, ci, co);
  else
    hud_arc(pi / 2, a + pi / 2, 0.5f, 1, ci, co);
  glPopMatrix();
}

static void map_square(float cx, float cy, float h, float r, float g, float b) {
  fill(r, g, b, 1, cx - h, cy - h, cx + h, cy + h);
}

static void track_map(Bike *watched, float X, float Y) {
  // The world size is a divisor below, so a terrain without one gets no map.
  if (!map_texture || !terrain || terrain->world_size <= 0) return;
  float M = 0.466805f * Y;
  float x0 = X - M, y1 = Y;
  textured_quad(map_texture, x0, Y - M, X, Y, 0, 0, 1, 1);
  float k = 1.0f / terrain->world_size;
  // World x runs right and world z runs down from the top edge, so a bike at half the world size
  // on both axes lands in the middle of the map.
  auto to_map = [&](const dReal *p, float *mx, float *my) {
    *mx = x0 + (float)p[0] * k * M;
    *my = y1 - (float)p[2] * k * M;
  };
  // The black squares are drawn for all bikes first, at twice the size of the coloured ones, so
  // that no rider's border covers another rider's colour.
  for (int s = 0; s < RIDER_SLOTS; s++) {
    if (!rider_bike[s]) continue;
    float mx, my;
    to_map(dBodyGetPosition(bike_frame_body(rider_bike[s])), &mx, &my);
    map_square(mx, my, M / 64, 0, 0, 0);
  }
  // Runs from last to first so that the leader's green square ends up on top when riders bunch
  // together.
  for (int i = standings_count - 1; i >= 0; i--) {
    Bike *o = rider_bike[standings_live[i].slot];
    if (!o) continue;
    float mx, my;
    to_map(dBodyGetPosition(bike_frame_body(o)), &mx, &my);
    if (is_finished(o))
      map_square(mx, my, M / 128, 0.25f, 0.25f, 0.25f);
    else if (i == 0)
      map_square(mx, my, M / 128, 0, 1, 0);
    else
      map_square(mx, my, M / 128, 1, 1, 1);
  }
  if (!watched) return;
  float mx, my;
  to_map(dBodyGetPosition(bike_frame_body(watched)), &mx, &my);
  const dReal *R = dBodyGetRotation(bike_frame_body(watched));
  // Forward is the frame's -z axis, projected on the ground; map y runs against world z.
  float fx = (float)-R[2], fz = (float)-R[10];
  float len = sqrtf(fx * fx + fz * fz);
  // A bike standing on end has no direction on the ground; the arrow then points along -z, up the
  // map, instead of dividing by nearly zero.
  if (len < 1e-6f) {
    fx = 0;
    fz = -1;
  } else {
    fx /= len;
    fz /= len;
  }
  float ax = fx, ay = -fz;   // ahead on the map
  float sx = -ay, sy = ax;   // to the side
  // Lengths are fractions of the map's side: the tip lies ahead of the bike, the other two corners
  // behind it and to each side.
  auto tri = [&](float ahead, float side, float behind, float r) {
    glColor4f(r, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex3f(mx + M * ahead * ax, my + M * ahead * ay, -1);
    glVertex3f(mx + M * (-behind * ax + side * sx), my + M * (-behind * ay + side * sy), -1);
    glVertex3f(mx + M * (-behind * ax - side * sx), my + M * (-behind * ay - side * sy), -1);
    glEnd();
  };
  // The two black triangles are larger than the two red ones and drawn before them, which leaves a
  // black outline around the arrow.
  tri(0.03515625f, 0.03515625f, 0.03515625f, 0);
  tri(0.03515625f, 0.0234375f, 0.05859375f, 0);
  tri(0.0234375f, 0.0234375f, 0.0234375f, 1);
  tri(0.0234375f, 0.01171875f, 0.046875f, 1);
}

static void start_title(void) {
  float t = race_tick / 128.0f;
  if (t >= 3) return;
  float a = hud_title_alpha(t);
  float g = 0.1f * ui_half_y;
  char text[340];
  // Both indices are checked against their tables before the event's name is read. Outside a
  // series the title is the track name with the race length beneath.
  if (series_running >= 0 && series_running < series_count && series_running_event >= 0 &&
      series_running_event < series_table[series_running].event_count) {
    const char *name = series_table[series_running].events[series_running_event].name;
    snprintf(text, sizeof text, "%s", name ? name : "");
  } else {
    char len[64];
    hud_race_length_text(len, sizeof len, race_length_ticks, race_laps);
    snprintf(text, sizeof text, "%s\n%s", track_long_name, len);
  }
  glPushMatrix();
  glTranslatef(0, 0, -1);
  glScalef(g, g, 1);
  text_draw_centered(1, 1, 1, a, -10, 10, text);
  glPopMatrix();
}

void hud_draw(int slot) {
  // The helpers below use the bike without testing it, so this is where an empty slot or a missing
  // GL context has to be turned away.
  if (!wexo_gl_ready() || slot < 0 || slot >= RIDER_SLOTS || !rider_bike[slot]) return;
  Bike *b = rider_bike[slot];
  float X = ui_half_x, Y = ui_half_y;
  begin_2d();
  tachometer(b, X, Y);
  pit_board(b, slot, X, Y);
  lapping_strip(b, slot, X, Y);
  if (cfg_lean_indicator.current == 1) hud_lean_indicator(b);
  track_map(b, X, Y);
  start_title();
  end_2d();
}

// ---- overlay ----

static void right_text(float x, float r, float g, float b, float a, const char *text) {
  glPushMatrix();
  glTranslatef(x - text_width(text), 0, 0);
  text_draw(r, g, b, a, text);
  glPopMatrix();
}

// The results board; returns 1 when it was drawn.
static int results_board(int slot) {
  // Final standings can hold penalised ticks that differ from the bikes' own gate ticks; the
  // penalty list below is built from that difference.
  const StandingEntry *rows = results_final ? standings_final : standings_live;
  if (standings_count <= 0 || !rider_bike[rows[0].slot]) return 0;
  Bike *first = rider_bike[rows[0].slot];
  if (!is_finished(first)) return 0;
  int shown = 0;
  // Counted beforehand because the background is drawn before the rows. With 3 finishers the box
  // reaches down to -5 and the last row ends at -4.5.
  for (int i = 0; i < standings_count; i++)
    if (is_finished(rider_bike[rows[i].slot])) shown++;
  char text[200];
  glPushMatrix();
  ui_fill_rect(0, 0, 0, 0.25f, 0, -(float)(shown + 2), 17, 1);
  text_draw_centered(1, 1, 1, 1, 0, 17, results_final ? "Final Results" : "Unofficial Results");
  glTranslatef(0, -1, 0);
  glPushMatrix();
  glScalef(0.5f, 0.5f, 1);
  // Half-size units: each head spans its column, whose right edge the rows align to.
  text_draw_centered(1, 1, 1, 1, 0, 4, "No.");
  text_draw_centered(1, 1, 1, 1, 4, 8.5f, "Lap");
  text_draw_centered(1, 1, 1, 1, 8.5f, 19, "Gap");
  text_draw_centered(1, 1, 1, 1, 19, 29, "Best Time");
  text_draw_centered(1, 1, 1, 1, 29, 34, "BLap");
  glPopMatrix();
  glTranslatef(0, -0.5f, 0);
  int drawn = 0;
  for (int i = 0; i < standings_count; i++) {
    Bike *o = rider_bike[rows[i].slot];
    if (!is_finished(o)) continue;
    glTranslatef(0, -1, 0);
    // Striping follows the rows drawn, not the standings index, so riders still racing leave
    // neither a gap nor two equal stripes in a row.
    if (drawn % 2 == 1) ui_fill_rect(1, 1, 1, 0.25f, 0, 0, 17, 1);
    drawn++;
    float c = rows[i].slot == slot ? 1.0f : 0.75f;
    snprintf(text, sizeof text, "%3s", o->plate_text);
    right_text(2, c, c, c, 1, text);
    snprintf(text, sizeof text, "L%d", race_laps_for_gates(rows[i].gates));
    right_text(4.25f, c, c, c, 1, text);
    Bike *prev = i > 0 ? rider_bike[rows[i - 1].slot] : nullptr;
    float gap = prev ? hud_gap_ticks(o, bike_gates_passed(o), prev, bike_gates_passed(prev), bike_tick_at) / 128.0f
                     : 0.0f;
    snprintf(text, sizeof text, "%7.3f", gap);
    right_text(9, c, c, c, 1, text);
    int best = race_laps_done(o) >= 2 ? race_best_lap(o) : 0;  // lap 1 is never the best
    hud_time_millis(text, sizeof text, race_lap_ticks(o, best));
    right_text(14.5f, c, c, c, 1, text);
    snprintf(text, sizeof text, "(%d)", best);
    right_text(17, c, c, c, 1, text);
  }
  if (results_final) {
    glTranslatef(0, -1, 0);
    char t[40];
    hud_time_millis(t, sizeof t, rows[0].tick - gate_drop_tick);
    snprintf(text, sizeof text, "Total Race Time: %s", t);
    text_draw(0.75f, 0.75f, 0.75f, 1, text);
    glScalef(0.5f, 0.5f, 1);
    glTranslatef(0, -1, 0);
    for (int i = 0; i < standings_count; i++) {
      Bike *o = rider_bike[rows[i].slot];
      if (!o) continue;
      int g = bike_gates_passed(o);
      int real = g > 0 ? bike_gate_tick(o, g - 1) : -1;
      // A tick equal to the rider's own last gate means no penalty. A row 256 ticks later than
      // that gate reads as 2.00 seconds.
      if (real < 0 || real >= rows[i].tick) continue;
      int n = snprintf(text, sizeof text, "%3s penalized ", o->plate_text);
      // Compares the laps ridden with the laps the standings credit, so laps taken away by the
      // penalty are named too.
      int lost = race_laps_done(o) - race_laps_for_gates(rows[i].gates);
      if (lost > 0) n += snprintf(text + n, sizeof text - n, "%d %s ", lost, lost == 1 ? "lap" : "laps");
      snprintf(text + n, sizeof text - n, "%.2f seconds for cutting track", (rows[i].tick - real) / 128.0f);
      glTranslatef(0, -1, 0);
      text_draw(1, 0, 0, 1, text);
    }
  }
  glPopMatrix();
  return 1;
}

// Leaves the matrix one line lower, so successive calls stack downwards and lines that are
// switched off take no space.
static void overlay_line(const char *text) {
  text_draw(1, 1, 1, 1, text);
  glTranslatef(0, -1, 0);
}

void hud_overlay(int slot) {
  if (!wexo_gl_ready()) return;
  begin_2d();
  ui_text_page_begin(50);
  // The board is 17 units wide; the remaining lines move to its right instead of being drawn over
  // it.
  if (results_board(slot)) glTranslatef(17.5f, 0, 0);
  char text[160];
  if (cfg_draw_fps) {
    // Nothing to divide by before the first frame advance.
    int fps = frame_advance_max > 0 ? (int)(1.0 / frame_advance_max) : 0;
    snprintf(text, sizeof text, "FPS - %d", fps);
    overlay_line(text);
  }
  // Restarted on each overlay, shown or not, so the figure reflects the longest advance since the
  // last overlay: 0.03125 s reads as 32. The minimum starts at 1 so that pacing_advance can lower
  // it.
  frame_advance_max = 0;
  frame_advance_min = 1;
  if (cfg_draw_time) {
    char t[32];
    hud_time_tenths(t, sizeof t, race_tick - gate_drop_tick);
    snprintf(text, sizeof text, "Time - %s ", t);
    overlay_line(text);
  }
  int own = net_local_slot();
  if (cfg_draw_ping && net_online() && own >= 0 && own < RIDER_SLOTS) {
    hud_ping_text(text, sizeof text, net_slot_ping(own), net_server_tick_estimate() - race_tick);
    overlay_line(text);
  }
  if (shell_opts.draw_render_stats) {
    static const char *const names[6] = {"Ground polygons", "Model polygons", "Billboards",
                                         "Decals",          "Texture Changes", "Shader Changes"};
    // The order must match the names above and the maxima, since one index serves all three.
    // Maxima are updated here, so they do not grow while the statistics are hidden.
    int v[6] = {terrain ? terrain->ground_polygons : 0, model_triangles_drawn, scene_billboards_drawn,
                terrain ? terrain->decals_composed : 0, scene_texture_changes, shader_switches};
    for (int i = 0; i < 6; i++) {
      if (v[i] > stat_max[i]) stat_max[i] = v[i];
      snprintf(text, sizeof text, "%s - %d max=%d", names[i], v[i], stat_max[i]);
      overlay_line(text);
    }
  }
  // Counts back from the oldest line shown to the newest, which puts the newest at the bottom.
  for (int k = con_shown; k >= 1; k--) overlay_line(con_line_back(k));
  ui_page_end();
  end_2d();
}
