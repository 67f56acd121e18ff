// The console screen's commands and chat.
#ifndef SHELL_CONSOLE_H
#define SHELL_CONSOLE_H

#include "core/ui/ui.h"

// The console screen's entry line ("> ", 119 characters) and its scroll-back (0..950
// lines back from the newest); the console screen draws them.
extern UiTextEntry menu_console_input;
extern int menu_console_scroll;

// Key handler of the console screen: history keys, scroll-back, Enter runs the line
// (a "/" or "\" command, else chat); other codes edit the line.
void console_input(int code);
// Forgets the history and the chat timer (start-up, tests).
void console_reset(void);
// Writes "@<track folder>.trackinfo" for the loaded track; 1 when written.
int trackinfo_write(void);

#endif
