// The settings file "config": one "key=value" line per setting. Read once at start-up,
// written once at shut-down through a temporary file, so a failed write never costs the
// previous settings.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "core/files/files.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "shell/capture.h"
#include "sim/bike/bike.h"
#include "shell/config.h"
#include "shell/config_local.h"

enum { CFG_LINE = 1024 };

// ---- numbers, locale-independent -------------------------------------------------------

// "%d": optional blanks and sign, then digits; whatever follows them is not looked at.
// A number outside the int32 range does not read.
static int parse_int(const char *text, int *out) {
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') p++;
  int neg = 0;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 2147483648LL) return 0;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return 0;
  *out = (int)v;
  return 1;
}

// "%f": six decimals, "." whatever the locale.
static int format_f(char *buf, size_t size, double v) {
  std::to_chars_result r = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) {
    buf[0] = 0;
    return 0;
  }
  *r.ptr = 0;
  return (int)(r.ptr - buf);
}

// ---- bindings -------------------------------------------------------------------------------

// "(%f,%f)" at the start of v: 1 and both numbers when they read, else 0.
static int axis_range(const char *v, float *lo, float *hi) {
  double a, b;
  if (v[0] != '(') return 0;
  int n = ui_parse_number(v + 1, &a);
  if (!n || v[1 + n] != ',') return 0;
  if (!ui_parse_number(v + 2 + n, &b)) return 0;
  *lo = (float)a;
  *hi = (float)b;
  return 1;
}

int binding_parse(ControlSetting *s, const char *value) {
  const char *v = value ? value : "";
  while (*v == ' ' || *v == '\t' || *v == '\n' || *v == '\r' || *v == '\v' || *v == '\f') v++;
  if (s->axis) wexo_axis_close(s->axis);
  s->key_name = nullptr;
  s->key_code = 0;
  s->axis_name = nullptr;
  s->axis = nullptr;
  s->axis_min = 0.0f;
  s->axis_max = 1.0f;
  const char *close = strchr(v, ')');
  float lo, hi;
  if (close && axis_range(v, &lo, &hi)) {
    // Equal ends would divide by zero in the control mapping: leave the control unbound.
    // Ends count as equal when they are written alike, so a written range reads back.
    char a[64], b[64];
    format_f(a, sizeof a, lo);
    format_f(b, sizeof b, hi);
    if (hi == lo || strcmp(a, b) == 0) return 0;
    s->axis_min = lo;
    s->axis_max = hi;
    s->axis_name = string_intern(close + 1);
    return 1;
  }
  const char *name = strncmp(v, "(k)", 3) == 0 ? v + 3 : v;
  // Nothing to bind: the control stays unbound (an empty name would mean event code 0).
  if (*name) s->key_name = string_intern(name);
  return 1;
}

// ---- choices whose options come from the display and the data files ------------------------

// A saved "video_mode" or texture variant that names nothing this run offers (a mode of
// another monitor, a variant file that is gone) is kept and written back while the
// choice still stands where the file left it, instead of becoming the default.
struct KeptChoice {
  UiChoice *choice;
  int32_t index;        // the selection when the text was kept
  char text[CFG_LINE];  // empty: nothing kept
};
static KeptChoice kept[] = {{&cfg_rider_texture, 0, ""}, {&cfg_head_texture, 0, ""}, {&cfg_bike_texture, 0, ""},
                            {&cfg_wheel_texture, 0, ""}, {&cfg_video_mode, 0, ""}};

static KeptChoice *kept_for(const UiChoice *c) {
  for (KeptChoice &k : kept)
    if (k.choice == c) return &k;
  return nullptr;
}

void config_forget_kept(const UiChoice *c) {
  KeptChoice *k = kept_for(c);
  if (k) k->text[0] = 0;
}

static int set_choice(UiChoice *c, const char *value) {
  KeptChoice *k = kept_for(c);
  if (ui_choice_set(c, value)) {
    if (k) k->text[0] = 0;
    return 1;
  }
  if (k) {
    snprintf(k->text, sizeof k->text, "%s", value);
    k->index = c->current;
  }
  return 0;
}

static const char *choice_text(const UiChoice *c) {
  const KeptChoice *k = kept_for(c);
  if (k && k->text[0] && c->current == k->index) return k->text;
  return ui_choice_text(c);
}

// ---- reading --------------------------------------------------------------------------------

