// Start-up, the track and demo lists, and the shut-down, in their fixed order.
#include <math.h>
#include <stdarg.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GL/gl.h>
#include <ode/ode.h>

#include "core/files/files.h"
#include "core/gl/gl.h"
#include "core/texture/texture.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "core/util/udp.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/demo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race/series.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"
#include "shell/shell_local.h"
#include "sim/bike/bike.h"
#include "sim/sound/engine_sound.h"
#include "world/terrain/ground_mmx.h"
#include "world/terrain/terrain.h"
#include "world/track/track.h"

// Brings the game up, hands control to main_loop and takes everything down again. shell_startup
// loads the settings, lays the command line over them, builds the track and demo lists, then opens
// the window, audio, input bindings and ODE world, and may set up a first race. Its return code
// tells shell_main whether to leave at once, run the loop, or go straight to shell_shutdown. The
// handles below are filled during start-up, read elsewhere through the small accessors, and
// released and nulled at shut-down. Both phases log their steps through shell_trace, so moving a
// step also changes the trace text.
static WexoWindow *main_window;
static AudioDevice *main_audio;
static Stream *record_stream;
static int windowed;
static GrowVec object_lists[2];
// Non-empty means that start-up sets up a race before the loop begins; it comes from the command
// line or from the demo's header.
static char start_track[256];

WexoWindow *shell_window(void) { return main_window; }
AudioDevice *shell_audio(void) { return main_audio; }
Stream *shell_record_stream(void) { return record_stream; }
int shell_windowed(void) { return windowed; }

// ---- the start-up trace (tests compare the order) ----
static char trace_text[4096];
// Appends one line to the trace. The text never exceeds 4095 characters plus the terminator, so
// the size passed to snprintf stays at least 1 and steps that no longer fit are cut off.
void shell_trace(const char *step) {
  size_t n = strlen(trace_text);
  snprintf(trace_text + n, sizeof trace_text - n, "%s\n", step);
}
const char *shell_trace_text(void) { return trace_text; }
void shell_trace_clear(void) { trace_text[0] = 0; }

// ---- lists ----

static char *dup_text(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)xmalloc(n);
  memcpy(p, s, n);
  return p;
}

// Strict "less than" that folds only ASCII A-Z. Equal texts give 0, and a prefix sorts first
// because its zero byte is the smaller value: "Alpine" against "alps" is decided at 'i' < 'p' and
// gives 1.
static int lower_less(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb;
    if (!ca) return 0;
  }
}

static int ends_with(const char *s, const char *tail) {
  size_t n = strlen(s), m = strlen(tail);
  // The length test must come first: with a tail longer than s, n - m would wrap and point outside
  // the text.
  return n >= m && strcmp(s + n - m, tail) == 0;
}

// Also accepts a zeroed list, and leaves the list empty so that a second call does no harm.
void shell_free_list(NameList *list) {
  for (int i = 0; i < list->count; i++) {
    free(list->names[i]);
    free(list->display[i]);
  }
  free(list->names);
  free(list->display);
  list->names = list->display = NULL;
  list->count = 0;
}

// Turns each folder holding a height field into one entry and sorts by display name. The old
// contents of the list are overwritten without being freed, so a filled list has to go through
// shell_free_list first. Even when the result is 0 the two arrays are allocated and belong to the
// list.
int shell_build_track_list(NameList *list, const char *const *files, int count, DescReader read_desc) {
  // No more than count entries can be added; the extra one keeps the allocation from being zero
  // bytes when there are no files.
  list->names = (char **)xmalloc(sizeof(char *) * (size_t)(count + 1));
  list->display = (char **)xmalloc(sizeof(char *) * (size_t)(count + 1));
  list->count = 0;
  for (int i = 0; i < count; i++) {
    const char *f = files[i];
    if (!ends_with(f, "/terrain.hf") && !ends_with(f, "/terrain.hf.gz")) continue;
    // Never null, since both accepted endings contain a slash. "rabbithill/terrain.hf.gz" has its
    // last slash at index 10, which leaves the folder "rabbithill".
    const char *slash = strrchr(f, '/');
    char folder[1024];
    snprintf(folder, sizeof folder, "%.*s", (int)(slash - f), f);
    // A folder with both the plain and the compressed height field is one track.
    int dup = 0;
    for (int j = 0; j < list->count; j++)
      if (strcmp(list->names[j], folder) == 0) dup = 1;
    if (dup) continue;
    char name[1024];
    // Without a "desc" the folder name doubles as the display name.
    if (!read_desc(folder, name, sizeof name)) snprintf(name, sizeof name, "%s", folder);
    list->names[list->count] = dup_text(folder);
    list->display[list->count] = dup_text(name);
    list->count++;
  }
  for (int i = 0; i < list->count; i++)
    for (int j = i + 1; j < list->count; j++)
      if (lower_less(list->display[j], list->display[i])) {
        // Both arrays are swapped together, because one index must refer to the same track in
        // names and display.
        char *t = list->display[i];
        list->display[i] = list->display[j];
        list->display[j] = t;
        t = list->names[i];
        list->names[i] = list->names[j];
        list->names[j] = t;
      }
  if (debug_level)
    for (int i = 0; i < list->count; i++) wexo_log("%s -> %s\n", list->names[i], list->display[i]);
  return list->count > 0;
}

