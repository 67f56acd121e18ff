// The ".saf" archive header reader, through the file table build, then every
// member read through its window.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/files/files_local.h"

static char folder[64];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (!folder[0]) {
    snprintf(folder, sizeof folder, "/tmp/vl_fuzz_saf_%d", (int)getpid());
    char home[96];
    snprintf(home, sizeof home, "%s/xdg", folder);
    mkdir(folder, 0777);
    setenv("VL_HOME", folder, 1);
    setenv("XDG_DATA_HOME", home, 1);  // not created: the data folder is all there is
  }
  if (size > (1u << 20)) return 0;
  char path[128];
  snprintf(path, sizeof path, "%s/a.saf", folder);
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  fs_reset();
  fs_build_table();
  int n;
  const FileEntry *rows = fs_table_rows(&n);
  for (int i = 0; i < n; i++) {
    if (rows[i].priority < fs_data_dir_count()) continue;
    if (rows[i].offset < 0 || rows[i].size < 0 || (int64_t)rows[i].offset + rows[i].size > (int64_t)size)
      abort();  // a member outside its archive
    char name[1100];
    snprintf(name, sizeof name, "@%s", rows[i].name);
    if (!fs_open_in(&s, name, "rb")) continue;
    uint8_t buf[512];
    while (fs_read(&s, buf, sizeof buf) > 0) {
    }
    fs_close_in(&s);
  }
  fs_list_files();
  return 0;
}