static int apply_entry(const CfgKey *e, const char *value) {
  switch (e->kind) {
    case CFG_INT:
      return parse_int(value, (int *)e->record);
    case CFG_CHOICE:
      return set_choice((UiChoice *)e->record, value);
    case CFG_SLIDER:
      return ui_slider_set((UiSlider *)e->record, value);
    case CFG_TEXT:
      return ui_text_set((UiTextEntry *)e->record, value);
  }
  return 0;
}

// The index i < count when key is prefix + "%02d" of i, else -1.
static int numbered_key(const char *key, const char *prefix, int count) {
  size_t n = strlen(prefix);
  if (strncmp(key, prefix, n) != 0) return -1;
  const char *d = key + n;
  if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9' || d[2]) return -1;
  int i = (d[0] - '0') * 10 + (d[1] - '0');
  return i < count ? i : -1;
}

int config_apply(const char *key, const char *value) {
  if (!key || !value) return 0;
  for (int k = 0; k < cfg_key_count; k++) {
    const CfgKey *e = &cfg_keys[k];
    if (e->kind == CFG_SLOT_LINES) {
      int i = numbered_key(key, "slot", CFG_SLOTS);
      if (i >= 0) return ui_choice_set(&cfg_slot[i], value);
      continue;
    }
    if (e->kind == CFG_HISTORY_LINES) {
      int i = numbered_key(key, "server_name_hist", CFG_HISTORY);
      if (i < 0) continue;
      // An entry holds 127 characters; a longer value is not a history entry.
      size_t n = strlen(value);
      if (n >= CFG_HISTORY_LEN) return 0;
      memcpy(cfg_server_name_hist[i], value, n + 1);
      return 1;
    }
    if (strcmp(key, e->key) != 0) continue;
    if (e->record == &cfg_bike) {
      // Names from before the year variants map to the "(2008)" rows.
      if (!ui_choice_set(&cfg_bike, bike_model_rename(value))) return 0;
      // The Bike Graphics options belong to the bike: rebuild them and start over.
      skin_list_build(cfg_bike_prefix(cfg_bike.current), 2);
      cfg_bike_texture.current = 0;
      config_forget_kept(&cfg_bike_texture);
      return 1;
    }
    if (e->record == &cfg_stability) {
      if (!ui_slider_set(&cfg_stability, value)) return 0;
      handling_from_stability((int)trunc(cfg_stability.value));
      return 1;
    }
    return apply_entry(e, value);
  }
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++)
    if (strcmp(key, control_keys[i]) == 0) return binding_parse(control_settings[i], value);
  if (strcmp(key, "use_fbo") == 0) {
    if (!ui_choice_set(&cfg_use_fbo, value)) return 0;
    ui_choice_set(&cfg_render_texture, cfg_use_fbo.current ? "Hardware/Direct" : "Hardware/Copy");
    return 1;
  }
  if (strcmp(key, "ground_texture_distance") == 0) return 1;  // accepted, no longer used
  return 0;
}

// One rule for line ends, shared with the writer: a value ends at its first CR or LF,
// so whatever follows a CR inside a line never reaches a setting, and what is written
// reads back to itself.
static size_t value_length(const char *v) { return strcspn(v, "\r\n"); }

void config_read_stream(Stream *s) {
  char line[CFG_LINE];
  // Cleared before each read: a zero byte inside a line hides its end from strlen,
  // so the line feed is looked for in the whole buffer.
  for (memset(line, 0, sizeof line); fs_gets(s, line, sizeof line); memset(line, 0, sizeof line)) {
    if (!memchr(line, '\n', sizeof line - 1)) {
      // A longer line keeps its first 1023 characters; the rest up to its line
      // feed is dropped, so that it cannot pose as a line of its own.
      int c;
      while ((c = fs_getc(s)) != -1 && c != '\n') {
      }
    }
    char *eq = strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    char *value = eq + 1;
    value[value_length(value)] = 0;
    config_apply(line, value);
  }
}

void config_read(void) {
  static Stream in;
  if (!fs_open_in(&in, "@config", "rb")) return;
  config_read_stream(&in);
  fs_close_in(&in);
}

// ---- writing --------------------------------------------------------------------------------

struct TextBuf {
  char *data;
  size_t len, cap;
  int failed;
};

static void put(TextBuf *b, const char *text, size_t n) {
  if (b->failed) return;
  if (b->len + n + 1 > b->cap) {
    size_t cap = b->cap ? b->cap * 2 : 8192;
    while (cap < b->len + n + 1) cap *= 2;
    char *p = (char *)realloc(b->data, cap);
    if (!p) {
      b->failed = 1;
      return;
    }
    b->data = p;
    b->cap = cap;
  }
  memcpy(b->data + b->len, text, n);
  b->len += n;
  b->data[b->len] = 0;
}

