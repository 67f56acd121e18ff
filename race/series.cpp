// Points series: the ".series" reader, the "_standings" reader and writer, event
// placing and the overall places of each leg.
#include "race/series.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/results.h"
#include "race/standings.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"

// Loads championships from their text files with the places saved so far, and turns each recorded
// race into places, leg ranks and a rewritten standings file. Loading parses a series, reads its
// standings and computes the overall ranks; recording places the participants of the next event,
// raises completed, recomputes and writes. Sums of points are never kept: they are rebuilt from
// the places, so completed and the places arrays are the state behind every rank. Places count
// from 0 in memory and from 1 in the standings file.
Series *series_table;
int series_count;
int series_running = -1, series_running_event = -1;
int series_page[SERIES_PAGE];
int series_page_count;

// The token buffers hold one more for the terminator, and the width in "%1023s" in series_parse
// must stay equal to this.
enum { TOKEN_MAX = 1023 };

// A name: text between double quotes, or else one word; at most 1023 characters.
static int read_token(Stream *s, char *out) {
  int c;
  do c = fs_getc(s);
  while (c != EOF && isspace(c));
  if (c == EOF) return 0;
  int n = 0;
  if (c == '"') {
    // Quoted text may be empty or hold spaces and line ends; the end of the file before the
    // closing quote is a failure.
    while ((c = fs_getc(s)) != '"') {
      if (c == EOF || n >= TOKEN_MAX) return 0;
      out[n++] = (char)c;
    }
  } else {
    // Here the end of the file simply ends the word. The space after the word is consumed with it.
    while (c != EOF && !isspace(c)) {
      if (n >= TOKEN_MAX) return 0;
      out[n++] = (char)c;
      c = fs_getc(s);
    }
  }
  out[n] = 0;
  return 1;
}

static int read_int(Stream *s, int *v, int lo, int hi) {
  return fs_scanf(s, "%d", v) == 1 && *v >= lo && *v <= hi;
}

// Frees what the series owns but not the struct, which may be an element of series_table. Clearing
// it means a second call frees only null pointers.
void series_free(Series *s) {
  if (!s) return;
  free(s->standings_file);
  free(s->events);
  memset(s, 0, sizeof *s);
}

// Any word but the first two, whatever its spelling or case, gives 2.
static int skill_of(const char *word) {
  if (strcmp(word, "Novice") == 0) return 0;
  if (strcmp(word, "Amateur") == 0) return 1;
  return 2;
}

// Builds the series in a local and copies it to out only at the end, so out stays zeroed on every
// failure. The static buffers are shared between calls, so track_index must not call back into
// this function.
int series_parse(Stream *s, const char *file_name, int (*track_index)(const char *folder), Series *out) {
  memset(out, 0, sizeof *out);
  if (!s || !file_name || !track_index) return 0;
  static char token[TOKEN_MAX + 1], skill[TOKEN_MAX + 1];
  Series S;
  memset(&S, 0, sizeof S);
  if (!read_token(s, token)) return 0;
  S.name = string_intern(token);
  if (fs_scanf(s, "%d %1023s", &S.robot_count, skill) != 2) return 0;
  // the player is the last participant: at most 39 robots
  if (S.robot_count < 0 || S.robot_count > SERIES_MAX_ROBOTS) return 0;
  S.skill = skill_of(skill);
  for (int r = 0; r < S.robot_count; r++)
    if (fs_scanf(s, "%d", &S.robots[r]) != 1) return 0;
  if (!read_int(s, &S.event_count, 1, SERIES_MAX_EVENTS)) return 0;
  SeriesEvent *events = (SeriesEvent *)calloc((size_t)S.event_count, sizeof(SeriesEvent));
  // Up to here a failure has nothing to free; from here on failures go through ok to the one
  // clean-up below.
  if (!events) return 0;
  int ok = 1;
  for (int e = 0; ok && e < S.event_count; e++) {
    SeriesEvent *ev = &events[e];
    ok = read_token(s, token);
    if (!ok) break;
    ev->name = string_intern(token);
    // A single event on a track that is not installed rejects the whole series.
    ok = read_token(s, token) && (ev->track = track_index(token)) >= 0;
    ok = ok && read_int(s, &ev->minutes, 0, SERIES_MAX_MINUTES) && read_int(s, &ev->laps, 0, SERIES_MAX_LAPS);
    // Both tables have SERIES_PLACES numbers in the file, however few robots the series has.
    for (int k = 0; ok && k < SERIES_PLACES; k++)
      ok = read_int(s, &ev->points[k], -SERIES_MAX_POINTS, SERIES_MAX_POINTS);
    for (int k = 0; ok && k < SERIES_PLACES; k++)
      ok = read_int(s, &ev->leg_points[k], -SERIES_MAX_POINTS, SERIES_MAX_POINTS);
    for (int k = 0; k < SERIES_PLACES; k++) ev->places[k] = ev->overall[k] = S.robot_count;
  }
  // For example, "cup.series" gives "@cup.series_standings".
  std::string standings = std::string("@") + file_name + "_standings";
  S.standings_file = ok ? strdup(standings.c_str()) : nullptr;
  if (!ok || !S.standings_file) {
    free(events);
    free(S.standings_file);
    return 0;
  }
  S.events = events;
  *out = S;
  return 1;
}

