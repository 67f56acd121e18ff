// Console commands and chat: the console screen's entry line, its history of entered
// lines and the slash commands.
#include "shell/console.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/console.h"
#include "race/demo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/results.h"
#include "shell/config.h"
#include "shell/hud.h"
#include "shell/loop_local.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/sound/engine_sound.h"
#include "world/track/gates.h"
#include "world/track/track.h"

// Turns key codes into edits of the console's entry line, walks through earlier lines, and runs
// the line on Enter. console_input is the way in: a line starting with a slash or backslash goes
// to run_command, anything else is queued as chat when online. Row 0 of the history is the
// unfinished draft and accepted lines start at row 1, so the count never drops below 1. Commands
// mostly change state owned by other modules, such as the watched bike's sound, the free camera or
// a setting.
enum { HISTORY_LINES = 100, ENTRY_MAX = 119, SCROLL_MAX = 950, NAMEDEMO_MAX = 1016 };

static char history[HISTORY_LINES][ENTRY_MAX + 1];
static int history_count = 1;
static int history_pos;
static double last_chat_time;

void console_reset(void) {
  memset(history, 0, sizeof history);
  history_count = 1;
  history_pos = 0;
  last_chat_time = 0;
}

static void copy_line(char *dst, const char *src) { snprintf(dst, ENTRY_MAX + 1, "%s", src); }

// The visible line is stored in its own row before another is loaded, so a draft survives a trip
// through the history and edits to a recalled line are kept.
static void show_history(int pos) {
  copy_line(history[history_pos], menu_console_input.text);
  history_pos = pos;
  ui_text_set(&menu_console_input, history[history_pos]);
  menu_console_input.cursor = (int)strlen(menu_console_input.text);
}

// Files the entry line as row 1 and empties the draft. Running an edited recalled line adds a new
// row and leaves the recalled one as it was.
static void history_push(void) {
  copy_line(history[0], menu_console_input.text);
  history_count = history_count + 1 > HISTORY_LINES ? HISTORY_LINES : history_count + 1;
  // Copies from the end backwards so that no row is overwritten before it has moved. Once 100 rows
  // are in use, the oldest line falls off the end.
  for (int i = history_count - 1; i >= 1; i--) memcpy(history[i], history[i - 1], sizeof history[i]);
  history[0][0] = 0;
  history_pos = 0;
  menu_console_input.text[0] = 0;
  menu_console_input.cursor = 0;
}

int trackinfo_write(void) {
  if (!track_loaded() || !track_folder[0]) return 0;
  char text[1024];
  int n = snprintf(text, sizeof text, "dir=%s\nlongname=%s\nfirstlap=%d\nnormallap=%d\nhash=", track_folder,
                   track_long_name[0] ? track_long_name : track_folder, first_lap_count, normal_lap_count);
  // 42 is 40 hash digits, a newline and an ending zero. snprintf returns the length it wanted, so
  // a cut-off text also fails here: 982 passes, 983 does not.
  if (n < 0 || n + 42 > (int)sizeof text) return 0;
  for (int i = 0; i < 20; i++) n += snprintf(text + n, sizeof text - n, "%02x", track_hash[i]);
  text[n++] = '\n';
  char rel[TRACK_NAME_MAX + 16];
  snprintf(rel, sizeof rel, "%s.trackinfo", track_folder);
  return race_home_file_write(rel, text, (size_t)n);
}

// The arguments of a prefix command: the text after the word and one separating
// character (none when the line ends with the word).
static const char *args_after(const char *rest, const char *word) {
  // "fov 90" gives "90" and a bare "fov" gives an empty string, never a pointer past the end.
  const char *p = rest + strlen(word);
  return *p ? p + 1 : p;
}

// Compares only the start of the line, so "fov90" also counts as fov, though args_after then skips
// the 9.
static int prefix(const char *rest, const char *word) { return strncmp(rest, word, strlen(word)) == 0; }

static void cmd_pipe(const char *args) {
  Bike *b = watched_slot >= 0 && watched_slot < RIDER_SLOTS ? rider_bike[watched_slot] : nullptr;
  if (!b) return;
  const char *cls = bike_model_class(b);
  int four = cls && strcmp(cls, "250f") == 0;
  float len = four ? 5.0f : 1.75f, shorten = four ? 0.918207f : 0.3f, gain = four ? -0.85f : -0.75f;
  int first = 0, last = 15;
  // Only the numbers given replace the defaults: "/pipe 4" changes the length and keeps the other
  // four.
  fs_sscanf(args, "%f %f %f %d %d", &len, &shorten, &gain, &first, &last);
  // A delay beyond the echo ring (about 423 ft) or below zero has no meaning.
  if (len < 0) len = 0;
  if (len > 423) len = 423;
  if (shorten < 0) shorten = 0;
  // Needs the final length, so it follows the length limits: length 3 with shortening 5 becomes 3
  // and 3.
  if (shorten > len) shorten = len;
  engine_sound_pipe(&engine_sound_slot(watched_slot)->desc, len, shorten, gain, first, last);
  con_print("Pipe updated");
}

