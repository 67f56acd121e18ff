// The command line: the 43 options in matching order.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/shell.h"
#include "shell/shell_local.h"

// Turns the program's arguments into the shell's settings by trying each option in turn against
// the argument under a shared cursor. A match moves the cursor past what it used, so the parser's
// loop never steps over an option itself; what matches nothing is either a bad option or the one
// demo file. Value options also take the "--" marker, after which nothing matches and the
// remaining arguments count as files. Numbers go through the two parse functions, which report
// unreadable text so that the parser can stop with a message. The defaults must be set before
// parsing, because setting them clears both option structs.
int cmdline_match(ArgCursor *c, const char *option, const char **value) {
  if (c->options_ended || c->remaining <= 0) return 0;
  const char *arg = *c->current;
  if (!value) {
    // A flag must match the whole argument, so "--debug=1" is not "--debug". A "--" falls through
    // here and is left for the first value option tried.
    if (strcmp(arg, option) != 0) return 0;
    c->current++;
    c->remaining--;
    return 1;
  }
  if (strcmp(arg, "--") == 0) {
    // Reports no match although the cursor has moved, so the caller goes on with the next
    // argument, now with options closed.
    c->options_ended = 1;
    c->current++;
    c->remaining--;
    return 0;
  }
  size_t n = strlen(option);
  if (strcmp(arg, option) == 0) {
    // The next argument is taken whatever it looks like: "--width --height" makes "--height" the
    // width's value.
    if (c->remaining >= 2) {
      *value = c->current[1];
      c->current += 2;
      c->remaining -= 2;
    } else {
      // Last argument: matches, but there is no value to read.
      *value = NULL;
      c->current++;
      c->remaining--;
    }
    return 1;
  }
  // The "=" right after the name stops an option from matching a longer one that starts alike.
  // "--width=800" yields "800", and "--width=" yields an empty string, not null.
  if (strncmp(arg, option, n) == 0 && arg[n] == '=') {
    *value = arg + n + 1;
    c->current++;
    c->remaining--;
    return 1;
  }
  return 0;
}

// Numbers as the old runtime read them: a leading number, and never nan or inf.
int shell_parse_double(const char *text, double *out) {
  if (!text) return 0;
  double v = 0;
  char probe[8] = {0};
  if (sscanf(text, "%lf", &v) != 1) return 0;
  // glibc's scanf also reads "nan", "inf" and hex floats: those are not numbers here.
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  if (*p == '+' || *p == '-') p++;
  // Copies the first two characters after the sign, enough to spot a hex prefix.
  snprintf(probe, sizeof probe, "%.2s", p);
  // Hex text is accepted but counts as 0, as if reading had stopped at the "x": "0x1A" gives 0,
  // not 26.
  if (probe[0] == '0' && (probe[1] == 'x' || probe[1] == 'X')) v = 0;
  // The first character must be a digit or a point, which turns away "nan" and "inf"; the finite
  // test catches overflow such as "1e999". The output is untouched on failure.
  if (!isfinite(v) || (*p != '.' && (*p < '0' || *p > '9'))) return 0;
  *out = v;
  return 1;
}

// Reads a leading decimal number and ignores what follows, so "12abc" gives 12. Values too large
// are clamped instead of refused.
int shell_parse_int(const char *text, int *out) {
  if (!text) return 0;
  int v = 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  const char *d = p;
  if (*d == '+' || *d == '-') d++;
  // strtol returns 0 when it finds no digits, so a missing number has to be caught here to differ
  // from a real 0.
  if (*d < '0' || *d > '9') return 0;
  long l = strtol(p, NULL, 10);
  // strtol itself saturates at the limits of long, so even longer digit strings end up clamped
  // here. The range is symmetric: the lowest result is -2147483647.
  if (l > 0x7fffffffL) l = 0x7fffffffL;
  if (l < -0x7fffffffL) l = -0x7fffffffL;
  v = (int)l;
  *out = v;
  return 1;
}

// atoi-like for options whose value is never rejected; a missing value reads 0.
static int loose_int(const char *text) {
  int v = 0;
  return shell_parse_int(text, &v) ? v : 0;
}

static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Returns 1 so that the parser can report the option and give up in one statement.
static int bad_arg(const char *option) {
  fprintf(stderr, "Bad arg for %s\n", option);
  return 1;
}

// Holds values next to "given" marks, so that an explicit 0 can be told from an option that was
// absent.
ShellPending shell_pending;

// Settings kept outside the two structs, such as debug_level, are not reset here.
void cmdline_defaults(void) {
  memset(&shell_opts, 0, sizeof shell_opts);
  memset(&shell_pending, 0, sizeof shell_pending);
  shell_opts.depth = 16;
  shell_opts.chase_center[0] = 0.0f;
  shell_opts.chase_center[1] = 2.52f;
  shell_opts.chase_center[2] = 0.52f;
}

// Cuts text that does not fit, always terminates it, and stores an empty string for null.
static void copy_text(char *dst, size_t size, const char *src) {
  snprintf(dst, size, "%s", src ? src : "");
}

