// The console message ring: the last 1000 player messages, the newest few on show.
#ifndef CORE_CONSOLE_H
#define CORE_CONSOLE_H

#include <stdint.h>

enum { CON_LINES = 1000, CON_LINE_LEN = 128, CON_MAX_SHOWN = 5 };

extern char con_ring[CON_LINES][CON_LINE_LEN];
extern int32_t con_head;      // line the next message overwrites
extern int32_t con_shown;     // newest lines on show, 0..5
extern double con_hide_time;  // game_clock time after which one shown line may go

// Logs the message and puts it on show (cut to 127 characters in the ring).
void con_print(const char *message);
// Empties the ring (start-up).
void con_clear(void);
// Takes one shown line away once game_clock passes con_hide_time (every 5 s).
void con_expire(double game_clock);
// Line k back from the newest (k = 1 is the newest).
const char *con_line_back(int k);

#endif
