// The riding-line database of the loaded track: per section of the race gate
// sequence up to 45 recorded lines with their times and robot results, the
// "ct03" files that keep them between runs, pruning, the choice of a line to
// replace and the chain search behind the robots' pick tables.
//
// Storage row r is section r of the first lap for r < first-lap sections, then
// the normal-lap sections. The rows live from lines_create to lines_free (the
// track loader calls both); every pointer into them becomes invalid then.
#ifndef RACE_ROBOT_LINES_H
#define RACE_ROBOT_LINES_H

#include <stdint.h>

struct Stream;

enum {
  LINE_SLOTS = 45,
  LINE_NO_TIME = 1000000,        // recorded and best times of an empty slot
  LINE_NEVER_PICKED = -1000000,  // last-picked tick after a race set-up
  LINE_SUM_CAP = 100000000,      // sums of times are kept at or below this
  LINE_COUNT_CAP = 65535,        // tests and failures
  LINE_MAX_POINTS = 100000,      // a longer line in a file is damage
  LINE_CHAIN_NONE = 100000000    // chain cost of "no chain"
};

// One point every 32 ticks: frame position (ft), speed (ft/s, negative when
// airborne), roll of the frame (radians).
struct LinePoint {
  float x, y, z, speed, roll;
};

struct LineSlot {
  LinePoint *points;      // owned (xmalloc), null when empty
  int32_t count;          // 0 = empty slot
  int32_t section_time;   // recorded, ticks
  int32_t two_section_time;
  int32_t tests;          // robot runs completed on course
  int32_t best_section_time, best_two_section_time;
  int32_t sum_section_time, sum_two_section_time;
  int32_t failures;
  int32_t last_picked_tick;
  int32_t id;             // unique within the loaded track, 0 when empty
};

// Rows of LINE_SLOTS slots; null when no track (or a track without gates) is loaded.
extern LineSlot (*line_slots)[LINE_SLOTS];
// Pick tables of skill types 0, 1, 2, one behind the other (rows ints each); 0 = no pick.
extern int32_t *line_picks;
// Line id counter: 0 at lines_create, raised for every line loaded or stored.
extern int32_t line_serial;

// Creates empty rows for a track folder ("rabbithill", no "@") with the given
// section counts (negative counts are taken as 0); frees any previous rows.
// Without sections no storage is made.
void lines_create(const char *track_folder, int first_lap_sections, int normal_lap_sections);
// Frees rows, points and pick tables (nothing when none).
void lines_free(void);
// Empties every slot (rows stay).
void lines_clear(void);
// Rows (first-lap + normal-lap sections), and the two counts.
int lines_rows(void);
int lines_first_lap_sections(void);
int lines_normal_lap_sections(void);
// Storage row of race section s (s >= 0), or -1 when there are no rows.
int line_row_of_section(int s);

// Resets a slot to the empty slot, freeing its points.
void line_slot_empty(LineSlot *slot);

// "lines_novice", "lines_amateur", "lines_expert" for skill 0..2, else null.
const char *lines_file_name(int skill);
// Race set-up: remembers the skill (lines_skill), resets every slot, reads the
// skill's file from the track folder, prunes and computes the pick tables; every
// last-picked tick becomes LINE_NEVER_PICKED. 1 when a matching file was read.
int lines_load(int skill);
// Reads a whole "ct03" text into the (reset) rows; 1 when its row count matched.
// Damage ends the reading and keeps the lines read so far.
int lines_read_stream(Stream *s);
// One line: nine numbers and the points, into slot (null: read and dropped).
// 1 when the line was read whole, 0 when it was damaged (nothing more should be read).
int lines_read_one(Stream *s, LineSlot *slot);
// Writes the rows as "ct03" text; 1 when every write succeeded.
int lines_write_stream(Stream *s);
// With "--learn" writes the rows to that file of the track folder in the home
// folder (through a temporary file renamed over the old one); 1 when written.
int lines_save(const char *file);
// The same without the "--learn" test, to a real path (tests, the pack builder).
int lines_save_path(const char *path);

// Pruning of crowded first-lap rows at race set-up.
void lines_prune(void);
// Slot of a row to replace, or -1.
int line_slot_pick_evict(int row);
// Expected time of a slot in ticks (no start weighting).
int line_slot_expected_time(const LineSlot *slot);
// 1 when R and S lie on different sides of the line through P and Q (x/z plane).
int line_seg_straddles(const LinePoint *P, const LinePoint *Q, const LinePoint *R, const LinePoint *S);
// Centre of the circle through A, B, D in the x/z plane (y of A); far along the
// bisector of AB when the three are nearly on one line. Always finite for finite input.
LinePoint line_circle_extrapolate(const LinePoint *A, const LinePoint *B, const LinePoint *D);
// 1 when slot i of one row joins slot j of the next (j starts on the circle i ends on).
int line_slots_join(const LineSlot *i, const LineSlot *j);
// Chain cost of one slot for a skill type (0..2 the skills, others the tester).
int line_slot_cost(const LineSlot *slot, int type);
// Chain search over sections a .. a+b-1: T[j][n] = cost of the best chain that
// starts with slot j of section a and leads into slot n of section a+b; work holds
// (b-1)*45*45 back-pointer bytes (45 = none).
void line_chain_dp(uint8_t *work, int32_t T[LINE_SLOTS][LINE_SLOTS], int a, int b, int type);
// Fills pick table `table` (rows ints) for a skill type.
void line_chain_pick(int32_t *table, int type);
// All three pick tables.
void line_picks_compute(void);

#endif