// Returns 0 when everything was read, 1 after printing an error, and -2 for "--open-home". Options
// read before an error stay applied.
int cmdline_parse(int argc, char **argv) {
  ArgCursor c;
  // Skips the program name, and copes with an argc of 0, where there is none to skip.
  c.remaining = argc > 0 ? argc - 1 : 0;
  c.current = argv + (argc > 0 ? 1 : 0);
  c.options_ended = 0;
  int files = 0;
  while (c.remaining > 0) {
    const char *v = NULL;
    int i = 0;
    double d = 0;
    if (cmdline_match(&c, "--fugly", NULL)) {
      shell_opts.fugly = 1;
    } else if (cmdline_match(&c, "--nosound", NULL)) {
      shell_opts.nosound = 1;
    } else if (cmdline_match(&c, "--novertexarrays", NULL)) {
      no_vertex_arrays = 1;
    } else if (cmdline_match(&c, "--learn", NULL)) {
      shell_opts.learn = 1;
    } else if (cmdline_match(&c, "--nolearn", NULL)) {
      shell_opts.learn = 0;
    } else if (cmdline_match(&c, "--nommx", NULL)) {
      shell_opts.nommx = 1;
    } else if (cmdline_match(&c, "--debug", NULL)) {
      debug_level = 1;
    } else if (cmdline_match(&c, "--super-debug", NULL)) {
      debug_level = 2;
    } else if (cmdline_match(&c, "--practice", NULL)) {
      shell_opts.practice = 1;
    } else if (cmdline_match(&c, "--warp", NULL)) {
      shell_opts.warp = 1;
    } else if (cmdline_match(&c, "--texture-detail", &v)) {
      if (!shell_parse_int(v, &i)) return bad_arg("--texture-detail");
      // Sets the ground level too, so order matters: a later "--ground-texture-detail" overrides
      // it, while an earlier one is overwritten. A value of 7 becomes 4.
      texture_detail_reduction = ground_texture_first_level = clampi(i, 0, 4);
      shell_pending.texture_detail_given = 1;
    } else if (cmdline_match(&c, "--ground-texture-detail", &v)) {
      if (!shell_parse_int(v, &i)) return bad_arg("--ground-texture-detail");
      ground_texture_first_level = clampi(i, 0, 4);
      shell_pending.ground_detail_given = 1;
    } else if (cmdline_match(&c, "--roostfrequency", &v)) {
      if (!shell_parse_int(v, &i)) return bad_arg("--roostfrequency");
      roost_frequency = clampi(i, 0, 1000);
      shell_pending.roost_given = 1;
    } else if (cmdline_match(&c, "--erode", &v)) {
      if (!shell_parse_double(v, &d)) return bad_arg("--erode");
      roost_erode = (float)(d < 0 ? 0 : d > 1 ? 1 : d);
    } else if (cmdline_match(&c, "--detail", &v)) {
      // The level-of-detail maths divides by the tolerance.
      if (!shell_parse_double(v, &d) || d <= 0) return bad_arg("--detail");
      terrain_detail_tolerance = (float)d;
      shell_pending.detail_given = 1;
    } else if (cmdline_match(&c, "--max-detail-distance", &v)) {
      if (!shell_parse_double(v, &d)) return bad_arg("--max-detail-distance");
      shell_opts.max_detail_distance_set = 1;
    } else if (cmdline_match(&c, "--lod-scale", &v)) {
      if (!shell_parse_double(v, &d)) return bad_arg("--lod-scale");
      // The lower limit keeps the scale above zero even for a negative value.
      model_lod_scale = (float)(d < 0.000001 ? 0.000001 : d > 1000000 ? 1000000 : d);
      shell_pending.lod_scale_given = 1;
    } else if (cmdline_match(&c, "--lod-bias", &v)) {
      if (!shell_parse_double(v, &d)) return bad_arg("--lod-bias");
      model_lod_bias = (float)d;
      shell_pending.lod_bias_given = 1;
    } else if (cmdline_match(&c, "--lock-fps", &v)) {
      // A rate outside this range sleeps for minutes a frame or never runs a step.
      if (!shell_parse_double(v, &d) || !(d >= 1 && d <= 1000)) return bad_arg("--lock-fps");
      shell_opts.lock_fps = d;
    } else if (cmdline_match(&c, "--fake-lag", &v)) {
      if (!shell_parse_double(v, &d)) return bad_arg("--fake-lag");
      // Scaled before the limits apply: 250 becomes 0.25, and anything above 1000 ends as 1.
      d *= 0.001;
      shell_opts.fake_lag = d < 0 ? 0 : d > 1 ? 1 : d;
    } else if (cmdline_match(&c, "--fake-loss", &v)) {
      if (!shell_parse_int(v, &i)) return bad_arg("--fake-loss");
      shell_opts.fake_loss = clampi(i, 0, 100);
    } else if (cmdline_match(&c, "--record-audio", &v)) {
      // Keeps a pointer into argv, not a copy. A missing value leaves the setting alone.
      if (v) shell_opts.record_audio = v;
    } else if (cmdline_match(&c, "--record-video", NULL)) {
      shell_opts.record_video = 1;
    } else if (cmdline_match(&c, "--rotate-lineup", &v)) {
      if (v) shell_opts.rotate_lineup = loose_int(v);
    } else if (cmdline_match(&c, "--editor", NULL)) {
      shell_opts.editor = 1;
    } else if (cmdline_match(&c, "--hidden-pause", NULL)) {
      shell_opts.hidden_pause = 1;
    } else if (cmdline_match(&c, "--hidden-hud", NULL)) {
      shell_opts.hidden_hud = 1;
    } else if (cmdline_match(&c, "--bikes", &v)) {
      fprintf(stderr, "--bikes doesn't do anything anymore\n");
    } else if (cmdline_match(&c, "--width", &v)) {
      if (v) {
        shell_pending.width = loose_int(v);
        shell_pending.width_given = 1;
      }
    } else if (cmdline_match(&c, "--height", &v)) {
      if (v) {
        shell_pending.height = loose_int(v);
        shell_pending.height_given = 1;
      }
    } else if (cmdline_match(&c, "--depth", &v)) {
      if (v) {
        // Only the low byte of the window flags holds colour bits.
        if (!shell_parse_int(v, &i) || i < 1 || i > 255) return bad_arg("--depth");
        shell_opts.depth = i;
      }
    } else if (cmdline_match(&c, "--draw-fps", &v)) {
      // The comma joins both assignments under the one condition, so the mark is set only along
      // with a value.
      if (v) shell_pending.draw_fps = loose_int(v), shell_pending.draw_fps_given = 1;
    } else if (cmdline_match(&c, "--draw-time", &v)) {
      if (v) shell_pending.draw_time = loose_int(v), shell_pending.draw_time_given = 1;
    } else if (cmdline_match(&c, "--draw-ping", &v)) {
      if (v) shell_pending.draw_ping = loose_int(v), shell_pending.draw_ping_given = 1;
    } else if (cmdline_match(&c, "--draw-render-stats", &v)) {
      if (v) shell_opts.draw_render_stats = loose_int(v);
    } else if (cmdline_match(&c, "--accurate-skip", NULL)) {
      shell_opts.accurate_skip = 1;
    } else if (cmdline_match(&c, "--track", &v)) {
      if (v) copy_text(shell_opts.track, sizeof shell_opts.track, v);
    } else if (cmdline_match(&c, "--connect", &v)) {
      if (v) {
        // Drops an optional "vorlane:" in front of the server, 8 characters long.
        if (strncmp(v, "vorlane:", 8) == 0) v += 8;
        copy_text(shell_opts.server, sizeof shell_opts.server, v);
      }
    } else if (cmdline_match(&c, "--password", &v)) {
      if (v) {
        // The copy has to come first, since v points at the very argument that is overwritten
        // next.
        copy_text(shell_opts.password, sizeof shell_opts.password, v);
        // Other users can read a process's arguments: blank the copy in argv.
        memset((char *)v, '*', strlen(v));
      }
    } else if (cmdline_match(&c, "--chase-center", &v)) {
      float x, y, z;
      char tail;
      // All three numbers must read: "1,2" gives 2 and is refused, as are infinite or nan
      // coordinates.
      if (!v || sscanf(v, "%f,%f,%f%c", &x, &y, &z, &tail) < 3 || !isfinite(x) || !isfinite(y) ||
          !isfinite(z))
        return bad_arg("--chase-center");
      shell_opts.chase_center[0] = x;
      shell_opts.chase_center[1] = y;
      shell_opts.chase_center[2] = z;
    } else if (cmdline_match(&c, "--open-home", NULL)) {
      shell_opts.open_home = 1;
      // Leaves at once, so later arguments and the password from the environment are not looked
      // at.
      return -2;
    } else if (cmdline_match(&c, "--glfinish", NULL)) {
      shell_opts.glfinish = 1;
    } else if (cmdline_match(&c, "--print-orientation", NULL)) {
      shell_opts.print_orientation = 1;
    } else {
      if (c.remaining <= 0) break;  // a value option met "--" as the last argument
      const char *arg = *c.current;
      // After "--" a leading dash is allowed, which is how a file called "-x" can be named.
      if (arg[0] == '-' && !c.options_ended) {
        fprintf(stderr, "bad option '%s'\n", arg);
        return 1;
      }
      // Counts before storing, so a second file ends the parse and the first stays in place.
      if (++files > 1) {
        fprintf(stderr, "Too many files!\n");
        return 1;
      }
      shell_opts.demo = arg;
      c.current++;
      c.remaining--;
    }
  }
  // The environment is a fallback: a password on the command line wins, but an empty one counts as
  // not given.
  if (shell_opts.password[0] == 0) {
    const char *env = getenv("VORLANE_PASSWORD");
    if (env) copy_text(shell_opts.password, sizeof shell_opts.password, env);
  }
  return 0;
}