static void cmd_namedemo(const char *args) {
  if (!demo_recording() || time_trial) {
    con_print("Not currently recording a demo");
    return;
  }
  while (*args && isspace((unsigned char)*args)) args++;
  size_t n = 0;
  while (args[n] && !isspace((unsigned char)args[n])) n++;
  // Checked before the copy. The buffer's 8 extra bytes hold the 7-character extension and the
  // ending zero.
  if (n > NAMEDEMO_MAX) {
    con_print("Name too long");
    return;
  }
  char name[NAMEDEMO_MAX + 8];
  memcpy(name, args, n);
  name[n] = 0;
  // The demo is moved to this name inside the demos folder: no way out of it.
  if (n == 0 || strchr(name, '/') || strchr(name, '\\') || strstr(name, "..")) {
    con_print("Bad demo name");
    return;
  }
  // The length test comes first so that a short name is not read from before its start. "race1"
  // becomes "race1.vldemo", and a name already ending that way is unchanged.
  if (n < 7 || strcmp(name + n - 7, ".vldemo") != 0) strcat(name, ".vldemo");
  demo_name_set(name);
  con_print("Demo name updated");
}

static void cmd_camangle(const char *args) {
  if (watched_slot < 0 || watched_slot >= RIDER_SLOTS || !rider_bike[watched_slot]) return;
  float yaw, pitch;
  if (fs_sscanf(args, "%f %f", &yaw, &pitch) != 2) {
    con_print("Usage: camangle <yaw> <pitch>");
    return;
  }
  // Converts degrees to radians, so 90 becomes about 1.5708.
  loop.free_cam.yaw = yaw * 0.017453292f;
  loop.free_cam.pitch = pitch * 0.017453292f;
  loop.free_cam.yaw_rate = loop.free_cam.pitch_rate = 0;
  con_print("Camera aimed");
}

static void cmd_fpshist(void) {
  char text[160];
  int n = 0;
  for (int i = 0; i < 8; i++) {
    // Labels run 128, 64, 32 down to 1. Each count is cleared once printed, so the next call shows
    // only what came after.
    n += snprintf(text + n, sizeof text - n, "%d=%d ", 128 >> i, frame_histogram[i]);
    frame_histogram[i] = 0;
  }
  con_print(text);
}

// Runs a command line (without its "/"); 0 when no command matched.
static int run_command(const char *rest) {
  char msg[160];
  if (strcmp(rest, "savetrackinfo") == 0) {
    if (track_loaded()) {
      if (trackinfo_write()) {
        snprintf(msg, sizeof msg, "Track info saved to %.100s.trackinfo", track_folder);
        con_print(msg);
      } else {
        con_print("Can't save the track info");
      }
    }
  } else if (strcmp(rest, "renderstats") == 0) {
    shell_opts.draw_render_stats = 1;
    hud_render_stats_reset();
  } else if (strcmp(rest, "togglespy") == 0) {
    spy_mode = !spy_mode;
    con_print(spy_mode ? "Spy mode ON" : "Spy mode OFF");
  } else if (prefix(rest, "bbopt")) {
    int v;
    // Without a number the setting stays as it is, and the message below then simply reports it.
    if (fs_sscanf(args_after(rest, "bbopt"), "%d", &v) == 1) cfg_billboard_optimize_lookahead = v;
    snprintf(msg, sizeof msg, "Billboard optimization window is now %d", cfg_billboard_optimize_lookahead);
    con_print(msg);
  } else if (prefix(rest, "pipe")) {
    cmd_pipe(args_after(rest, "pipe"));
  } else if (prefix(rest, "namedemo")) {
    cmd_namedemo(args_after(rest, "namedemo"));
  } else if (prefix(rest, "camangle")) {
    cmd_camangle(args_after(rest, "camangle"));
  } else if (prefix(rest, "fov")) {
    con_print(ui_slider_set(&cfg_fov, args_after(rest, "fov")) ? "fov set" : "Usage: fov <degrees>");
  } else if (prefix(rest, "fpshist")) {
    cmd_fpshist();
  } else if (strcmp(rest, "forcereload") == 0) {
    force_reload = 1;
    con_print("Track will be reloaded on next restart");
  } else {
    // Tells run_line not to file the line, so a mistyped command stays on the entry line to be
    // corrected.
    return 0;
  }
  return 1;
}

static void run_line(void) {
  const char *line = menu_console_input.text;
  if (line[0] == '/' || line[0] == '\\') {
    if (run_command(line + 1)) history_push();
    return;
  }
  // A line sent within two seconds of the last is refused but stays on the entry line. Slash
  // commands never reach this test.
  if ((float)game_clock <= (float)(last_chat_time + 2.0)) {
    con_print("No one likes a spammer");
    return;
  }
  last_chat_time = game_clock;
  if (!net_online())
    con_print("Not connected to server");
  else
    net_chat_queue(line);
  // Has to come after the line is queued, because line points into the entry buffer that this call
  // empties. Offline lines are filed too.
  history_push();
}

void console_input(int code) {
  if (code == UI_CODE_DRAG) return;
  if (code == menu_keys[MK_UP]) {
    // Stops at the oldest row: with 3 rows, Up on row 2 stays on row 2.
    show_history(history_pos + 1 > history_count - 1 ? history_count - 1 : history_pos + 1);
  } else if (code == menu_keys[MK_DOWN]) {
    show_history(history_pos > 0 ? history_pos - 1 : 0);
  } else if (code == menu_keys[MK_PAGE_UP]) {
    if (menu_console_scroll < SCROLL_MAX) menu_console_scroll++;
  } else if (code == menu_keys[MK_PAGE_DOWN]) {
    if (menu_console_scroll > 0) menu_console_scroll--;
  } else if (code == menu_keys[MK_ENTER] || code == menu_keys[MK_KEYPAD_ENTER]) {
    run_line();
  } else {
    ui_text_input(&menu_console_input, code);
  }
}
