// Shell state shared across the program, and the derived render values.
#include "shell/shell.h"

// Static storage zeroes every scalar and array here that has no initializer.
int menu_screen;
int menu_highlight;
int watched_slot;
int debug_level;
int spy_mode;
int quit_requested;
double game_clock;
int screen_changed;
int frame_histogram[8];
// Only the minimum is initialized; the maximum starts at 0.0, so the pair begins inverted, with
// min above max.
double frame_advance_min = 1.0, frame_advance_max;
int cursor_x, cursor_y;
int window_width, window_height;
int menu_keys[MK_COUNT];

// Float division, giving about 0.00179; integer operands would truncate to 0.
float terrain_detail_tolerance = 0.125f / 70.0f;
int ground_texture_first_level = 1;
int ground_texture_size = 64;
float model_lod_scale = 1.0f;
float model_lod_bias = 0.0f;
int texture_detail_reduction = 1;
int roost_frequency = 1000;
float roost_erode;
int no_vertex_arrays;

ShellOptions shell_opts;
NameList track_list;
NameList demo_list;
