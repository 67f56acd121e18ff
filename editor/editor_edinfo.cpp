// "edinfo": the track folder's gradients as text lines. Lines the reader
// cannot use are kept verbatim and written back by the next save (ahead of
// the gradients, where they attach to nothing), so a save never holds less
// than was read.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "core/files/files.h"
#include "core/util/console.h"
#include "editor/editor_local.h"
#include "world/track/track.h"

// Turns gradients into lines of text and back. Loading gathers the file in one growing buffer,
// cuts it into lines and passes each to the line parser, which works through the editor's current
// selection: add_gradient creates and selects a gradient, and the add_point lines behind it extend
// the selected one, so the order of lines matters. Rejected lines collect in ed.edinfo_kept.
// Saving formats those lines and ed.gradients into one buffer and replaces the file by way of a
// temporary one.
enum { EDINFO_LINE_MAX = 999 };  // longer lines continue as a new line

static int is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Keyword followed by white space or the end; *rest points behind that white space.
static int keyword(const char *p, const char *word, const char **rest) {
  size_t n = strlen(word);
  if (strncmp(p, word, n) != 0) return 0;
  if (p[n] && !is_space(p[n])) return 0;
  p += n;
  while (is_space(*p)) p++;
  *rest = p;
  return 1;
}

// Moves *p behind the number only on success, so a failed read leaves the caller's position alone.
static int read_float(const char **p, float *out) {
  double v;
  int n = ui_parse_number(*p, &v);
  if (n <= 0) return 0;
  *p += n;
  *out = (float)v;
  return 1;
}

static int read_int(const char **p, int *out) {
  const char *q = *p;
  while (is_space(*q)) q++;
  int neg = 0;
  if (*q == '+' || *q == '-') neg = *q++ == '-';
  if (!(*q >= '0' && *q <= '9')) return 0;
  long v = 0;
  while (*q >= '0' && *q <= '9') {
    // Stops adding digits once v has nine of them but still steps over the rest: "1234567890"
    // gives 123456789. The result therefore fits an int with either sign.
    if (v < 100000000) v = v * 10 + (*q - '0');
    q++;
  }
  *out = (int)(neg ? -v : v);
  *p = q;
  return 1;
}

// The copy belongs to ed.edinfo_kept once the append succeeds; otherwise it is freed here.
static void keep_line(const char *line, size_t len) {
  char *copy = (char *)xmalloc(len + 1);
  memcpy(copy, line, len);
  copy[len] = 0;
  if (!growvec_append(&ed.edinfo_kept, &copy)) free(copy);
}

// One line (no line end). Returns 1 when used, 0 when it could not be used.
static int parse_line(const char *line, int *ignoring) {
  const char *p = line, *a;
  while (is_space(*p)) p++;
  if (!*p) return 1;  // blank: nothing to keep
  if (keyword(p, "add_gradient", &a)) {
    // All four numbers are read before a gradient is created, so a damaged line leaves no
    // half-filled gradient behind.
    float v[4];
    for (int k = 0; k < 4; k++) {
      if (!read_float(&a, &v[k])) {
        *ignoring = 1;  // its points must not join the gradient before it
        return 0;
      }
    }
    if (editor_gradient_new() < 0) {
      *ignoring = 1;
      return 0;
    }
    EditGradient *g = editor_selected_gradient();
    g->x0 = v[0];
    g->z0 = v[1];
    g->x1 = v[2];
    g->z1 = v[3];
    // editor_gradient_new has already put in its two flat points; the profile must start empty for
    // the add_point lines.
    g->points.count = g->types.count = 0;
    *ignoring = 0;
    return 1;
  }
  if (keyword(p, "add_point", &a)) {
    int type;
    float dist, height;
    if (*ignoring || !read_int(&a, &type) || !read_float(&a, &dist) || !read_float(&a, &height))
      return 0;
    EditGradient *g = editor_selected_gradient();
    if (!g) return 0;
    const ProfilePoint *pp = (const ProfilePoint *)g->points.data;
    // Equal or falling dists would divide by zero in the profile's slopes.
    if (g->points.count > 0 && !(dist > pp[g->points.count - 1].dist)) return 0;
    ProfilePoint pt = {dist, height};
    // Any type number other than 1 is stored as 0, and the next save writes it that way.
    uint8_t ty = type == 1 ? 1 : 0;
    int okp = growvec_append(&g->points, &pt);
    int okt = growvec_append(&g->types, &ty);
    // Points and types are parallel arrays; if just one append worked it is taken back, so index k
    // means the same point in both.
    if (okp && !okt) g->points.count--;
    if (!okp && okt) g->types.count--;
    return 1;
  }
  return 0;
}

void editor_edinfo_parse(const char *text, int32_t len) {
  int ignoring = 0, skipped = 0;
  char line[EDINFO_LINE_MAX + 1];
  int32_t pos = 0;
  while (pos < len) {
    // A line of 1500 characters is parsed as one of 999 and one of 501. One of exactly 999 still
    // has its line end consumed below, so no blank line follows it.
    int n = 0;
    while (pos < len && n < EDINFO_LINE_MAX && text[pos] != '\n') line[n++] = text[pos++];
    if (pos < len && text[pos] == '\n') pos++;
    // An embedded zero ends the text the parser sees, as a line read would.
    line[n] = 0;
    size_t used = strlen(line);
    ed.edinfo_lines_read++;
    if (!parse_line(line, &ignoring)) {
      keep_line(line, used);  // verbatim, a CR of a CRLF file included
      skipped++;
    }
  }
  if (skipped > 0) {
    char msg[96];
    snprintf(msg, sizeof msg, "Skipped %d damaged line%s of 'edinfo'", skipped, skipped == 1 ? "" : "s");
    con_print(msg);
  }
}

