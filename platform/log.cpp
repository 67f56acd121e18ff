// The run's diagnostic log, platform options from WEXO_OPTIONS, the message box.
#include "platform/wexo.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Writes time-stamped messages to a log opened on first use, reads options from one environment
// string, and shows messages in a box or on stderr. A null stream means messages are dropped,
// whether opening failed or the log was closed.
static FILE *log_stream;
// Set at the first attempt, even a failed one, and not cleared by closing, so the log is not
// reopened.
static int log_tried;
static int options_read;
static char *options_text;
static const char *last_error = "Unknown";
static char last_error_text[1024];  // a copy: callers pass their own, short-lived buffers

// Hours, minutes, seconds and hundredths: 3725 s and 250000 us print as [1:02:05.25].
static void log_stamp(void) {
  int64_t s = 0;
  int32_t us = 0;
  wexo_time(&s, &us);
  fprintf(log_stream, "[%d:%02d:%02d.%02d] ", (int)(s / 3600), (int)((s / 60) % 60),
          (int)(s % 60), (int)(us / 10000));
}

// Opens the log once. The environment wins over the name the file layer gives.
static void log_open(const char *given) {
  // Must come before the wexo_log calls below, which would otherwise enter log_open again.
  log_tried = 1;
  const char *env = getenv("WEXO_LOGFILE");
  const char *name = (env && *env) ? env : given;
  if (!name || !*name) return;
  const char *mode = "w";
  // ">>run.log" appends; ">run.log" and "run.log" both start afresh.
  if (name[0] == '>' && name[1] == '>') {
    mode = "a";
    name += 2;
  } else if (name[0] == '>') {
    name += 1;
  }
  log_stream = fopen(name, mode);
  if (!log_stream) return;
  atexit(wexo_log_close);
  wexo_log("Logfile \"%s\" opened\n", name);
  wexo_log("WEXO 0.31\n");
}

// Has an effect only before the first message, since that message already opens the log.
void wexo_log_name(const char *name) {
  if (log_tried) return;
  log_open(name);
}

void wexo_logv(const char *fmt, va_list ap) {
  if (!log_tried) log_open(NULL);
  if (!log_stream) return;
  log_stamp();
  vfprintf(log_stream, fmt, ap);
  // Flushed per message, so the last lines are on file if the program dies.
  fflush(log_stream);
}

void wexo_log(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  wexo_logv(fmt, ap);
  va_end(ap);
}

void wexo_log_close(void) {
  if (log_stream) fclose(log_stream);
  log_stream = NULL;
}

void wexo_error(const char *text) {
  wexo_log("Error: %s\n", text);
  snprintf(last_error_text, sizeof last_error_text, "%s", text ? text : "");
  last_error = last_error_text;
}

const char *wexo_last_error(void) { return last_error; }

// Finds "[name:" in the options text and returns what follows the colon.
static const char *option_find(const char *name) {
  // The environment is read once; later changes to it go unseen.
  if (!options_read) {
    options_read = 1;
    const char *env = getenv("WEXO_OPTIONS");
    options_text = strdup(env ? env : "");
  }
  if (!options_text) return NULL;
  char key[64];
  // At most 60 characters of the name, plus bracket, colon and terminator, make 63 of the 64
  // bytes.
  snprintf(key, sizeof key, "[%.60s:", name);
  const char *p = strstr(options_text, key);
  return p ? p + strlen(key) : NULL;
}

int wexo_option_bool(const char *name, int def) {
  const char *v = option_find(name);
  if (!v) return def;
  // The bracket is part of the comparison, so "[x:yes]" counts but "[x:yes please]" is logged and
  // gives the default.
  if (!strncmp(v, "yes]", 4) || !strncmp(v, "on]", 3)) return 1;
  if (!strncmp(v, "no]", 3) || !strncmp(v, "off]", 4)) return 0;
  wexo_log("unrecognized setting for %s\n", name);
  return def;
}

int wexo_option_int(const char *name, int def) {
  const char *v = option_find(name);
  if (!v) return def;
  const char *p = v;
  while (*p == ' ' || *p == '\t') p++;
  const char *d = p;
  if (*d == '+' || *d == '-') d++;
  // Insists on a digit after blanks and sign, because strtol would turn plain text into 0
  // unnoticed.
  if (*d < '0' || *d > '9') {
    wexo_log("unrecognized setting for %s\n", name);
    return def;
  }
  long n = strtol(p, NULL, 10);
  // Clamped before the cast, as long may be wider than int.
  if (n > 0x7fffffffL) n = 0x7fffffffL;
  if (n < -0x7fffffffL) n = -0x7fffffffL;
  return (int)n;
}

void wexo_message_box(const char *title, const char *fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // Without a display (servers, tests, VL_NO_DIALOGS) the message goes to stderr.
  const char *nod = getenv("VL_NO_DIALOGS");
  int display = (getenv("DISPLAY") && *getenv("DISPLAY")) ||
                (getenv("WAYLAND_DISPLAY") && *getenv("WAYLAND_DISPLAY"));
  if (display && !(nod && *nod)) {
    // SDL returns 0 on success; if the box can't be shown, the message still reaches stderr.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, NULL) == 0) return;
  }
  fprintf(stderr, "%s: %s%s", title, text,
          (*text && text[strlen(text) - 1] == '\n') ? "" : "\n");
}