static void puts_(TextBuf *b, const char *text) { put(b, text, strlen(text)); }

// A value never spans lines: it is cut where the reader would end it.
static void put_value(TextBuf *b, const char *text) {
  if (text) put(b, text, value_length(text));
}

// Ends the line begun at start, cut to the 1023 characters that the reader takes, so
// that what is written reads back the same (a key name of 1010 characters grows by
// the "(k)" written before it).
static void end_line(TextBuf *b, size_t start) {
  if (!b->failed && b->len - start > CFG_LINE - 1) {
    b->len = start + CFG_LINE - 1;
    b->data[b->len] = 0;
  }
  puts_(b, "\n");
}

static void put_line(TextBuf *b, const char *key, const char *value) {
  size_t start = b->len;
  puts_(b, key);
  puts_(b, "=");
  put_value(b, value);
  end_line(b, start);
}

char *config_text(void) {
  TextBuf b = {nullptr, 0, 0, 0};
  char num[64], key[64];
  for (int k = 0; k < cfg_key_count; k++) {
    const CfgKey *e = &cfg_keys[k];
    switch (e->kind) {
      case CFG_INT:
        snprintf(num, sizeof num, "%d", *(const int *)e->record);
        put_line(&b, e->key, num);
        break;
      case CFG_CHOICE:
        put_line(&b, e->key, choice_text((const UiChoice *)e->record));
        break;
      case CFG_SLIDER:
        format_f(num, sizeof num, ((const UiSlider *)e->record)->value);
        put_line(&b, e->key, num);
        break;
      case CFG_TEXT:
        put_line(&b, e->key, ((const UiTextEntry *)e->record)->text);
        break;
      case CFG_SLOT_LINES:
        for (int i = 0; i < CFG_SLOTS; i++) {
          snprintf(key, sizeof key, "slot%02d", i);
          put_line(&b, key, ui_choice_text(&cfg_slot[i]));
        }
        break;
      case CFG_HISTORY_LINES:
        for (int i = 0; i < CFG_HISTORY; i++) {
          snprintf(key, sizeof key, "server_name_hist%02d", i);
          put_line(&b, key, cfg_server_name_hist[i]);
        }
        break;
    }
  }
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++) {
    const ControlSetting *s = control_settings[i];
    size_t start = b.len;
    if (s->key_name) {
      puts_(&b, control_keys[i]);
      puts_(&b, "=(k)");
      put_value(&b, s->key_name);
      end_line(&b, start);
    } else if (s->axis_name) {
      puts_(&b, control_keys[i]);
      puts_(&b, "=(");
      format_f(num, sizeof num, s->axis_min);
      puts_(&b, num);
      puts_(&b, ",");
      format_f(num, sizeof num, s->axis_max);
      puts_(&b, num);
      puts_(&b, ")");
      put_value(&b, s->axis_name);
      end_line(&b, start);
    }
  }
  if (b.failed) {
    free(b.data);
    return nullptr;
  }
  return b.data;
}

int config_write(void) {
  const char *dir = fs_data_dir(0);
  if (!dir) {
    wexo_log("Can't save settings: no home folder\n");
    return 0;
  }
  char *text = config_text();
  char *tmp = path_join(dir, "config.tmp");
  char *final_name = path_join(dir, "config");
  int ok = 0;
  if (text && tmp && final_name) {
    static Stream out;
    // The new file keeps the old one's permission bits; a planted link is never followed.
    struct stat st;
    unsigned perm = stat(final_name, &st) == 0 ? (unsigned)(st.st_mode & 0777) : 0644u;
    if (fs_create_new(&out, tmp, perm)) {
      int len = (int)strlen(text);
      int written = fs_write(&out, text, len);
      int flushed = fs_flush(&out);
      int closed = fs_close_in(&out);
      ok = written == len && flushed == 0 && closed == 0;
      if (ok && rename(tmp, final_name) != 0) ok = 0;
      if (!ok) unlink(tmp);
    }
    if (!ok) wexo_log("Can't save settings to \"%.900s\"\n", final_name);
  } else {
    wexo_log("Can't save settings: out of memory\n");
  }
  free(text);
  free(tmp);
  free(final_name);
  return ok;
}
