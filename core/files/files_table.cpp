// The data file table: every loose file of the data folders and every member of
// their ".saf" archives, sorted by name and then priority, built once per run.
#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/files/files_local.h"
#include "core/util/util.h"
#include "platform/wexo.h"

static GrowVec table;
static int table_built;
static const char **name_list;
static const char *const empty_list[1] = {nullptr};

int fs_table_max_files = 131072;
int fs_table_max_folders = 16384;

// One walk of a data folder. Every real folder (device and inode) is scanned once,
// whatever path reaches it, so links that fan out or loop cost nothing; the number
// of folders and of files is bounded, so a link to "/" ends in a logged warning.
struct ScanWalk {
  uint64_t *seen;  // open-addressed set of (dev, ino) keys; 0 marks a free slot
  size_t cap, used;
  int folders, index;
  size_t root_len;
  int folders_full, files_full;
};
enum { SCAN_MAX_DEPTH = 64 };

static uint64_t dir_key(const struct stat *st) {
  uint64_t k = (uint64_t)st->st_ino * 0x9E3779B97F4A7C15ull ^ ((uint64_t)st->st_dev << 1);
  return k ? k : 1;
}

static size_t slot_of(uint64_t k, size_t cap) { return (size_t)((k ^ (k >> 29)) & (cap - 1)); }

// 1 when the folder is new to this walk (and is now marked), 0 when seen or no memory.
// Keys are kept with their dev and ino beside them so that equal hashes never merge.
static int mark_folder(ScanWalk *w, const struct stat *st) {
  if (w->used * 2 >= w->cap) {
    size_t cap = w->cap ? w->cap * 2 : 256;
    uint64_t *t = (uint64_t *)calloc(cap * 3, sizeof(uint64_t));
    if (!t) return 0;
    for (size_t i = 0; i < w->cap; i++) {
      uint64_t k = w->seen[i * 3];
      if (!k) continue;
      size_t at = slot_of(k, cap);
      while (t[at * 3]) at = (at + 1) & (cap - 1);
      memcpy(&t[at * 3], &w->seen[i * 3], 3 * sizeof(uint64_t));
    }
    free(w->seen);
    w->seen = t;
    w->cap = cap;
  }
  uint64_t k = dir_key(st), dev = (uint64_t)st->st_dev, ino = (uint64_t)st->st_ino;
  size_t at = slot_of(k, w->cap);
  for (; w->seen[at * 3]; at = (at + 1) & (w->cap - 1))
    if (w->seen[at * 3] == k && w->seen[at * 3 + 1] == dev && w->seen[at * 3 + 2] == ino) return 0;
  w->seen[at * 3] = k;
  w->seen[at * 3 + 1] = dev;
  w->seen[at * 3 + 2] = ino;
  w->used++;
  return 1;
}

static FileEntry *rows(void) { return (FileEntry *)table.data; }

static int table_cmp(const void *a, const void *b) {
  const FileEntry *x = (const FileEntry *)a, *y = (const FileEntry *)b;
  int c = strcmp(x->name, y->name);
  if (c) return c;
  return (x->priority > y->priority) - (x->priority < y->priority);
}

static void scan_dir(ScanWalk *w, const char *folder, int depth) {
  DIR *d = opendir(folder);
  if (!d) return;
  size_t flen = strlen(folder);
  while (flen > 0 && folder[flen - 1] == '/') flen--;
  struct dirent *e;
  while ((e = readdir(d)) != nullptr) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (w->files_full) break;
    size_t nlen = strlen(e->d_name);
    char *path = (char *)malloc(flen + 1 + nlen + 1);
    if (!path) break;
    memcpy(path, folder, flen);
    path[flen] = '/';
    memcpy(path + flen + 1, e->d_name, nlen + 1);
    struct stat st;
    // Relative to the open folder: no walk down the whole path for every entry.
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) {
      free(path);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (depth < SCAN_MAX_DEPTH && mark_folder(w, &st)) {
        if (w->folders >= fs_table_max_folders) {
          if (!w->folders_full)
            wexo_log("Data folder %.900s: more than %d folders, the rest are not scanned\n",
                     fs_data_dir(w->index), fs_table_max_folders);
          w->folders_full = 1;
        } else {
          w->folders++;
          scan_dir(w, path, depth + 1);
        }
      }
      free(path);
      continue;
    }
    if (!S_ISREG(st.st_mode) || strlen(path) <= w->root_len) {
      free(path);
      continue;
    }
    if (table.count >= fs_table_max_files) {
      wexo_log("Data files: more than %d, the rest are not listed\n", fs_table_max_files);
      w->files_full = 1;
      free(path);
      break;
    }
    FileEntry row;
    row.path = path;
    row.name = path + w->root_len;
    row.offset = 0;
    row.size = st.st_size > 2147483647 ? 2147483647 : (int32_t)st.st_size;
    row.priority = w->index;
    if (!growvec_append(&table, &row)) free(path);
  }
  closedir(d);
}

static void scan_root(const char *folder, int index) {
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return;
  ScanWalk w;
  memset(&w, 0, sizeof w);
  w.index = index;
  w.root_len = strlen(folder);
  mark_folder(&w, &st);
  scan_dir(&w, folder, 0);
  free(w.seen);
}