// Keeps the order of the file list and, like the track list, expects a list that owns nothing yet.
// "demos/club/run1.vldemo" is stored under its full path and displayed as "run1".
void shell_build_demo_list(NameList *list, const char *const *files, int count) {
  list->names = (char **)xmalloc(sizeof(char *) * (size_t)(count + 1));
  list->display = (char **)xmalloc(sizeof(char *) * (size_t)(count + 1));
  list->count = 0;
  for (int i = 0; i < count; i++) {
    const char *f = files[i];
    if (strncmp(f, "demos/", 6) != 0 || !ends_with(f, ".vldemo")) continue;
    // The "demos/" prefix guarantees a slash, so strrchr can't return null here.
    const char *base = strrchr(f, '/') + 1;
    const char *dot = strrchr(base, '.');
    char name[1024];
    snprintf(name, sizeof name, "%.*s", (int)(dot ? dot - base : (long)strlen(base)), base);
    list->names[list->count] = dup_text(f);
    list->display[list->count] = dup_text(name);
    if (debug_level) wexo_log("%s -> %s\n", f, name);
    list->count++;
  }
}

// First line of a track's "desc": up to the end, a CR, an LF or a zero byte.
static int read_desc_file(const char *folder, char *out, int size) {
  char name[1100];
  snprintf(name, sizeof name, "@%s/desc", folder);
  Stream *s = fs_open(name, "rb");
  if (!s) return 0;
  // The loop needs a result above 0, which ends it at a zero byte as well as at a negative
  // end-of-file value. It stops at size - 1 characters to leave room for the terminator, so a
  // longer line is cut.
  int n = 0, c;
  while ((c = fs_getc(s)) > 0 && c != '\r' && c != '\n' && n < size - 1) out[n++] = (char)c;
  out[n] = 0;
  fs_close(s);
  return 1;
}

// ---- derived values ----

static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
static double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
// The difference is truncated, not the setting: a setting of 9.5 levels gives level 0.
static int trunc_clamp(double v, int lo, int hi) {
  // Written as a negated comparison so that NaN also yields lo and never reaches the cast to int,
  // which would be undefined for it.
  if (!(v > lo)) return lo;
  if (v > hi) return hi;
  return (int)v;
}

// Start-up calls this before parsing the command line, so it can't overwrite a value the parser
// puts into these globals. Calling it again recomputes all of them from the settings.
void shell_derive_render_values(void) {
  terrain_detail_tolerance = (float)(0.125 / cfg_ground_detail.value);
  ground_texture_first_level = trunc_clamp(10.0 - cfg_ground_texture_detail.value, 0, 10);
  // The clamp limits the shift to 0..5, giving sizes from 32 to 1024.
  ground_texture_size = 32 << clampi(cfg_ground_texture_dim.current, 0, 5);
  // Linear up to a scale of 1, cubed above it; the two halves meet at detail 50. Detail 100 gives
  // 0, 50 gives 1, 25 gives 1.5 cubed = 3.375, and 0 gives 8.
  double s = clampd(100.0 - cfg_model_detail.value, 0, 100) * 0.02;
  if (s > 1) s = s * s * s;
  model_lod_scale = (float)s;
  // Falls from 50 to 0 as the detail setting goes from 10 to 30: 20 gives (20 - 10) * 0.05 = 0.5
  // and so a bias of 25.
  model_lod_bias = (float)(50.0 - 50.0 * clampd((cfg_model_detail.value - 10.0) * 0.05, 0, 1));
  texture_detail_reduction = trunc_clamp(10.0 - cfg_model_texture_detail.value, 0, 10);
  roost_frequency = (int)cfg_roost_density.value;
}

