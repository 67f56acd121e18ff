// The game shell: start-up, command line, main loop and shut-down, and the shell
// state that the rest of the program reads directly.
#ifndef SHELL_H
#define SHELL_H

#include <stdint.h>

struct WexoWindow;

// ---- shell state (read and written across the program) ----
extern int menu_screen;        // open menu screen 0..18, -1 none
extern int menu_highlight;     // highlighted item of the open screen
extern int watched_slot;       // 0..39: the slot the camera, HUD and sound follow
extern int debug_level;        // 0, 1 "--debug", 2 "--super-debug"
extern int spy_mode;           // Previous/Next Bike may move the view while riding
extern int quit_requested;     // the loop ends at the top of its next iteration
extern double game_clock;      // seconds: the sum of all frame advances
extern int screen_changed;     // menu_screen changed during this frame's events
extern int frame_histogram[8];
extern double frame_advance_min, frame_advance_max;
extern int cursor_x, cursor_y;
extern int window_width, window_height;   // drawable size of the last frame

// Menu keys bound at start-up, in this order.
enum {
  MK_UP, MK_DOWN, MK_LEFT, MK_RIGHT, MK_ENTER, MK_KEYPAD_ENTER, MK_ESC, MK_PAUSE,
  MK_CURSOR_LEFT, MK_CURSOR_RIGHT, MK_PAGE_UP, MK_PAGE_DOWN, MK_COUNT
};
extern int menu_keys[MK_COUNT];

// ---- render values derived from the settings and the command line ----
extern float terrain_detail_tolerance;
extern int ground_texture_first_level;
extern int ground_texture_size;
extern float model_lod_scale;
extern float model_lod_bias;
extern int texture_detail_reduction;
extern int roost_frequency;
extern float roost_erode;
extern int no_vertex_arrays;

// ---- command-line switches ----
struct ShellOptions {
  int fugly, nosound, learn, nommx, practice, warp;
  double lock_fps;
  double fake_lag;            // seconds
  int fake_loss;              // percent
  const char *record_audio;   // file name or null
  int record_video;
  int rotate_lineup;
  int editor;
  int hidden_pause, hidden_hud;
  int depth;
  int draw_fps, draw_time, draw_ping, draw_render_stats;
  int accurate_skip;
  char track[256];
  char server[256];
  char password[128];
  float chase_center[3];
  int glfinish;
  int print_orientation;
  int open_home;
  const char *demo;           // the single non-option argument
  int max_detail_distance_set;
};
extern ShellOptions shell_opts;

// ---- lists built at start-up ----
struct NameList {
  char **names;               // data-relative names
  char **display;             // display names
  int count;
};
extern NameList track_list;
extern NameList demo_list;

// Argument cursor of the command line.
struct ArgCursor {
  int remaining;
  char **current;
  int options_ended;
};

// 1 when the current argument is that option (value option when value is
// non-null; the value is set to null when the option was the last argument).
int cmdline_match(ArgCursor *c, const char *option, const char **value);
// Parses the whole command line (program name skipped). Returns 0 on success,
// else writes the message to stderr and returns the exit code (1).
int cmdline_parse(int argc, char **argv);
// Resets every option to its default (before parsing).
void cmdline_defaults(void);

// Builds the track list from data file names and a reader of a folder's "desc"
// first line (null when missing). Returns 0 when there is no track.
typedef int (*DescReader)(const char *folder, char *out, int out_size);
int shell_build_track_list(NameList *list, const char *const *files, int count, DescReader read_desc);
void shell_build_demo_list(NameList *list, const char *const *files, int count);
void shell_free_list(NameList *list);

// Derived render values from the settings (start-up step 11).
void shell_derive_render_values(void);

// The whole program; returns the exit code.
int shell_main(int argc, char **argv);
// The three phases, for in-process tests: start-up returns -1 to go on, else the
// exit code; the loop runs until quit or window loss; shut-down returns the exit code.
int shell_startup(int argc, char **argv);
void main_loop(WexoWindow *w);
int shell_shutdown(void);
WexoWindow *shell_window(void);
// Moves the free camera to pos (race set-up: above the watched bike).
void shell_free_camera_place(const float pos[3]);

#endif
