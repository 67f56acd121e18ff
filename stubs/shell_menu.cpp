// Stand-in: menu screens.
#include "shell/console.h"
#include "shell/menu.h"
#include "shell/shell.h"
void menu_draw(void) {}
// Until the menu screens exist, the console screen (16) still takes its keys.
void menu_key(int code) {
  if (menu_screen == 16) console_input(code);
}
UiHitList menu_hit_list(int) { return nullptr; }
int menu_capture_active(void) { return 0; }
void menu_capture_end(const char *, int) {}
void menu_capture_poll_axes(void) {}
static char console_text[120];
UiTextEntry menu_console_input = {"> ", 119, console_text, 0, 1, UI_RECT_NONE};
int menu_console_scroll;