struct TextOut {
  char *data;
  size_t len, cap;
};

static void out_add(TextOut *o, const char *s, size_t n) {
  // The extra byte is for the closing zero, which len does not count. Capacity doubles from 256:
  // with 250 bytes held, adding 10 needs 261 and grows the buffer to 512.
  if (o->len + n + 1 > o->cap) {
    size_t c = o->cap ? o->cap : 256;
    while (o->len + n + 1 > c) c *= 2;
    char *d = (char *)realloc(o->data, c);
    if (!d) xmalloc_fail();
    o->data = d;
    o->cap = c;
  }
  memcpy(o->data + o->len, s, n);
  o->len += n;
  o->data[o->len] = 0;
}

static void out_printf(TextOut *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void out_printf(TextOut *o, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length it wanted, not what it stored, so a cut text must be limited to
  // what buf holds. A float printed with %f takes at most 47 characters, so the gradient lines
  // below fit.
  if (n >= (int)sizeof buf) n = (int)sizeof buf - 1;
  out_add(o, buf, (size_t)n);
}

// Keeps "nan" and "inf" out of the written text.
static double finite_or_zero(float v) { return isfinite(v) ? (double)v : 0.0; }

char *editor_edinfo_format(int32_t *len) {
  TextOut o = {nullptr, 0, 0};
  // Adding nothing still allocates the buffer and its closing zero, so the result is a valid
  // string even without lines or gradients. The caller frees it.
  out_add(&o, "", 0);
  char **kept = (char **)ed.edinfo_kept.data;
  for (int i = 0; i < ed.edinfo_kept.count; i++) {
    out_add(&o, kept[i], strlen(kept[i]));
    out_add(&o, "\n", 1);
  }
  const EditGradient *g = (const EditGradient *)ed.gradients.data;
  for (int i = 0; i < ed.gradients.count; i++) {
    out_printf(&o, "add_gradient %f %f %f %f\n", finite_or_zero(g[i].x0), finite_or_zero(g[i].z0),
               finite_or_zero(g[i].x1), finite_or_zero(g[i].z1));
    const ProfilePoint *p = (const ProfilePoint *)g[i].points.data;
    const uint8_t *t = (const uint8_t *)g[i].types.data;
    int n = g[i].points.count < g[i].types.count ? g[i].points.count : g[i].types.count;
    for (int k = 0; k < n; k++)
      out_printf(&o, "add_point %d %f %f\n", (int)t[k], finite_or_zero(p[k].dist),
                 finite_or_zero(p[k].height));
  }
  *len = (int32_t)o.len;
  return o.data;
}

void editor_edinfo_load(void) {
  char name[TRACK_NAME_MAX + 16];
  snprintf(name, sizeof name, "@%s/edinfo", track_folder);
  Stream *s = fs_open(name, "rb");
  // A folder without the file is no error; the gradients stay as they are.
  if (!s) return;
  TextOut o = {nullptr, 0, 0};
  char buf[4096];
  int n;
  while ((n = fs_read(s, buf, (int)sizeof buf)) > 0) out_add(&o, buf, (size_t)n);
  fs_close(s);
  if (o.data) editor_edinfo_parse(o.data, (int32_t)o.len);
  free(o.data);
}

int editor_edinfo_save(void) {
  int32_t len = 0;
  char *text = editor_edinfo_format(&len);
  int ok = 0;
  for (int i = 0; fs_data_dir(i) && !ok; i++) {
    char tmp[FS_PATH_MAX + TRACK_NAME_MAX + 32], dest[FS_PATH_MAX + TRACK_NAME_MAX + 32];
    int a = snprintf(tmp, sizeof tmp, "%s%s/edinfo.new~", fs_data_dir(i), track_folder);
    int b = snprintf(dest, sizeof dest, "%s%s/edinfo", fs_data_dir(i), track_folder);
    if (a < 0 || a >= (int)sizeof tmp || b < 0 || b >= (int)sizeof dest) continue;
    Stream *s = (Stream *)xmalloc(sizeof(Stream));
    // A folder where the temporary file can't be opened is passed over for the next one; once it
    // is open, a failure ends the search.
    if (!fs_open_path(s, tmp, "wb")) {
      free(s);
      continue;
    }
    int good = fs_write(s, text, len) == len;
    if (fs_flush(s) != 0) good = 0;
    if (fs_close_in(s) != 0) good = 0;
    free(s);
    // The rename comes only after write, flush and close have all succeeded, so a full disk leaves
    // the previous 'edinfo' untouched.
    if (good && rename(tmp, dest) == 0) {
      ok = 1;
    } else {
      remove(tmp);
      break;
    }
  }
  free(text);
  if (!ok) con_print("Can't open 'edinfo'\n");
  return ok;
}
