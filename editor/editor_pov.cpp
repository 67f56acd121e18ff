// "track.pov": statues as meshes, billboards as calls of the scene's macros and
// the ground as a height field over the saved "terrain.png".
#include "editor/editor_pov.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

namespace {

// The identifier's characters as editor_pov_ident writes them.
void ident_text(const char *name, char *out, size_t cap) {
  size_t o = 0;
  if (!name) name = "";
  if (*name == '@') name++;
  // The slash itself stays in the range and becomes "_", so "signs/3d-x.png" gives "_3d_x".
  const char *start = strrchr(name, '/');
  if (!start) start = name;
  // Searching from start keeps a dot in a folder name from cutting the text: "a.b/tree" gives
  // "_tree".
  const char *dot = strrchr(start, '.');
  const char *end = dot ? dot : start + strlen(start);
  // One byte is held back for the closing zero, here and in the loop; a longer name is cut, and
  // cap must be at least 1.
  if (start < end && *start >= '0' && *start <= '9' && o + 1 < cap) out[o++] = '_';
  for (const char *p = start; p < end && o + 1 < cap; p++) {
    char c = *p;
    int keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out[o++] = keep ? c : '_';
  }
  out[o] = 0;
}

// Statue models are internal to the file: prefixed (never a keyword nor one of
// the scene's macros) and numbered (models of one base name in two folders differ).
void model_ident(int k, const char *name, char *out, size_t cap) {
  // At most 255 characters survive here, so prefix, number and base need no more than 280 bytes
  // and fit the callers' 300.
  char base[256];
  ident_text(name, base, sizeof base);
  snprintf(out, cap, "statue_model_%d_%s", k, base);
}

}  // namespace

void editor_pov_ident(Stream *s, const char *name) {
  char buf[1024];
  ident_text(name, buf, sizeof buf);
  fs_puts(s, buf);
}

int editor_pov_name_safe(const char *name) {
  // Read as unsigned, so bytes from 0x80 up pass instead of comparing as negative and falling
  // below 0x20.
  for (const unsigned char *p = (const unsigned char *)name; *p; p++)
    if (*p == '"' || *p == '\\' || *p < 0x20 || *p == 0x7f) return 0;
  return 1;
}

