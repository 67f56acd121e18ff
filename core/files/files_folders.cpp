// Data folders: the per-user home folder and the game data folder, renames,
// opening the home folder on the desktop, and the start-up data check.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/files_local.h"
#include "core/util/digest.h"
#include "platform/wexo.h"

static char *data_dirs[FS_MAX_FOLDERS + 1];
static int data_dir_count;
static int data_dirs_built;
static int have_home;

char *path_join(const char *first, const char *second) {
  if (!first || !second) return nullptr;
  size_t a = strlen(first), b = strlen(second);
  char *out = (char *)malloc(a + b + 1);
  if (!out) return nullptr;
  memcpy(out, first, a);
  memcpy(out + a, second, b + 1);
  size_t w = 0;
  for (size_t r = 0; out[r]; r++) {
    char c = out[r] == '\\' ? '/' : out[r];
    if (c == '/' && w > 0 && out[w - 1] == '/') continue;
    out[w++] = c;
  }
  out[w] = 0;
  return out;
}

// $XDG_DATA_HOME when set and absolute, else ~/.local/share.
static char *user_data_folder(void) {
  const char *xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return path_join(xdg, "/Vorlane/");
  const char *home = getenv("HOME");
  char buf[4096];
  if (!home || !home[0]) {
    struct passwd pw, *res = nullptr;
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) != 0 || !res || !res->pw_dir) return nullptr;
    home = res->pw_dir;
  }
  if (home[0] != '/') return nullptr;
  return path_join(home, "/.local/share/Vorlane/");
}

static char *program_folder(void) {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || n >= (ssize_t)sizeof buf) return nullptr;  // failed or cut
  buf[n] = 0;
  char *slash = strrchr(buf, '/');
  if (!slash) return nullptr;
  *slash = 0;
  return path_join(buf, "/");
}

static void build_dirs(void) {
  data_dirs_built = 1;
  data_dir_count = 0;
  char *home = user_data_folder();
  if (home) {
    data_dirs[data_dir_count++] = home;
    have_home = 1;
  }
  // An empty VL_HOME would make the root of the file system the data folder.
  const char *vl = getenv("VL_HOME");
  char *second = (vl && vl[0]) ? path_join(vl, "/") : program_folder();
  if (second) data_dirs[data_dir_count++] = second;
  data_dirs[data_dir_count] = nullptr;
}

const char *fs_data_dir(int index) {
  if (!data_dirs_built) build_dirs();
  if (index < 0 || index >= data_dir_count) return nullptr;
  return data_dirs[index];
}

int fs_data_dir_count(void) {
  if (!data_dirs_built) build_dirs();
  return data_dir_count;
}

const char *fs_home_folder(void) {
  if (!data_dirs_built) build_dirs();
  return have_home ? data_dirs[0] : nullptr;
}

int fs_name_safe(const char *name) {
  if (!name || name[0] == '/' || name[0] == '\\') return 0;
  const char *part = name;
  for (const char *p = name;; p++) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return 0;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return 1;
}

// Every prefix of the path that ends before a "/" (failures ignored).
static void make_folders(const char *path) {
  char buf[FS_PATH_MAX];
  size_t n = strlen(path);
  if (n >= sizeof buf) return;
  memcpy(buf, path, n + 1);
  for (size_t i = 1; i < n; i++) {
    if (buf[i] != '/' || buf[i - 1] == '/') continue;
    buf[i] = 0;
    mkdir(buf, 0777);
    buf[i] = '/';
  }
}

void fs_make_parent_folders(const char *path) { make_folders(path); }

// "@name" in the home folder (folder 0), anything else as given; 0 when it does not fit.
static int rename_path(char *out, const char *name) {
  if (name[0] != '@') {
    if (strlen(name) > FS_AT_MAX) return 0;
    strcpy(out, name);
    return 1;
  }
  const char *dir = fs_data_dir(0);
  if (!dir || !fs_name_safe(name + 1)) return 0;
  int n = snprintf(out, FS_AT_MAX + 1, "%s%s", dir, name + 1);
  return n >= 0 && n <= FS_AT_MAX;
}

int fs_rename(const char *old_name, const char *new_name) {
  char from[FS_AT_MAX + 1], to[FS_AT_MAX + 1];
  if (!old_name || !new_name || !rename_path(from, old_name) || !rename_path(to, new_name)) return 0;
  // Never replace an existing file: the game expects rename to fail then.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return 0;
  // File systems without the no-replace flag: a hard link fails on an existing target.
  struct stat st;
  if (lstat(from, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  if (link(from, to) != 0) return 0;
  unlink(from);
  return 1;
}

void fs_open_home_folder(void) {
  const char *home = fs_home_folder();
  if (!home) return;
  make_folders(home);
  char path[FS_PATH_MAX];
  size_t n = strlen(home);
  if (n >= sizeof path) return;
  memcpy(path, home, n + 1);
  while (n > 1 && path[n - 1] == '/') path[--n] = 0;
  // Argument vector, no shell: the path comes from the environment. The middle
  // process exits at once so that the opener is never left as a zombie.
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      int fd = open("/dev/null", O_RDWR);
      if (fd >= 0) {
        dup2(fd, 0);
        dup2(fd, 1);
      }
      char *argv[] = {(char *)"xdg-open", path, nullptr};
      execvp("xdg-open", argv);
      _exit(127);
    }
    _exit(0);
  }
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

int fs_data_digest(const char *folder, uint8_t out[20]) {
  char path[FS_PATH_MAX];
  if (!folder) return 0;
  int n = snprintf(path, sizeof path, "%szzzz.saf", folder);
  if (n < 0 || n >= (int)sizeof path) return 0;
  // A plain open of the real path: the check runs before anything needs the file table.
  Stream *s = (Stream *)malloc(sizeof(Stream));
  if (!s) return 0;
  if (!fs_open_path(s, path, "rb")) {
    free(s);
    return 0;
  }
  Ripemd160Context c;
  rmd160_init(&c);
  uint8_t block[256];
  int total = 0;
  while (total < 1048576) {
    int got = fs_read(s, block, sizeof block);
    if (got <= 0) break;
    rmd160_update(&c, block, (size_t)got);
    total += got;
  }
  fs_close(s);
  memcpy(out, rmd160_final(&c)->digest, 20);
  return 1;
}

int fs_find_data_expect(const char *digest_hex) {
  const char *home = fs_home_folder();
  if (home) {
    make_folders(home);
    char log[FS_PATH_MAX];
    int n = snprintf(log, sizeof log, "%slastlog.txt", home);
    if (n > 0 && n < (int)sizeof log) wexo_log_name(log);
  }
  for (int i = 0; fs_data_dir(i); i++) {
    uint8_t d[20];
    if (fs_data_digest(fs_data_dir(i), d) && digest_hex_equal(digest_hex, d)) return 1;
  }
  return 0;
}

int fs_find_data(void) { return fs_find_data_expect(VORLANE_DATA_DIGEST); }

void fs_reset_folders(void) {
  for (int i = 0; i < data_dir_count; i++) free(data_dirs[i]);
  data_dir_count = 0;
  data_dirs_built = 0;
  have_home = 0;
}
