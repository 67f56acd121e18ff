// In-race HUD and overlay.
#ifndef SHELL_HUD_H
#define SHELL_HUD_H

struct Bike;

void hud_draw(int slot);
void hud_overlay(int slot);
// Zeroes the render-statistics maxima ("renderstats").
void hud_render_stats_reset(void);

// ---- pure pieces of the HUD (no GL) ----
// Clockwise needle rotation in degrees: 0 rpm at -135, 8000 straight up, 16000 at +135.
float hud_needle_degrees(float rpm);
// Gear-digit atlas cell (3 x 3) of a gear index (0 = first gear).
void hud_gear_cell(int gear, int *column, int *row);
// Best lap of lap times t[1..laps_done] (t[0] unused): 2.. laps done, lap 1 never; 0
// with fewer than two laps done.
int hud_best_lap(const float *lap_time, int laps_done);
// Title alpha at t seconds after race set-up: 1 until 2 s, 0 from 3 s.
float hud_title_alpha(float t);
// "%d laps", "%d minutes" or "%d minutes + %d laps".
void hud_race_length_text(char *buffer, int size, int race_ticks, int laps);
// "%d:%02d.%d" of ticks (tenths) or "%d:%02d.%03d" (milliseconds).
void hud_time_tenths(char *buffer, int size, int ticks);
void hud_time_millis(char *buffer, int size, int ticks);
// Ticks of 1/128 s as milliseconds, rounded to nearest.
int hud_ticks_ms(int ticks);
// The overlay's ping line: "Ping - %dms (%dms offset)" of a ping and the server's lead
// over the local clock, both in ticks.
void hud_ping_text(char *buffer, int size, int ping_ticks, int offset_ticks);
// The lapping test for a rider ahead: c gates per lap, d the other's gates, e the watched
// rider's; tick_at(e_gate) reads the watched rider's tick at a gate. Returns 1 and the
// seconds T1 - T0 when the other rider is about to lap the watched one.
int hud_lapping(int c, int d, int e, int watched_last_tick, int other_last_tick,
                int (*watched_tick_at)(const void *ctx, int gate), const void *ctx, float *seconds);
// Gap in ticks from rider b to rider a (a's tick minus b's) at the last gate both have
// passed: their last gates when they have passed as many, else gate min(gates) - 1; 0
// when either has no tick there. tick_at reads a rider's tick at a gate.
int hud_gap_ticks(const void *a, int a_gates, const void *b, int b_gates,
                  int (*tick_at)(const void *rider, int gate));

#endif