// ---- start-up ----

// ODE's reports go to the game log. Errors and internal errors are fatal: ODE's
// state is broken and its callers do not expect control back, so these never return.
static void ode_report(const char *kind, int num, const char *msg, va_list ap, int to_stderr) {
  // Formatted once into a buffer because a va_list can't be walked a second time for the stderr
  // copy. Longer messages are truncated.
  char text[1024];
  // the format is ODE's own, handed to its message callbacks
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vsnprintf(text, sizeof text, msg ? msg : "", ap);
#pragma GCC diagnostic pop
  wexo_log("%s %d: %s\n", kind, num, text);
  if (to_stderr) fprintf(stderr, "%s %d: %s\n", kind, num, text);
}
static void ode_error(int num, const char *msg, va_list ap) {
  ode_report("ODE Error", num, msg, ap, 1);
  // exit still flushes stdio, which matters for the fully buffered stdout; the abort in ode_debug
  // gives no such guarantee.
  exit(1);
}
static void ode_debug(int num, const char *msg, va_list ap) {
  ode_report("ODE INTERNAL ERROR", num, msg, ap, 1);
  abort();
}
static void ode_message(int num, const char *msg, va_list ap) { ode_report("ODE Message", num, msg, ap, 0); }

void shell_ode_handlers_install(void) {
  dSetErrorHandler(ode_error);
  dSetDebugHandler(ode_debug);
  dSetMessageHandler(ode_message);
}

// With a handler installed, writing to a closed pipe fails with EPIPE and the process goes on.
// Unlike SIG_IGN, a handler isn't carried through exec, so a launched program gets the default
// SIGPIPE action back.
static void on_signal_ignore(int) {}

// The configured width and height serve the windowed mode; a fullscreen choice takes its size from
// the mode list, or 0 x 0 when video_mode_size reports none. Without any choice text the window
// counts as fullscreen.
static int open_window(void) {
  // Only the low byte of the depth is kept, so a large value can't set unrelated higher flag bits.
  int flags = shell_opts.depth & 0xff;
  int w = cfg_xres, h = cfg_yres;
  const char *mode = ui_choice_text(&cfg_video_mode);
  windowed = mode && strcmp(mode, "Windowed") == 0;
  if (!windowed) {
    flags |= WEXO_FLAG_FULLSCREEN;
    if (!video_mode_size(cfg_video_mode.current, &w, &h)) w = h = 0;
  }
  shell_trace("window");
  main_window = wexo_gl_open("Vorlane", w, h, flags, 0, 16, 0, 0);
  return main_window != NULL;
}

// What the extension probe found, copied before gl_setup clears the working flags to follow the
// settings.
int shell_gl_fbo_found, shell_gl_fragment_shader_found;

// Needs a current GL context, so shell_startup calls it between beginning and ending the first
// frame.
static void gl_setup(void) {
  gl_ext_init();
  shell_gl_fbo_found = gl_has_fbo;
  shell_gl_fragment_shader_found = gl_has_fragment_shader;
  if (wexo_gl_ready()) {
    wexo_log("GL_VENDOR: %s\n", (const char *)glGetString(GL_VENDOR));
    wexo_log("GL_RENDERER: %s\n", (const char *)glGetString(GL_RENDERER));
    wexo_log("GL_VERSION: %s\n", (const char *)glGetString(GL_VERSION));
    wexo_log("GL_EXTENSIONS: %s\n", (const char *)glGetString(GL_EXTENSIONS));
  }
  if (cfg_ground_mipmaps.current == 0) gl_has_generate_mipmap = 0;
  // shaders_init runs only when shaders are both wanted and supported. If it fails, both flags are
  // cleared, just as if the setting were off.
  if (cfg_use_shader.current == 0) {
    gl_has_fragment_shader = gl_has_vertex_shader = 0;
  } else if (gl_has_fragment_shader && !shaders_init()) {
    gl_has_fragment_shader = gl_has_vertex_shader = 0;
  }
  if (wexo_gl_ready()) {
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.196f, 0.6f, 0.8f, 0.0f);
    glEnable(GL_CULL_FACE);
    // GL's default alignment of 4 expects padded rows: a 5-pixel RGB row is 15 bytes but would be
    // read as 16. With 1, rows are tightly packed in both directions.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (shell_opts.fugly) glShadeModel(GL_FLAT);
  }
  fonts_load();
  tex_find("!@tach.png");
  tex_find("!@shifter.png");
  tex_find("!@pitboard.png");
  tex_find("!@title.ppm");
}

