// Menu screens.
#ifndef SHELL_MENU_H
#define SHELL_MENU_H

struct UiHitList;

void menu_draw(void);
void menu_key(int code);
// The open screen's hit list (screens 0-13 and 16), or null.
UiHitList *menu_hit_list(int screen);
// Nonzero while a control waits for a key or axis (rebinding capture).
int menu_capture_active(void);

#endif
