// Saving the edited track as one whole: every file goes to a temporary beside
// its target, and only when all were written are they renamed into place, so a
// failed save leaves the previous track as it was. The scene export ("p") sits
// here too, since the ground it describes is the "terrain.png" the save wrote.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "editor/editor_pov.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

namespace {

// Temporaries and backups are only ever unlinked, never removed as folders: a
// folder of such a name is the user's, and it makes the save fail instead.
const char *const temp_suffix = ".new~";
const char *const backup_suffix = ".old~";

// One file of the save: written as path + temp_suffix, renamed onto path.
struct StagedFile {
  char *path;
  char *name;  // inside the track folder, for messages
};

struct SaveRun {
  char dir[FS_PATH_MAX];  // the track folder's real path, "/"-terminated
  GrowVec staged;         // of StagedFile
};

// The height range "terrain.png" in the save folder was written with (or, before
// any save, the range the loaded heights came with).
float range_lo, range_hi;
int range_saved;

char *str_join3(const char *a, const char *b, const char *c) {
  size_t n = strlen(a) + strlen(b) + strlen(c) + 1;
  char *p = (char *)xmalloc(n);
  snprintf(p, n, "%s%s%s", a, b, c);
  return p;
}

void cant_open(const char *name) {
  char msg[TRACK_NAME_MAX + 32];
  snprintf(msg, sizeof msg, "Can't open '%.200s'\n", name);
  con_print(msg);
}

void stage_add(SaveRun *r, const char *name) {
  StagedFile f;
  f.path = str_join3(r->dir, name, "");
  f.name = str_join3(name, "", "");
  growvec_append(&r->staged, &f);
}

StagedFile *staged(SaveRun *r, int i) { return &((StagedFile *)r->staged.data)[i]; }

void run_free(SaveRun *r, int remove_temps) {
  for (int i = 0; i < r->staged.count; i++) {
    StagedFile *f = staged(r, i);
    if (remove_temps) {
      char *tmp = str_join3(f->path, temp_suffix, "");
      unlink(tmp);
      free(tmp);
    }
    free(f->path);
    free(f->name);
  }
  growvec_free(&r->staged);
}

// The track folder under the first data folder that takes a new file there
// (the home folder when there is one), as "@" writes would go.
int save_folder(char *out, size_t cap) {
  if (!track_name_ok(track_folder)) return 0;
  for (int k = 0; fs_data_dir(k); k++) {
    char *d = path_join(fs_data_dir(k), track_folder);
    if (!d) return 0;
    int fit = snprintf(out, cap, "%s/", d) < (int)cap;
    free(d);
    if (!fit) return 0;
    char *probe = str_join3(out, ".save-probe", temp_suffix);
    Stream s;
    int made = fs_create_new(&s, probe, 0644);
    if (made) fs_close_in(&s);
    unlink(probe);
    free(probe);
    if (made) return 1;
  }
  return 0;
}

// Writes r->dir + name + temp_suffix through writer; on failure the message of
// the file and 0.
int stage_stream(SaveRun *r, const char *name, int (*writer)(Stream *, void *), void *arg) {
  char *tmp = str_join3(r->dir, name, temp_suffix);
  Stream s;
  int ok = fs_create_new(&s, tmp, 0644);
  if (ok) {
    ok = writer(&s, arg);
    if (fs_flush(&s) != 0 || ferror(s.file)) ok = 0;
    if (fs_close_in(&s) != 0) ok = 0;
  }
  if (ok) {
    stage_add(r, name);
  } else {
    unlink(tmp);
    cant_open(name);
  }
  free(tmp);
  return ok;
}

int write_billboards(Stream *s, void *) { return billboards_write(s); }
int write_gates(Stream *s, void *) { return gates_write(s); }
int write_statues(Stream *s, void *) { return statues_write(s); }

struct Bytes {
  const char *data;
  int32_t len;
};

int write_bytes(Stream *s, void *arg) {
  const Bytes *b = (const Bytes *)arg;
  return fs_write(s, b->data, b->len) == b->len;
}

int copy_from(Stream *s, void *arg) {
  Stream *in = (Stream *)arg;
  char buf[16384];
  int n;
  while ((n = fs_read(in, buf, (int)sizeof buf)) > 0)
    if (fs_write(s, buf, n) != n) return 0;
  return !fs_damaged(in);
}

int is_staged(SaveRun *r, const char *name) {
  for (int i = 0; i < r->staged.count; i++)
    if (strcmp(staged(r, i)->name, name) == 0) return 1;
  return 0;
}

int ends_with(const char *s, const char *tail) {
  size_t a = strlen(s), b = strlen(tail);
  return a >= b && strcmp(s + a - b, tail) == 0;
}

// The track's other files, found in the lower data folders, are copied into the
// save folder too, so that it holds the whole track on its own (to pass on, or
// to keep when the data folder changes).
int stage_rest_of_folder(SaveRun *r) {
  const char *const *names = fs_list_files();
  if (!names) return 1;
  size_t fl = strlen(track_folder);
  for (int i = 0; names[i]; i++) {
    const char *n = names[i];
    if (strncmp(n, track_folder, fl) != 0 || n[fl] != '/' || !n[fl + 1]) continue;
    char rel[FS_PATH_MAX];
    if (snprintf(rel, sizeof rel, "%s", n + fl + 1) >= (int)sizeof rel) continue;
    // a gzip file is read (and kept) as its plain form
    if (ends_with(rel, ".gz")) rel[strlen(rel) - 3] = 0;
    if (!*rel || ends_with(rel, temp_suffix) || ends_with(rel, backup_suffix) || ends_with(rel, ".tmp") ||
        strcmp(rel, "track.pov") == 0 || is_staged(r, rel))
      continue;
    char *dest = str_join3(r->dir, rel, "");
    struct stat st;
    int present = lstat(dest, &st) == 0;
    if (!present) {
      char *gz = str_join3(dest, ".gz", "");
      present = lstat(gz, &st) == 0;
      free(gz);
    }
    free(dest);
    if (present) continue;
    char *at = str_join3("@", track_folder, "/");
    char *src = str_join3(at, rel, "");
    free(at);
    Stream *in = fs_open(src, "rb");
    free(src);
    if (!in) continue;  // listed but gone: nothing to keep
    int ok = stage_stream(r, rel, copy_from, in);
    fs_close(in);
    if (!ok) return 0;
  }
  return 1;
}

// Renames every temporary onto its file. A target that cannot be replaced is
// found before anything moves; a rename that still fails puts back the files
// already replaced (from hard-linked backups) and removes the new ones.
int commit_run(SaveRun *r) {
  int n = r->staged.count;
  for (int i = 0; i < n; i++) {
    struct stat st;
    if (lstat(staged(r, i)->path, &st) == 0 && S_ISDIR(st.st_mode)) {
      cant_open(staged(r, i)->name);
      return 0;
    }
  }
  // 0 new file, 1 replaced with a backup, 2 replaced without one
  char *how = (char *)xmalloc((size_t)(n > 0 ? n : 1));
  int done = 0, ok = 1;
  for (; done < n; done++) {
    StagedFile *f = staged(r, done);
    char *tmp = str_join3(f->path, temp_suffix, "");
    char *old = str_join3(f->path, backup_suffix, "");
    struct stat st;
    how[done] = 0;
    if (lstat(f->path, &st) == 0) {
      unlink(old);
      how[done] = link(f->path, old) == 0 ? 1 : 2;
    }
    int moved = rename(tmp, f->path) == 0;
    free(tmp);
    free(old);
    if (!moved) {
      cant_open(f->name);
      ok = 0;
      break;
    }
  }
  for (int i = 0; i < done; i++) {
    StagedFile *f = staged(r, i);
    char *old = str_join3(f->path, backup_suffix, "");
    if (!ok && how[i] == 1) rename(old, f->path);
    else if (!ok && how[i] == 0) unlink(f->path);
    else if (how[i] == 1) unlink(old);
    free(old);
  }
  if (!ok && done < n && how[done] == 1) {
    char *old = str_join3(staged(r, done)->path, backup_suffix, "");
    unlink(old);
    free(old);
  }
  free(how);
  return ok;
}

}  // namespace