static void bind_inputs(void) {
  loop.axis_cursor_x = wexo_axis_open(main_window, "cursor-x");
  loop.axis_cursor_y = wexo_axis_open(main_window, "cursor-y");
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++) {
    ControlSetting *s = control_settings[i];
    int code = 0;
    if (s->key_name) {
      // 0 marks a key name that couldn't be resolved. A key name takes precedence; the axis name
      // is looked at only without one.
      s->key_code = wexo_binding_code(main_window, &code, s->key_name) ? code : 0;
    } else if (s->axis_name) {
      s->axis = wexo_axis_open(main_window, s->axis_name);
    }
  }
  for (int i = 0; i < CONTROL_COUNT; i++) control_table[i].value = 0;
  // Must stay in the order of the MK_ enum, which indexes it; a new MK_ entry without a name here
  // would leave a null pointer.
  static const char *const names[MK_COUNT] = {"up", "down", "left", "right", "enter", "keypad enter", "esc",
                                              "pause", "cursor-left", "cursor-right", "page up", "page down"};
  for (int i = 0; i < MK_COUNT; i++) {
    int code = 0;
    menu_keys[i] = wexo_binding_code(main_window, &code, names[i]) ? code : 0;
  }
  // The UI copies use -1 for an unbound key, where menu_keys uses 0.
  ui_key_left = menu_keys[MK_LEFT] ? menu_keys[MK_LEFT] : -1;
  ui_key_right = menu_keys[MK_RIGHT] ? menu_keys[MK_RIGHT] : -1;
  ui_key_enter = menu_keys[MK_ENTER] ? menu_keys[MK_ENTER] : -1;
  ui_key_keypad_enter = menu_keys[MK_KEYPAD_ENTER] ? menu_keys[MK_KEYPAD_ENTER] : -1;
  ui_key_cursor = menu_keys[MK_CURSOR_LEFT] ? menu_keys[MK_CURSOR_LEFT] : -1;
}

// Runs after config_read and the parser, so an option that was given beats the stored setting and
// one that wasn't leaves it alone.
static void apply_command_line_settings(void) {
  if (shell_pending.width_given) cfg_xres = shell_pending.width;
  if (shell_pending.height_given) cfg_yres = shell_pending.height;
  if (shell_pending.draw_fps_given) cfg_draw_fps = shell_pending.draw_fps;
  if (shell_pending.draw_time_given) cfg_draw_time = shell_pending.draw_time;
  if (shell_pending.draw_ping_given) cfg_draw_ping = shell_pending.draw_ping;
}

