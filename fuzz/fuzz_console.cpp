// Typed console lines: bytes become key codes of the console screen (a byte 0xff then
// picks one of the menu keys: history, scroll-back, Enter), so lines, commands with any
// arguments and history browsing run in every order. The line stays within its bounds.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/util/console.h"
#include "shell/console.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  static int once;
  if (!once) {
    once = 1;
    for (int i = 0; i < MK_COUNT; i++) menu_keys[i] = 0x1000 + i;
  }
  console_reset();
  menu_console_input.text[0] = 0;
  menu_console_input.cursor = 0;
  menu_console_scroll = 0;
  game_clock = 100;
  for (size_t i = 0; i < size; i++) {
    int code = data[i];
    if (code == 0xff && i + 1 < size) {
      static const int keys[] = {MK_UP, MK_DOWN, MK_PAGE_UP, MK_PAGE_DOWN, MK_ENTER, MK_KEYPAD_ENTER};
      code = menu_keys[keys[data[++i] % 6]];
    }
    console_input(code);
    game_clock += 1.5;
    if (strlen(menu_console_input.text) > 119 || menu_console_scroll < 0 || menu_console_scroll > 950) abort();
  }
  return 0;
}