int editor_pov_write(Stream *s, const Terrain *t, float lo, float hi) {
  int ok = 1;
  // A failed write only clears ok; writing goes on and the failure shows in the return value.
  auto put = [&](int r) { if (r < 0) ok = 0; };
  int count = track_statues.count;
  const TrackObjectInstance *st = (const TrackObjectInstance *)track_statues.data;
  if (count > 0) {
    // one declaration per distinct model (by name), in order of first use
    int *slot = (int *)xmalloc(sizeof(int) * (size_t)count);
    int models = 0;
    for (int i = 0; i < count; i++) {
      // Stays -1 for a statue without a model, which the second loop then skips.
      slot[i] = -1;
      if (!st[i].model) continue;
      const char *name = model_name(st[i].model);
      // Looks back for an earlier statue with the same model name: tree, rock, tree get slots 0,
      // 1, 0 and two declarations.
      for (int k = 0; k < i && slot[i] < 0; k++)
        if (st[k].model && slot[k] >= 0 && strcmp(model_name(st[k].model), name) == 0) slot[i] = slot[k];
      if (slot[i] >= 0) continue;
      slot[i] = models++;
      char id[300];
      model_ident(slot[i], name, id, sizeof id);
      put(fs_printf(s, "#declare %s = ", id));
      if (!model_write_pov(st[i].model, s)) ok = 0;
    }
    put(fs_puts(s, "#declare statues = union {\n"));
    for (int i = 0; i < count; i++) {
      if (slot[i] < 0) continue;
      char id[300];
      // Slot and name match those of the declaration, so the same identifier comes out again.
      model_ident(slot[i], model_name(st[i].model), id, sizeof id);
      put(fs_printf(s, "\tobject {\n\t\t%s\n", id));
      const char *tex = st[i].texture ? tex_name_of(st[i].texture) : nullptr;
      if (!tex) tex = st[i].texture_name;  // kept when the image did not load
      if (tex && *tex == '@') tex++;
      if (tex && *tex) {
        // The name goes between quotes in the scene, where a quote would end the string early. The
        // statue is still written, just untextured.
        if (editor_pov_name_safe(tex)) {
          size_t n = strlen(tex);
          // Only a lower-case ".ppm" after at least one character selects ppm; other names are
          // declared as png.
          const char *kind = n >= 5 && strcmp(tex + n - 4, ".ppm") == 0 ? "ppm" : "png";
          put(fs_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", kind, tex));
        } else {
          con_print("track.pov: a statue texture name that cannot be quoted was left out\n");
        }
      }
      const float *r = st[i].rot;
      // The rotation goes out transposed (r[3] comes second), with a zero offset in the last three
      // values; the position follows as a separate translate, so the statue turns about its own
      // origin first.
      put(fs_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", r[0], r[3], r[6], r[1], r[4], r[7], r[2],
                    r[5], r[8]));
      put(fs_printf(s, "\t\ttranslate <%f,%f,%f>\n\t}\n", st[i].x, st[i].y, st[i].z));
    }
    put(fs_puts(s, "}\n"));
    free(slot);
  }
  put(fs_puts(s, "#declare billboards = union {\n"));
  const Billboard *bb = (const Billboard *)track_billboards.data;
  for (int i = 0; i < track_billboards.count; i++) {
    const char *tex = bb[i].texture ? tex_name_of(bb[i].texture) : nullptr;
    if (!tex) tex = bb[i].texture_name;  // kept when the image did not load
    // Without a name there is no macro to call.
    if (!tex || !*tex) continue;
    put(fs_puts(s, "object {\n\t"));
    // Together with the "()" below this forms the macro call: "@tree.png" becomes "tree()".
    editor_pov_ident(s, tex);
    put(fs_printf(s, "()\n\ttranslate <%f,%f,%f>\n}\n", bb[i].x, bb[i].y, bb[i].z));
  }
  put(fs_puts(s, "}\n"));
  put(fs_puts(s, "#declare ground = height_field {\n\tpng \"terrain.png\"\n"));
  // The height field starts as a unit cube. Mirroring z moves it to -1..0, the translate brings it
  // back to 0..1, and only then is it stretched to world size and height range.
  put(fs_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", t->world_size, hi - lo,
                t->world_size));
  // With lo -20 and hi 80 the heights span 0..100 after scaling, and this lowers them to -20..80.
  put(fs_printf(s, "\ttranslate <0,%f,0>\n}\n", lo));
  return ok;
}

int editor_pov_save(const char *dir, const Terrain *t, float lo, float hi) {
  // The longer suffix, "/track.pov.tmp", takes 15 bytes with its zero, well within the 32 added.
  size_t n = strlen(dir) + 32;
  char *path = (char *)xmalloc(n), *tmp = (char *)xmalloc(n);
  snprintf(path, n, "%s/track.pov", dir);
  snprintf(tmp, n, "%s/track.pov.tmp", dir);
  Stream *out = fs_open(tmp, "wb");
  int ok = out != nullptr;
  if (out) {
    ok = editor_pov_write(out, t, lo, hi);
    // "&=" rather than "&&", so that the stream is flushed and closed even after a failed write.
    ok &= fs_flush(out) == 0;
    ok &= fs_close_in(out) == 0;
    free(out);
    // Renamed only once closed without error; until then an earlier track.pov stays untouched.
    if (ok) ok = rename(tmp, path) == 0;
    if (!ok) remove(tmp);
  }
  if (!ok) con_print("Can't open 'track.pov'\n");
  free(path);
  free(tmp);
  return ok;
}
