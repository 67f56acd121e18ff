// Menu screens.
#ifndef SHELL_MENU_H
#define SHELL_MENU_H

#include "core/ui/ui.h"

void menu_draw(void);
void menu_key(int code);
// The open screen's hit list (screens 0-13 and 16), or null.
UiHitList menu_hit_list(int screen);
// Nonzero while a control waits for a key or axis (the rebinding capture).
int menu_capture_active(void);
// Ends the capture: binds the waiting control to the key name (null cancels).
void menu_capture_end(const char *key_name, int code);
// Reads the watched axes and binds the waiting control to a moved one.
void menu_capture_poll_axes(void);

#endif
