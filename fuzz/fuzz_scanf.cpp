// The formatted input on arbitrary text, with the formats of the game's readers
// and every conversion; buffers are sized to the widths as callers must.
#include <stdint.h>
#include <string.h>

#include "core/files/files.h"

// One byte, modulo 12, picks a call that reads on from the same stream, so the input itself
// decides the order of formats, for at most 200 rounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  int i1, i2, i3, n;
  short h;
  float f1;
  double d1;
  long double l1;
  char s1[64], s2[16];
  for (int round = 0; round < 200; round++) {
    int32_t before = s.pos;
    int pick = fs_getc(&s);
    if (pick < 0) break;
    switch (pick % 12) {
      case 0: fs_scanf(&s, "%d %i %o", &i1, &i2, &i3); break;
      case 1: fs_scanf(&s, "%x%X%n", &i1, &i2, &n); break;
      case 2: fs_scanf(&s, "%f %lf %Lf", &f1, &d1, &l1); break;
      case 3: fs_scanf(&s, "%63s %15c", s1, s2); break;
      case 4: fs_scanf(&s, "%63[^\n]%n", s1, &n); break;
      case 5: fs_scanf(&s, "KQ%d %5d%3f%2i", &i1, &i2, &f1, &i3); break;
      case 6: fs_skip_comments(&s); break;
      case 7: fs_read_int(&s); break;
      case 8: fs_scanf(&s, "%hd%hn%%", &h, &h); break;
      // A "]" placed first, or right after "^", belongs to the set instead of closing it, and the
      // last "-" is literal. Width 15 plus the terminator fills s2 exactly.
      case 9: fs_scanf(&s, "%*d%*f%*s%*[a-z]%*c%n", &n); break;
      case 10: fs_scanf(&s, "%15[]a-z-]%15[^]0-9]", s2, s1); break;
      default: fs_scanf(&s, " #%*[^\n]%n %hi %Lf", &n, &h, &l1); break;
    }
    // Ends the loop when a round, selector byte included, moved nothing and no character is
    // waiting in pushback.
    if (s.pos == before && s.pushback < 0) break;
  }
  return 0;
}