void editor_save_loaded(const Terrain *t) {
  range_lo = t ? t->min_height : 0.0f;
  range_hi = t ? t->max_height : 0.0f;
  range_saved = 0;
}

int editor_save_track(void) {
  Terrain *t = ed.terrain;
  SaveRun r;
  growvec_init(&r.staged, (int32_t)sizeof(StagedFile));
  if (!t || !save_folder(r.dir, sizeof r.dir)) {
    cant_open("terrain.hf");
    return 0;
  }
  // In the order the files have always been written; nothing is renamed yet.
  int ok = stage_stream(&r, "billboards", write_billboards, nullptr) &&
           stage_stream(&r, "timing_gates", write_gates, nullptr);
  float lo = t->min_height, hi = t->max_height;
  if (ok) {
    const char *names[TERRAIN_SAVE_FILES];
    int count = terrain_save_files(t, r.dir, temp_suffix, names);
    for (int i = 0; i < count; i++) stage_add(&r, names[i]);
    ok = count > 0;
    lo = t->min_height;
    hi = t->max_height;
  }
  ok = ok && stage_stream(&r, "statues", write_statues, nullptr);
  if (ok) {
    Bytes b;
    char *text = editor_edinfo_format(&b.len);
    b.data = text;
    ok = stage_stream(&r, "edinfo", write_bytes, &b);
    free(text);
  }
  ok = ok && stage_rest_of_folder(&r);
  ok = ok && commit_run(&r);
  run_free(&r, !ok);
  if (!ok) rmdir(r.dir);  // only when the save made it and it stayed empty
  if (ok) {
    range_lo = lo;
    range_hi = hi;
    range_saved = 1;
  }
  return ok;
}

void editor_save(void) {
  editor_set_status(editor_save_track() ? "Saved!" : "Save failed!");
}

int editor_pov_export_track(void) {
  char dir[FS_PATH_MAX];
  if (!ed.terrain || !save_folder(dir, sizeof dir)) {
    con_print("Can't open 'track.pov'\n");
    return 0;
  }
  if (!range_saved) {
    char *png = str_join3(dir, "terrain.png", "");
    struct stat st;
    if (stat(png, &st) != 0) con_print("track.pov: save the track first, there is no 'terrain.png' beside it\n");
    free(png);
  }
  dir[strlen(dir) - 1] = 0;  // editor_pov_save wants the folder without its "/"
  return editor_pov_save(dir, ed.terrain, range_lo, range_hi);
}

void editor_pov_export(void) {
  editor_set_status(editor_pov_export_track() ? "Pov!" : "Pov failed!");
}
