// Bytes as a font image: the first two bytes give the size (1..64 each), the rest the RGBA
// pixels (missing ones transparent). The cell layout is read for the main font's characters,
// then the font measures text and draws a plate as the digit font.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/image/image.h"
#include "core/ui/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  int w = data[0] % 64 + 1, h = data[1] % 64 + 1;
  size_t n = img_chain_pixels(w, h) * 4;
  uint8_t *px = (uint8_t *)calloc(n, 1);
  size_t body = size - 2 < (size_t)w * h * 4 ? size - 2 : (size_t)w * h * 4;
  memcpy(px, data + 2, body);
  char chars[95];
  for (int i = 0; i < 94; i++) chars[i] = (char)('!' + i);
  chars[94] = 0;
  font_layout(&font_main, px, w, h, chars);
  img_build_mips_rgba(px, w, h);
  for (int c = 0; c < 256; c++)
    for (int k = 0; k < 4; k++)
      if (!(font_main.glyph[c][k] >= 0 && font_main.glyph[c][k] <= 1)) __builtin_trap();
  (void)text_width("Lap 1/3\tBest 1:02.34\nPos 12th");

  // The same layout as the digit font, drawn into a plate.
  font_numbers = font_main;
  font_main.pixels = nullptr;
  static uint8_t plate[40 * 24 * 4];
  memset(plate, 0, sizeof plate);
  text_render_rgba(plate, 40, 24, 1, 0.5f, 0.25f, 1, "0123456789!~");
  free(font_numbers.pixels);
  memset(&font_numbers, 0, sizeof font_numbers);
  return 0;
}
