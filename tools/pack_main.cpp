// The starter data pack builder: vl_packer <game folder>. Run by the build; writes the
// archive "zzzz.saf" (the data digest's source) and the loose content beside the game.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/image/image.h"
#include "tools/delta_encode.h"
#include "tools/pack_local.h"

// Builds the starter pack in one run, collecting archive members in memory and writing loose files
// under the game folder. The file writers turn a relative name into a path through pack_path,
// write a ".tmp" beside the target and rename it into place. Failures go through pack_fail, which
// sets a flag that main reads at the end, so one bad file doesn't stop the rest. Archive members
// are queued by pack_saf_add and reach disk only when pack_saf_write runs, so they must be added
// before it.
struct SafMember {
  std::string name;
  std::string data;
};

struct PackCtx {
  std::string dir;  // ends with "/"
  // Overwritten by each successful pack_path call, so writers copy it before going on.
  std::string path; // pack_path's result
  std::vector<SafMember> saf;
  // Sticky: set by pack_fail and not cleared during the run; it decides the exit code.
  int failed;
};

void pack_fail(PackCtx *ctx, const char *what) {
  fprintf(stderr, "vl_packer: %s\n", what);
  ctx->failed = 1;
}

// Walks the name one "/" part at a time and refuses empty, "." and ".." parts, so "a//b" and
// "../x" fail and a name can't climb out of the game folder.
static int name_ok(const char *name) {
  if (!name || !*name || name[0] == '/' || strchr(name, '\\')) return 0;
  for (const char *p = name; *p;) {
    const char *e = strchr(p, '/');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n == 0 || (n == 2 && p[0] == '.' && p[1] == '.') || (n == 1 && p[0] == '.')) return 0;
    p += n;
    if (*p == '/') p++;
  }
  return 1;
}

static void make_parents(const std::string &path) {
  // Starts at 1 to skip the root slash. Results of mkdir are ignored because existing folders are
  // normal; a real failure shows when the file is opened.
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
}

// The returned pointer belongs to ctx and lasts until the next call changes ctx->path; null means
// the name was refused and the failure already recorded.
const char *pack_path(PackCtx *ctx, const char *name) {
  if (!name_ok(name)) {
    pack_fail(ctx, (std::string("refused name: ") + (name ? name : "(null)")).c_str());
    return nullptr;
  }
  ctx->path = ctx->dir + name;
  make_parents(ctx->path);
  return ctx->path.c_str();
}

int pack_write_file(PackCtx *ctx, const char *name, const void *data, size_t n) {
  const char *p = pack_path(ctx, name);
  if (!p) return 0;
  std::string path = p, tmp = path + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  int ok = f && fwrite(data, 1, n, f) == n;
  // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
  if (f && fclose(f) != 0) ok = 0;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = 0;
  if (!ok) {
    remove(tmp.c_str());
    pack_fail(ctx, (std::string("can't write ") + path + ": " + strerror(errno)).c_str());
  }
  return ok;
}

int pack_write_text(PackCtx *ctx, const char *name, const char *text) {
  return pack_write_file(ctx, name, text, strlen(text));
}

int pack_write_png(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                   int channels, const char *comment) {
  const char *p = pack_path(ctx, name);
  if (!p) return 0;
  std::string path = p, tmp = path + ".tmp";
  int ok;
  if (channels == 3 && !comment) {
    // The game's own RGB writer takes rows bottom-up, as GL reads them back.
    std::vector<uint8_t> flipped((size_t)w * h * 3);
    // Row y goes to row h - 1 - y: with h = 256, row 0 lands in row 255.
    for (int y = 0; y < h; y++)
      memcpy(&flipped[(size_t)(h - 1 - y) * w * 3], pixels + (size_t)y * w * 3, (size_t)w * 3);
    ok = pngio_write_rgb(tmp.c_str(), flipped.data(), w, h);
  } else {
    ok = pack_png_write_path(tmp.c_str(), pixels, w, h, channels, comment);
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = 0;
  if (!ok) {
    remove(tmp.c_str());
    pack_fail(ctx, (std::string("can't write PNG ") + path).c_str());
  }
  return ok;
}

int pack_write_pnm(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                   int channels) {
  if ((channels != 1 && channels != 3) || w < 1 || h < 1) {
    pack_fail(ctx, "bad PNM image");
    return 0;
  }
  char head[64];
  snprintf(head, sizeof head, "%s\n%d %d\n255\n", channels == 3 ? "P6" : "P5", w, h);
  std::string data = head;
  data.append((const char *)pixels, (size_t)w * h * channels);
  return pack_write_file(ctx, name, data.data(), data.size());
}

int pack_write_delta(PackCtx *ctx, const char *name, const uint8_t *pixels, int w, int h,
                     int channels) {
  std::string data;
  if (!delta_encode(&data, pixels, w, h, channels)) {
    pack_fail(ctx, "bad K6/K7 image");
    return 0;
  }
  return pack_write_file(ctx, name, data.data(), data.size());
}

int pack_saf_add(PackCtx *ctx, const char *name, const void *data, size_t n) {
  if (!name_ok(name) || strchr(name, '\n')) {
    pack_fail(ctx, "bad archive member name");
    return 0;
  }
  // Copies the bytes, so the caller may free its buffer at once. A newline in the name was refused
  // above because it would split the header line.
  ctx->saf.push_back(SafMember{name, std::string((const char *)data, n)});
  return 1;
}

int pack_saf_write(PackCtx *ctx, const char *name) {
  std::string out;
  for (const SafMember &m : ctx->saf) {
    char line[32];
    // Sizes alone locate members: "23 release.txt" puts the next member 23 bytes after the "-"
    // line.
    snprintf(line, sizeof line, "%zu ", m.data.size());
    out += line;
    out += m.name;
    out += '\n';
  }
  out += "-\n";
  for (const SafMember &m : ctx->saf) out += m.data;
  return pack_write_file(ctx, name, out.data(), out.size());
}

int main(int argc, char **argv) {
  if (argc != 2 || !argv[1][0]) {
    fprintf(stderr, "usage: vl_packer <game folder>\n");
    return 2;
  }
  PackCtx ctx;
  ctx.dir = argv[1];
  if (ctx.dir.back() != '/') ctx.dir += '/';
  ctx.failed = 0;
  // The trailing "/" makes this create the game folder itself too.
  make_parents(ctx.dir);

  static const char release[] = "Vorlane starter data 1\n";
  // The - 1 leaves out the terminating NUL, giving 23 bytes.
  pack_saf_add(&ctx, "release.txt", release, sizeof release - 1);
  pack_hud(&ctx);
  // Must follow pack_hud, which adds "title.ppm"; members queued later would be missing.
  pack_saf_write(&ctx, "zzzz.saf");

  pack_tracks(&ctx);
  pack_bikes(&ctx);
  pack_sounds(&ctx);
  pack_models(&ctx);
  pack_fonts(&ctx);
  pack_startgate(&ctx);
  pack_scene(&ctx);
  if (ctx.failed) {
    fprintf(stderr, "vl_packer: the data pack is incomplete\n");
    return 1;
  }
  return 0;
}