// Heap copy of the name with runs of "/" collapsed.
static char *member_name(const char *text, size_t len) {
  char *out = (char *)malloc(len + 1);
  if (!out) return nullptr;
  size_t w = 0;
  for (size_t r = 0; r < len; r++) {
    if (text[r] == '/' && w > 0 && out[w - 1] == '/') continue;
    out[w++] = text[r];
  }
  out[w] = 0;
  return out;
}

static void drop_rows_from(int first) {
  for (int i = first; i < table.count; i++) free((void *)rows()[i].name);
  table.count = first;
}

// Reads one archive's header and appends its members with the given priority.
static void read_archive(Stream *s, const FileEntry *archive, int priority) {
  const char *path = archive->path;
  int64_t archive_size = archive->size;
  if (!fs_open_path(s, path, "rb")) return;
  int first = table.count;
  int64_t header = 0, data_at = 0;  // data_at: bytes of the members before this one
  char line[1024];
  int ok = 0;
  for (;;) {
    if (!fs_gets(s, line, sizeof line)) break;
    size_t len = strlen(line);
    if (len == 0 || line[len - 1] != '\n') break;  // too long, or no "-" line
    header += (int64_t)len;
    const char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    int neg = 0;
    const char *num = p;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    if (*p < '0' || *p > '9') {
      ok = num[0] == '-' && num[1] == '\n';
      break;
    }
    int64_t size = 0;
    while (*p >= '0' && *p <= '9' && size <= 2147483648LL) size = size * 10 + (*p++ - '0');
    if (*p >= '0' && *p <= '9') break;  // does not fit 32 bits
    if (neg) size = -size;
    if (size < 0 || size > 2147483647) break;  // a negative window would read wild
    const char *text = p + 1;                  // behind the one separator character
    if (*p == '\n') text = p;
    size_t tlen = strlen(text);
    if (tlen && text[tlen - 1] == '\n') tlen--;
    FileEntry row;
    row.path = path;
    row.name = member_name(text, tlen);
    row.offset = (int32_t)(data_at > 2147483647 ? 0 : data_at);  // made absolute below
    row.size = (int32_t)size;
    row.priority = priority;
    data_at += size;
    if (!row.name) continue;
    if (!growvec_append(&table, &row)) free((void *)row.name);
  }
  fs_close_in(s);
  if (!ok) {
    drop_rows_from(first);
    return;
  }
  // A member running past the archive's end, or beyond 32-bit offsets, damages it.
  if (header + data_at > archive_size || header + data_at > 2147483647) {
    drop_rows_from(first);
    return;
  }
  for (int i = first; i < table.count; i++) rows()[i].offset += (int32_t)header;
}

int fs_build_table(void) {
  if (table_built) return 1;
  table_built = 1;
  growvec_init(&table, (int32_t)sizeof(FileEntry));
  int folders = fs_data_dir_count();
  for (int i = 0; i < folders; i++) scan_root(fs_data_dir(i), i);
  heap_sort(table.data, table.count, table.elem_size, table_cmp);

  Stream *s = (Stream *)malloc(sizeof(Stream));
  int counter = folders;
  int before = table.count;
  for (int i = 0; i < before; i++) {
    const FileEntry *r = &rows()[i];
    size_t n = strlen(r->name);
    if (n <= 4 || strcmp(r->name + n - 4, ".saf") != 0) continue;
    FileEntry archive = *r;  // rows move when the table grows
    if (s) read_archive(s, &archive, counter);
    counter++;
  }
  free(s);
  heap_sort(table.data, table.count, table.elem_size, table_cmp);

  name_list = (const char **)malloc(sizeof(char *) * ((size_t)table.count + 1));
  if (!name_list) return 0;
  int k = 0;
  for (int i = 0; i < table.count; i++) {
    const char *nm = rows()[i].name;
    if (k > 0 && strcmp(name_list[k - 1], nm) == 0) continue;
    name_list[k++] = nm;
  }
  name_list[k] = nullptr;
  return 1;
}

const char *const *fs_list_files(void) {
  fs_build_table();
  return name_list ? name_list : empty_list;
}

const FileEntry *fs_table_rows(int *count) {
  fs_build_table();
  if (count) *count = table.count;
  return rows();
}

const FileEntry *fs_table_find(const char *name, int *gz) {
  fs_build_table();
  size_t n = strlen(name);
  for (int i = 0; i < table.count; i++) {
    const FileEntry *r = &rows()[i];
    if (!strcasecmp(r->name, name)) {
      *gz = 0;
      return r;
    }
    if (!strncasecmp(r->name, name, n) && !strcasecmp(r->name + n, ".gz")) {
      *gz = 1;
      return r;
    }
  }
  return nullptr;
}

void fs_reset_table(void) {
  if (!table_built) return;
  // Loose rows (a folder's priority) own their path; member rows own their name.
  int folders = fs_data_dir_count();
  for (int i = 0; i < table.count; i++) {
    FileEntry *r = &rows()[i];
    free((void *)(r->priority < folders ? r->path : r->name));
  }
  growvec_free(&table);
  free(name_list);
  name_list = nullptr;
  table_built = 0;
}

void fs_reset(void) {
  fs_reset_table();
  fs_reset_folders();
}