// Parses the places + 1 of one standings line into places; 1 when all N + 1 were there
// and in range.
static int parse_standings_line(const char *line, int participants, int *places) {
  const char *p = line;
  for (int k = 0; k < participants; k++) {
    char *end;
    errno = 0;
    long v = strtol(p, &end, 10);
    // The end == p test catches a short line or a word, errno a number too big for long. Repeated
    // places are accepted, because every participant without a place is written as N + 1.
    if (end == p || errno || v < 1 || v > participants) return 0;
    places[k] = (int)v - 1;
    p = end;
  }
  return 1;
}

// Without a stream the series just has no completed events. Each line is parsed into a local array
// first, so a damaged one leaves its event untouched.
void series_standings_read(Series *s, Stream *in) {
  s->completed = 0;
  if (!in) return;
  int participants = s->robot_count + 1;
  char line[1024];
  int places[SERIES_PLACES];
  while (s->completed < s->event_count && fs_gets(in, line, sizeof line)) {
    size_t len = strlen(line);
    // a line longer than any standings line is damage
    if (len == sizeof line - 1 && line[len - 1] != '\n') break;
    if (!parse_standings_line(line, participants, places)) break;
    SeriesEvent *ev = &s->events[s->completed++];
    memcpy(ev->places, places, sizeof(int) * participants);
  }
}

