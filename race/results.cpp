// "results.txt": the final order of a finished race with total and best lap times and
// every rider's gate times; and the write-then-rename rule for the race's own files.
#include "race/results.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "core/files/files.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/standings.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"
#include "world/track/track.h"

// Builds the results text in one string and writes it to the home folder. results_text walks the
// rows twice, first for the table and then for one block of gate times per rider, with the same
// finished test so both list the same riders in the same order. race_home_file_write fills a
// temporary file and renames it over the old one, so a failed write leaves the previous results in
// place.
static void append(std::string *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void append(std::string *out, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // vsnprintf returns the full length even when it cut the text, so at most the 511 characters
  // that are in buf are added.
  if (n > 0) out->append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
}

// Minutes, seconds and milliseconds of a time in milliseconds.
static void append_time(std::string *out, int ms) {
  // 83456 ms prints as "  1:23.456".
  append(out, "%3d:%02d.%03d", ms / 60000, (ms / 1000) % 60, ms % 1000);
}

static int is_finished(Bike *b) {
  // The leader comes from the live standings, even when the rows passed in are the final ones.
  Bike *lead = standings_count > 0 ? rider_bike[standings_live[0].slot] : nullptr;
  return bike_is_finished(b, final_lap, first_lap_count, normal_lap_count, lead);
}

char *results_text(const StandingEntry *rows, int count, long date) {
  std::string out;
  append(&out, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", race_length_ticks * (1.0 / 128.0), race_laps,
         track_folder, date);
  append(&out, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap", "Best Time");
  for (int r = 0; r < count; r++) {
    Bike *b = rider_bike[rows[r].slot];
    if (!b || !is_finished(b)) continue;
    // Times count from the gate drop: tick 9088 with a drop at 1792 is 7296 ticks, or 57 s.
    float total = (float)((rows[r].tick - gate_drop_tick) * (1.0 / 128.0));
    append(&out, "%4s | %12s | %4d | ", bike_plate_text(b), bike_model_name(b), race_laps_for_gates(rows[r].gates));
    append_time(&out, (int)(total * 1000.0f));
    // Below two laps done there is no best lap, and the row shows lap 0 with a zero time.
    int best = race_laps_done(b) >= 2 ? race_best_lap(b) : 0;
    float best_time = best ? race_lap_time(b, best) : 0.0f;
    append(&out, " | %4d | ", best);
    append_time(&out, (int)(best_time * 1000.0f));
    out += "\r\n";
  }
  for (int r = 0; r < count; r++) {
    Bike *b = rider_bike[rows[r].slot];
    if (!b || !is_finished(b)) continue;
    int gates = bike_gates_passed(b);
    append(&out, "\r\n%d\r\n", gates);
    for (int q = 0; q < gates; q++) {
      int t = bike_gate_tick(b, q);
      // A gate without a time keeps its -1 instead of being turned into seconds.
      if (t == -1) append(&out, "%8d", -1);
      else append(&out, "%8.3f", (t - gate_drop_tick) * (1.0 / 128.0));
      // One text line per lap; the last gate also ends the line when the lap is incomplete.
      out += race_position_ends_lap(q) || q == gates - 1 ? "\r\n" : " ";
    }
  }
  char *text = (char *)malloc(out.size() + 1);
  if (text) memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

int results_write(void) {
  char *text = results_text(standings_final, standings_count, (long)time(nullptr));
  if (!text) return 0;
  int ok = race_home_file_write("results.txt", text, strlen(text));
  free(text);
  return ok;
}

int race_home_file_write(const char *rel, const char *data, size_t n) {
  const char *dir = fs_data_dir(0);
  // Absolute names and ".." could leave the home folder, and fs_write takes its size as an int.
  if (!dir || !rel || !*rel || rel[0] == '/' || strstr(rel, "..") || n > 0x7fffffff) return 0;
  char *path = path_join(dir, rel);
  std::string tmp = path ? std::string(path) + ".tmp" : std::string();
  int ok = 0;
  // One stream shared by all calls, so calls must not overlap.
  static Stream out;
  if (path && fs_open_in(&out, tmp.c_str(), "wb")) {
    int written = fs_write(&out, data, (int)n);
    int flushed = fs_flush(&out);
    // The stream is closed even after a short write, and every one of the three results has to be
    // good.
    int closed = fs_close_in(&out);
    ok = written == (int)n && flushed == 0 && closed == 0;
    if (ok && rename(tmp.c_str(), path) != 0) ok = 0;
    if (!ok) unlink(tmp.c_str());
  }
  free(path);
  return ok;
}
