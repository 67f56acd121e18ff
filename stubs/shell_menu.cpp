// Stand-in: menu screens.
#include "shell/menu.h"
void menu_draw(void) {}
void menu_key(int) {}
UiHitList menu_hit_list(int) { return nullptr; }
int menu_capture_active(void) { return 0; }
void menu_capture_end(const char *, int) {}
void menu_capture_poll_axes(void) {}
