// The "ct03" riding-line reader on arbitrary text: no point read may be
// non-finite, the halved statistics stay in range, and what it took writes out
// and reads back to the same text.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/files/files.h"
#include "race/robot/lines.h"

static char *slurp(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *buf = (char *)malloc((size_t)n + 1);
  if (fread(buf, 1, (size_t)n, f) != (size_t)n) n = 0;
  buf[n] = 0;
  fclose(f);
  return buf;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  static char path[64];
  if (!path[0]) snprintf(path, sizeof path, "/tmp/vl_fuzz_lines_%d", (int)getpid());
  if (size > (1u << 20)) return 0;
  // The layout follows the file's own row count (1..64), so that most inputs match it.
  int rows = 2;
  fs_open_memory(&s, data, (int32_t)size);
  if (fs_scanf(&s, "ct03 %d", &rows) != 1 || rows < 1 || rows > 64) rows = 2;
  lines_create("fuzz", (rows + 1) / 2, rows / 2);
  fs_open_memory(&s, data, (int32_t)size);
  lines_read_stream(&s);
  for (int r = 0; r < lines_rows(); r++)
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineSlot *l = &line_slots[r][i];
      if (l->tests < 0 || l->tests > LINE_COUNT_CAP || l->failures < 0 || l->failures > LINE_COUNT_CAP ||
          l->sum_two_section_time < 0 || l->sum_two_section_time > LINE_SUM_CAP)
        abort();
      for (int k = 0; k < l->count; k++)
        if (!isfinite(l->points[k].x) || !isfinite(l->points[k].speed)) abort();
      (void)line_slot_expected_time(l);
    }
  lines_prune();
  line_picks_compute();
  if (lines_save_path(path)) {
    char *first = slurp(path);
    if (first) {
      fs_open_memory(&s, first, (int32_t)strlen(first));
      lines_clear();
      lines_read_stream(&s);
      lines_save_path(path);
      char *second = slurp(path);
      if (second && strcmp(first, second) != 0) abort();
      free(second);
      free(first);
    }
  }
  lines_free();
  return 0;
}
