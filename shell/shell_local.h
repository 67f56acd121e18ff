// State shared by the shell's start-up, command line and main loop.
#ifndef SHELL_LOCAL_H
#define SHELL_LOCAL_H

// Command-line values that land in settings records once those are set up.
struct ShellPending {
  int width, width_given;
  int height, height_given;
  int draw_fps, draw_fps_given;
  int draw_time, draw_time_given;
  int draw_ping, draw_ping_given;
  int texture_detail_given, ground_detail_given, roost_given, detail_given;
  int lod_scale_given, lod_bias_given;
};
extern ShellPending shell_pending;

int shell_parse_double(const char *text, double *out);
int shell_parse_int(const char *text, int *out);

struct DisplayMode;
// Fills the "Video Mode" options from a mode list (first entry the desktop mode,
// ended by an all-zero entry): "Default Fullscreen", "Windowed", then "%dx%d" for the
// modes at the first mode's colour depth.
void video_modes_fill(const DisplayMode *modes);

#endif