// Results of 0 or more are exit codes, and the program then ends without shell_shutdown. -1 means
// run the loop, -3 that the window failed to deliver its first frame, and -4 that a quit request
// arrived during start-up; these three need shell_shutdown.
int shell_startup(int argc, char **argv) {
  shell_trace_clear();
  // From here on SIGINT and SIGTERM end the game through its shut-down.
  wexo_signals_install();
  signal(SIGPIPE, on_signal_ignore);  // a closed video pipe must not kill the game before its settings are saved
  // Static because stdout keeps using the buffer after this function returns. With full buffering,
  // text may appear only at a flush or at exit.
  static char stdout_buf[1 << 16];
  setvbuf(stdout, stdout_buf, _IOFBF, sizeof stdout_buf);

  shell_trace("find data");
  if (!fs_find_data()) {
    wexo_message_box("Problem starting Vorlane", "Can't find game data\n");
    return 1;
  }
  for (int i = 0; i < CFG_HISTORY; i++) cfg_server_name_hist[i][0] = 0;
  con_clear();
  video_modes_build();
  shell_trace("video modes");
  if (!ground_detect_mmx()) wexo_log("This CPU does not have MMX!\n");
  handling_from_stability((int)cfg_stability.value);
  skin_list_build("rider_body-", 0);
  skin_list_build("rider_head-", 1);
  skin_list_build(cfg_bike_prefix(cfg_bike.current), 2);
  skin_list_build("wheels-", 3);
  shell_trace("config read");
  config_read();
  // The working copy for the session; shell_shutdown copies it back before the settings are
  // written.
  spy_mode = cfg_spy;

  cmdline_defaults();
  start_track[0] = 0;
  shell_derive_render_values();
  shell_trace("command line");
  int rc = cmdline_parse(argc, argv);
  // The parser's code for opening the home folder; the program then ends successfully.
  if (rc == -2) {
    fs_open_home_folder();
    return 0;
  }
  if (rc) return rc;
  apply_command_line_settings();
  if (shell_opts.nommx && ground_mmx) {
    wexo_log("Ignoring MMX\n");
    ground_mmx = 0;
  }
  net_fake_lag = shell_opts.fake_lag;
  net_fake_loss = shell_opts.fake_loss;
  if (shell_opts.server[0]) {
    // Dropping the track leaves start_track empty, so no local race is set up unless a demo
    // supplies one.
    shell_opts.track[0] = 0;
    net_set_server(shell_opts.server, shell_opts.password);
  }

  shell_trace("track list");
  const char *const *files = fs_list_files();
  // The file list ends with a null pointer. A null list counts as empty and ends in the "No tracks
  // found" exit.
  int nfiles = 0;
  while (files && files[nfiles]) nfiles++;
  if (!shell_build_track_list(&track_list, files, nfiles, read_desc_file)) {
    fprintf(stderr, "No tracks found\n");
    return 1;
  }
  // The choice borrows the display array, so track_list must stay allocated and unsorted for as
  // long as cfg_track is in use.
  cfg_track.choices = (const char *const *)track_list.display;
  cfg_track.count = track_list.count;
  cfg_track.current = 0;
  shell_build_demo_list(&demo_list, files, nfiles);
  series_load_all();

  // The name is compared exactly with the folder names; without a match the first track in sorted
  // order stays selected. The fallback name affects only this choice, as start_track copies just
  // what the command line gave.
  const char *want = shell_opts.track[0] ? shell_opts.track : "rabbithill";
  for (int i = 0; i < track_list.count; i++)
    if (strcmp(track_list.names[i], want) == 0) cfg_track.current = i;
  snprintf(start_track, sizeof start_track, "%s", shell_opts.track);

  if (wexo_quit_requested(NULL)) return -4;  // signalled before the window: shut down
  if (!open_window()) return 1;
  // Recording takes precedence over nosound. If the file can't be opened, start-up continues with
  // the readback device and a null record_stream.
  if (shell_opts.record_audio) {
    record_stream = fs_open(shell_opts.record_audio, "wb");
    if (!record_stream) {
      fprintf(stderr, "Can't open '%s' for the audio recording\n", shell_opts.record_audio);
      wexo_log("Can't open '%s' for the audio recording\n", shell_opts.record_audio);
    }
    main_audio = wexo_audio_open_readback(main_window, 88320, 690);
  } else if (!shell_opts.nosound) {
    main_audio = wexo_audio_open(main_window);
  }
  shell_trace("audio");

  FrameInfo *fi = NULL;
  // Waits for the window with at most 162 tries, checking for a quit request before each sleep so
  // that the wait can be ended early.
  for (int i = 0; i < 162 && !(fi = wexo_gl_begin_frame(main_window)); i++) {
    if (wexo_quit_requested(main_window)) return -4;
    wexo_sleep(0, 62500);
  }
  if (!fi) return -3;  // the window never became ready: orderly shut-down
  shell_trace("first frame");
  gl_setup();
  if (!wexo_gl_end_frame(main_window)) return -3;

  bind_inputs();
  shell_trace("bindings");
  growvec_init(&object_lists[0], (int32_t)sizeof(void *));
  growvec_init(&object_lists[1], (int32_t)sizeof(void *));

  // Installed before dInitODE2 so that reports made during initialisation already reach the game's
  // handlers.
  shell_ode_handlers_install();
  dInitODE2(0);
  world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  shell_trace("physics");

  if (shell_opts.demo) {
    char track[256];
    // The demo is opened here only to learn its track and closed again at once. If that fails,
    // start_track keeps the command-line value.
    if (demo_play_open(shell_opts.demo, track, sizeof track)) {
      snprintf(start_track, sizeof start_track, "%s", track);
      demo_play_close();
    }
  }
  race_slots_reset();
  if (!shell_opts.demo) race_lineup[0] = 2;
  if (start_track[0]) {
    // Race set-up takes the demo's track itself; the Track choice stays as chosen above.
    start_track[0] = 0;
    shell_trace("race start");
    // Passes the demo to race_start through a global that is set only for the duration of the
    // call.
    race_demo_file = shell_opts.demo;
    race_start(race_lineup, shell_opts.demo ? 1 : 0, 0, 0, 1000, cfg_skill.current);
    race_demo_file = NULL;
  }
  shell_opts.demo = NULL;
  // Assigned after race set-up, so this decides the first screen either way: none when joining a
  // server, otherwise screen 0.
  menu_screen = shell_opts.server[0] ? -1 : 0;
  window_width = cfg_xres;
  window_height = cfg_yres;
  // race set-up put the free camera over the watched rider: the reset keeps it there
  float free_cam_pos[3] = {loop.free_cam.pos[0], loop.free_cam.pos[1], loop.free_cam.pos[2]};
  loop_reset();
  shell_free_camera_place(free_cam_pos);
  shell_trace("loop");
  return -1;
}

