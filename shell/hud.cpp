// HUD texts and the pure parts of its layout.
#include <math.h>
#include <stdio.h>

#include "shell/hud.h"

// Pure calculations behind the HUD: angles, atlas cells, alpha, texts and rider comparisons. They
// draw nothing and keep no state; the caller supplies buffers, counts and, for the comparisons, a
// callback that reads the tick of a gate. Ticks run at 128 per second, and the race-time texts
// treat negative ticks as zero.
float hud_needle_degrees(float rpm) { return (rpm * 0.000046875f - 0.375f) * 360.0f; }

void hud_gear_cell(int gear, int *column, int *row) {
  if (gear < 0) gear = 0;
  *column = gear % 3;
  *row = (gear / 3) % 3;
}

int hud_best_lap(const float *lap_time, int laps_done) {
  if (laps_done < 2) return 0;
  int best = 2;
  // A zero time counts as missing: it gives way to the next lap and does not replace a real time.
  // On a tie the earlier lap stays.
  for (int i = 3; i <= laps_done; i++)
    if (lap_time[best] == 0 || (lap_time[i] != 0 && lap_time[i] < lap_time[best])) best = i;
  return best;
}

float hud_title_alpha(float t) {
  float a = 3.0f - t;
  return a < 0 ? 0 : a > 1 ? 1 : a;
}

void hud_race_length_text(char *buffer, int size, int race_ticks, int laps) {
  int minutes = (int)lround(race_ticks / 128.0 / 60.0);
  if (race_ticks <= 0)
    snprintf(buffer, size, "%d laps", laps);
  else if (laps <= 0)
    snprintf(buffer, size, "%d minutes", minutes);
  else
    snprintf(buffer, size, "%d minutes + %d laps", minutes, laps);
}

void hud_time_tenths(char *buffer, int size, int ticks) {
  if (ticks < 0) ticks = 0;
  // The product is widened before the division so that large tick counts do not overflow. 200
  // ticks give 15 tenths, shown as 0:01.5.
  int tenths = (int)((long long)ticks * 10 / 128);
  snprintf(buffer, size, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
}

void hud_time_millis(char *buffer, int size, int ticks) {
  if (ticks < 0) ticks = 0;
  long long ms = (long long)ticks * 1000 / 128;
  snprintf(buffer, size, "%d:%02d.%03d", (int)(ms / 60000), (int)(ms / 1000 % 60), (int)(ms % 1000));
}

int hud_ticks_ms(int ticks) { return (int)lround(ticks * (1000.0 / 128.0)); }

void hud_ping_text(char *buffer, int size, int ping_ticks, int offset_ticks) {
  snprintf(buffer, size, "Ping - %dms (%dms offset)", hud_ticks_ms(ping_ticks), hud_ticks_ms(offset_ticks));
}

int hud_lapping(int c, int d, int e, int watched_last_tick, int other_last_tick,
                int (*watched_tick_at)(const void *ctx, int gate), const void *ctx, float *seconds) {
  if (c <= 0 || d <= e) return 0;
  // Most recent gate the watched rider passed at the place of the other's last gate.
  int q = d - e - 1;
  int fl = q >= 0 ? q / c : -((-q + c - 1) / c);
  // With c = 10, d = 25 and e = 12, q is 12 and fl is 1, so k = 24 - 20 = 4: the same place as
  // gate 24, and a gate the watched rider has passed.
  int k = d - 1 - c * (fl + 1);
  if (k < 0) return 0;
  int t0 = watched_tick_at(ctx, k);
  if (t0 < 0 || other_last_tick < t0) return 0;
  if (watched_last_tick - t0 > 15 * 128 || other_last_tick - t0 > 3 * 128) return 0;
  *seconds = (other_last_tick - t0) / 128.0f;
  return 1;
}

int hud_gap_ticks(const void *a, int a_gates, const void *b, int b_gates,
                  int (*tick_at)(const void *rider, int gate)) {
  int gate = (a_gates < b_gates ? a_gates : b_gates) - 1;
  if (gate < 0) return 0;
  int ta = tick_at(a, gate), tb = tick_at(b, gate);
  if (ta < 1 || tb < 1) return 0;
  return ta - tb;
}
