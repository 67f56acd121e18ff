/*
 * Writes the loaded track's global tables as lines of text and compares two such texts. The dump
 * reads live program state, while the comparison needs nothing but the strings, so they may come
 * from different processes. Records are matched by line position, which makes the order of the
 * tables part of what is compared. Lines are split at white space, numbers are compared within a
 * tolerance and other words exactly.
 */
#include "editor/track_dump.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <vector>

#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

namespace {

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
void add(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void add(std::string &out, const char *fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
  out += '\n';
}

// A missing name still has to fill its column, or the words after it would move up by one; it also
// keeps null away from "%s".
const char *nm(const char *s) { return s && *s ? s : "-"; }

std::vector<std::string> tokens(const std::string &line) {
  std::vector<std::string> t;
  std::istringstream in(line);
  std::string w;
  while (in >> w) t.push_back(w);
  return t;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// Returns 1 only when the whole word is a number. "12ab" stores 12 in *v but returns 0, so the
// caller compares it as text.
int number(const std::string &s, double *v) {
  char *end = nullptr;
  *v = strtod(s.c_str(), &end);
  return end && *end == 0 && !s.empty();
}

}  // namespace

std::string track_dump(void) {
  std::string out;
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  for (int i = first_editable_statue; i < track_statues.count; i++)
    add(out, "statue %f %f %f %f %s %s %s", s[i].x, s[i].y_offset, s[i].z, s[i].yaw, nm(s[i].model_name),
        nm(s[i].texture_name), nm(s[i].shape_name));
  const Billboard *b = (const Billboard *)track_billboards.data;
  // Billboards without a texture name get no line.
  for (int i = first_editable_billboard; i < track_billboards.count; i++)
    if (b[i].texture_name)
      add(out, "billboard %f %f %f %f %f %02x%02x%02x %s", b[i].x, b[i].y_offset, b[i].z, b[i].size, b[i].aspect,
          b[i].rgba[0], b[i].rgba[1], b[i].rgba[2], b[i].texture_name);
  for (int i = 0; i < starting_gate_count; i++)
    add(out, "startgate %f %f %f %f", starting_gate_pos[i][0], starting_gate_pos[i][1], starting_gate_pos[i][2],
        starting_gate_angle[i]);
  for (int i = 0; i < timing_gate_count; i++) {
    const TimingGate *g = &gate_table[i];
    add(out, "gate %f %f %f %f %f %f %f", g->radius, g->pos[0], g->pos[1], g->pos[2], g->dir[0], g->dir[1],
        g->dir[2]);
  }
  // First-lap and normal-lap gates lie one after the other in lap_gates, and the counts after the
  // bar show where the split is: 3 and 2 could give "laps 0 1 2 1 2 | 3 2".
  std::string laps = "laps";
  for (int i = 0; i < first_lap_count + normal_lap_count; i++) laps += " " + std::to_string(lap_gates[i]);
  add(out, "%s | %d %d", laps.c_str(), first_lap_count, normal_lap_count);
  const Terrain *t = terrain;
  // Without terrain heights the dump ends after the laps.
  if (!t || !t->heights) return out;
  const Decal *d = (const Decal *)t->decals.data;
  for (int i = 0; i < t->decals.count; i++)
    add(out, "decal %f %f %f %f %f %s", d[i].x, d[i].z, d[i].angle, d[i].size, d[i].aspect, nm(d[i].name));
  // Folds the map into one number that depends on the order of the cells; the unsigned product
  // wraps. The map has 4 to the power of levels cells, so 3 levels make 64.
  uint64_t h = 1469598103934665603ull;
  int cells = (1 << t->levels) * (1 << t->levels);
  for (int i = 0; i < cells; i++) {
    h ^= t->tile_map[i];
    h *= 1099511628211ull;
  }
  add(out, "tilemap %016llx", (unsigned long long)h);
  int n = t->verts_per_side;
  // Heights are stored row by row. With 9 vertices a side, i and j take 0 and 8, which gives four
  // lines.
  for (int j = 0; j < n; j += 8)
    for (int i = 0; i < n; i += 8) add(out, "h %d %d %f", i, j, t->heights[(size_t)j * n + i]);
  return out;
}

std::string track_dump_compare(const std::string &a, const std::string &b, double tol, double height_tol) {
  std::vector<std::string> la = lines(a), lb = lines(b);
  if (la.size() != lb.size())
    return "line counts differ: " + std::to_string(la.size()) + " and " + std::to_string(lb.size());
  for (size_t k = 0; k < la.size(); k++) {
    std::vector<std::string> ta = tokens(la[k]), tb = tokens(lb[k]);
    // The height tolerance covers the whole "h" line, its two indices included.
    int heights = !ta.empty() && ta[0] == "h";
    int same = ta.size() == tb.size();
    for (size_t w = 0; same && w < ta.size(); w++) {
      double x, y;
      // A NaN fails this test even against another NaN, so it is reported as a difference.
      if (number(ta[w], &x) && number(tb[w], &y))
        same = fabs(x - y) <= (heights ? height_tol : tol);
      else
        same = ta[w] == tb[w];
    }
    if (!same) return "line " + std::to_string(k + 1) + ": '" + la[k] + "' against '" + lb[k] + "'";
  }
  return "";
}