// ---- shut-down ----

int shell_shutdown(void) {
  // Also runs after a start-up that stopped early with -3 or -4, hence the null checks on what may
  // not have been created yet.
  shell_trace("disconnect");
  net_disconnect();
  net_reset();
  series_record_result();
  // The lines have to be saved before lines_clear. -1 means none are loaded, and the range test
  // guards the index into the three file names.
  if (lines_skill != -1) {
    static const char *const files[3] = {"lines_novice", "lines_amateur", "lines_expert"};
    if (lines_skill >= 0 && lines_skill < 3) lines_save(files[lines_skill]);
  }
  lines_clear();
  shell_trace("bikes");
  // dWorldDestroy releases the bodies left in the world, so the contact joints and the bikes go
  // first.
  if (contact_group) dJointGroupDestroy(contact_group);
  contact_group = NULL;
  wexo_log("Deallocating bikes\n");
  for (int i = 0; i < RIDER_SLOTS; i++) {
    engine_sound_free(i);
    if (rider_bike[i]) bike_free(rider_bike[i]);
    rider_bike[i] = NULL;
  }
  standings_count = 0;
  wexo_log("Finished deallocating bikes\n");
  demo_play_close();
  demo_record_close();
  shell_trace("track free");
  track_free();
  // The world is created right after dInitODE2, so this test also keeps dCloseODE paired with that
  // call.
  if (world) {
    dWorldDestroy(world);
    world = NULL;
    dCloseODE();
  }
  for (int i = 0; i < 2; i++)
    if (object_lists[i].data) growvec_free(&object_lists[i]);
  if (loop.axis_cursor_x) wexo_axis_close(loop.axis_cursor_x);
  if (loop.axis_cursor_y) wexo_axis_close(loop.axis_cursor_y);
  loop.axis_cursor_x = loop.axis_cursor_y = NULL;
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++)
    if (control_settings[i]->axis) {
      wexo_axis_close(control_settings[i]->axis);
      control_settings[i]->axis = NULL;
    }
  shell_trace("audio close");
  // The audio device was opened on the window and therefore closes before it.
  if (main_audio) wexo_audio_close(main_audio);
  main_audio = NULL;
  if (record_stream) fs_close(record_stream);
  record_stream = NULL;
  shell_trace("window close");
  if (main_window) wexo_gl_close(main_window);
  main_window = NULL;
  engine_sound_tables_free();
  // Must come before config_write, or changes made to spy_mode during the session would be lost.
  cfg_spy = spy_mode;
  shell_trace("config write");
  config_write();
  udp_cleanup();
  shell_free_list(&track_list);
  shell_free_list(&demo_list);
  shell_trace("done");
  wexo_log("Shut down\n");
  return 0;
}

// An early exit code passes straight through. -4 skips the loop but still shuts down, giving 0,
// while -3 does the same and gives 1.
int shell_main(int argc, char **argv) {
  int rc = shell_startup(argc, argv);
  if (rc >= 0) return rc;
  if (rc == -1) main_loop(main_window);
  int end = shell_shutdown();
  // A window that never became ready is a failed start, after an orderly shut-down.
  return rc == -3 ? 1 : end;
}