// With two robots and places {1, 0, 2} the line is "2 1 3 ". No completed events give an empty
// string, not null, which is how a reset empties the file.
char *series_standings_text(const Series *s) {
  std::string out;
  char num[16];
  for (int e = 0; e < s->completed; e++) {
    for (int k = 0; k <= s->robot_count; k++) {
      snprintf(num, sizeof num, "%d ", s->events[e].places[k] + 1);
      out += num;
    }
    out += "\n";
  }
  char *text = (char *)malloc(out.size() + 1);
  if (text) memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

void series_overall_compute(Series *s) {
  int participants = s->robot_count + 1;
  long long sum[SERIES_PLACES] = {0};
  // Clears all events, not just the completed ones, so ranks from before a reset do not linger.
  for (int e = 0; e < s->event_count; e++)
    for (int k = 0; k < SERIES_PLACES; k++) s->events[e].overall[k] = s->robot_count;
  for (int e = 0; e < s->completed; e++) {
    SeriesEvent *ev = &s->events[e];
    for (int k = 0; k < participants; k++) {
      int place = ev->places[k];
      if (place < 0 || place > s->robot_count) place = s->robot_count;
      sum[k] += ev->points[place];
    }
    // An event inside a leg only adds to the sums. With points 25, 22, 20 over two events, places
    // 0 and 2 make 45 and beat places 1 and 1, which make 44.
    if (ev->leg_points[0] == 0) continue;
    // highest sum first; on equal sums the better place in this event, then the lower index
    int ranked[SERIES_PLACES] = {0};
    // Each pass picks the best participant not yet ranked. There are as many passes as
    // participants, so one is left each time and best is never -1 below.
    for (int rank = 0; rank < participants; rank++) {
      int best = -1;
      for (int k = 0; k < participants; k++) {
        if (ranked[k]) continue;
        if (best < 0 || sum[k] > sum[best] || (sum[k] == sum[best] && ev->places[k] < ev->places[best])) best = k;
      }
      ranked[best] = 1;
      ev->overall[best] = rank;
    }
    // the next leg starts from an equal base
    for (int k = 0; k < participants; k++) sum[k] = 0;
  }
}

static Bike *table_leader(const int *slots, int count) { return count > 0 ? rider_bike[slots[0]] : nullptr; }

// Walks the table from the top with one counter shared by robots and player, so riders outside the
// series use up no place. With robots {7, 12} and rows 12, a stranger, the player, 7, the places
// become {2, 0, 1}.
void series_place_event(Series *s, int k, const int *slots, int count, int race_over) {
  if (!s || k < 0 || k >= s->event_count) return;
  SeriesEvent *ev = &s->events[k];
  int N = s->robot_count, counter = 0, player_placed = 0;
  int placed[SERIES_PLACES] = {0};
  for (int j = 0; j < SERIES_PLACES; j++) ev->places[j] = N;
  Bike *lead = table_leader(slots, count);
  for (int r = 0; r < count; r++) {
    int slot = slots[r];
    Bike *b = slot >= 0 && slot < RIDER_SLOTS ? rider_bike[slot] : nullptr;
    if (!b) continue;
    if (rider_driver[slot] == DRIVER_LOCAL) {
      if (player_placed) continue;
      // A player who does not count takes no number from the counter, so the robots below move up.
      int counts = race_over || (bike_is_finished(b, final_lap, first_lap_count, normal_lap_count, lead) &&
                                 race_cut_penalty(b) == 0);
      if (counts) {
        ev->places[N] = counter++;
        player_placed = 1;
      }
      continue;
    }
    // only robot riders stand for the series' robots: a player wearing a robot's
    // number must not place that robot
    if (rider_driver[slot] != DRIVER_ROBOT) continue;
    char num[16];
    for (int j = 0; j < N; j++) {
      snprintf(num, sizeof num, "%d", s->robots[j]);
      // The number is compared as text, so plate "07" does not match robot 7. The placed flag
      // keeps a robot's first row if two riders wear its number.
      if (!placed[j] && strcmp(bike_plate_text(b), num) == 0) {
        ev->places[j] = counter++;
        placed[j] = 1;
        break;
      }
    }
  }
}

static void standings_write(const Series *s) {
  char *text = series_standings_text(s);
  if (!text) return;
  // "@name": the home folder's copy of the data name
  race_home_file_write(s->standings_file + 1, text, strlen(text));
  free(text);
}

void series_record_result(void) {
  int si = series_running, k = series_running_event;
  // Cleared before the checks, so every early return clears it too and a second call records
  // nothing.
  series_running = series_running_event = -1;
  if (si < 0 || si >= series_count) return;
  Series *s = &series_table[si];
  // Only the next event in order is recorded; running an earlier one again leaves its places as
  // they were.
  if (k != s->completed || k >= s->event_count) return;
  const StandingEntry *table = results_final ? standings_final : standings_live;
  int slots[RIDER_SLOTS], count = standings_count < 0 ? 0 : (standings_count > RIDER_SLOTS ? RIDER_SLOTS : standings_count);
  for (int r = 0; r < count; r++) slots[r] = table[r].slot;
  series_place_event(s, k, slots, count, results_final);
  // Must come before the two calls below, since both the ranks and the text cover only completed
  // events.
  s->completed++;
  series_overall_compute(s);
  standings_write(s);
}

void series_reset_points(Series *s) {
  if (!s) return;
  // The old places stay in memory but are no longer read, as every reader stops at completed.
  s->completed = 0;
  series_overall_compute(s);
  standings_write(s);
}

static int installed_track(const char *folder) {
  for (int i = 0; i < track_list.count; i++)
    if (strcmp(track_list.names[i], folder) == 0) return i;
  return -1;
}

static int ends_with(const char *name, const char *tail) {
  size_t n = strlen(name), t = strlen(tail);
  // The strict comparison leaves out a file named just ".series".
  return n > t && strcmp(name + n - t, tail) == 0;
}

void series_load_all(void) {
  for (int i = 0; i < series_count; i++) series_free(&series_table[i]);
  free(series_table);
  series_table = nullptr;
  series_count = 0;
  series_page_count = 0;
  const char *const *files = fs_list_files();
  if (!files) return;
  int candidates = 0;
  // This count is an upper bound: files that fail to open or parse leave their entries unused, and
  // the table never has to grow.
  for (int i = 0; files[i]; i++) candidates += ends_with(files[i], ".series");
  if (!candidates) return;
  series_table = (Series *)xmalloc(sizeof(Series) * (size_t)candidates);
  for (int i = 0; files[i]; i++) {
    if (!ends_with(files[i], ".series")) continue;
    std::string name = std::string("@") + files[i];
    Stream *in = fs_open(name.c_str(), "rb");
    if (!in) continue;
    Series S;
    int ok = series_parse(in, files[i], installed_track, &S);
    fs_close(in);
    if (!ok) continue;
    if (debug_level) {
      wexo_log("series %s (%s)\n", files[i], S.name);
      for (int e = 0; e < S.event_count; e++)
        wexo_log("  event %s (%s)\n", track_list.names[S.events[e].track], S.events[e].name);
    }
    Stream *st = fs_open(S.standings_file, "rb");
    series_standings_read(&S, st);
    fs_close(st);
    series_overall_compute(&S);
    // The struct copy hands the strings and events over to the table, so S must not be freed here.
    series_table[series_count++] = S;
  }
  for (int i = 0; i < series_count && i < SERIES_PAGE; i++) series_page[series_page_count++] = i;
  if (!series_count) {
    free(series_table);
    series_table = nullptr;
  }
}
