// Points series: championships of several events against a fixed set of robots,
// read from "*.series" files; the places of the events already run are kept in a
// "_standings" file beside each series in the home folder.
#ifndef RACE_SERIES_H
#define RACE_SERIES_H

struct Stream;

enum {
  SERIES_PLACES = 40,       // participants: robots 0 .. N-1, then the player as N
  SERIES_MAX_ROBOTS = 39,
  SERIES_MAX_EVENTS = 256,
  SERIES_MAX_POINTS = 100000,  // points of one place, either sign
  SERIES_MAX_MINUTES = 1000,
  SERIES_MAX_LAPS = 1000,
  SERIES_PAGE = 20          // entries on the first page of the menu's list
};

struct SeriesEvent {
  const char *name;               // interned
  int track;                      // index into the installed-track list
  int minutes, laps;              // timed race of minutes plus laps; laps only when minutes is 0
  int points[SERIES_PLACES];      // points by finishing place
  int leg_points[SERIES_PLACES];  // first one not 0: the event ends a leg
  int places[SERIES_PLACES];      // by participant; 0 first, N without a place
  int overall[SERIES_PLACES];     // rank in the leg that ends with this event
};

struct Series {
  const char *name;               // interned
  char *standings_file;           // "@" + the series' data name + "_standings" (owned)
  int event_count;
  SeriesEvent *events;            // owned
  int completed;                  // events with results, at most event_count
  int skill;                      // 0 Novice, 1 Amateur, 2 Expert
  int robot_count;                // N, at most 39
  int robots[SERIES_MAX_ROBOTS];  // robot numbers
};

extern Series *series_table;
extern int series_count;
// The series and event the player is running (-1 none), set by the menu.
extern int series_running, series_running_event;
// Indices of the series shown on the first page of the list, and their count.
extern int series_page[SERIES_PAGE];
extern int series_page_count;

// Reads every "*.series" file of the data folders and its standings.
void series_load_all(void);
// Records the running event's result from the standings, when it is the next event
// of its series; always clears the running series.
void series_record_result(void);
// "Reset Points": no event completed, and the standings file rewritten empty so the
// reset holds after a restart.
void series_reset_points(Series *s);

// Parses one series file (file_name is its data name, for the standings file name);
// track_index maps a folder name to the installed-track index or -1. 1 and a filled
// series (free with series_free), or 0 with nothing allocated.
int series_parse(Stream *s, const char *file_name, int (*track_index)(const char *folder), Series *out);
void series_free(Series *s);
// Reads standings lines: every complete line of N + 1 places, up to the event count;
// damage ends the reading and only the lines read whole count. Sets completed.
void series_standings_read(Series *s, Stream *in);
// The standings text (one line per completed event), as a heap string the caller frees.
char *series_standings_text(const Series *s);
// Overall places of every completed leg from the places and points.
void series_overall_compute(Series *s);
// Places participants of event k from a standings table (rows of slots in order);
// robot numbers match only robot riders, the local rider is participant N.
// race_over: the table is final; else the player counts only finished without penalty.
void series_place_event(Series *s, int k, const int *slots, int count, int race_over);

#endif
