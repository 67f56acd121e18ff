/*
 * Logs each message and keeps a copy, cut if too long, in a ring whose write position moves on by
 * one per message. con_print raises the shown count up to its limit and puts off the next expiry;
 * con_expire lowers the count but leaves the text in place.
 */
#include "core/util/console.h"

#include <string.h>

#include "platform/wexo.h"
#include "shell/shell.h"

char con_ring[CON_LINES][CON_LINE_LEN];
int32_t con_head;
int32_t con_shown;
double con_hide_time;

void con_print(const char *message) {
  size_t len = strlen(message);
  if (len > 0 && message[len - 1] == '\n')
    wexo_log("%s", message);
  else
    wexo_log("%s\n", message);
  int32_t i = con_head;
  con_head = (i + 1) % CON_LINES;
  size_t n = len < CON_LINE_LEN - 1 ? len : CON_LINE_LEN - 1;
  memcpy(con_ring[i], message, n);
  con_ring[i][n] = 0;
  if (con_shown <= CON_MAX_SHOWN - 1) con_shown++;
  con_hide_time = game_clock + 2.0;
}

void con_clear(void) {
  memset(con_ring, 0, sizeof con_ring);
  con_head = 0;
  con_shown = 0;
  con_hide_time = 0;
}

void con_expire(double clock) {
  if (clock > con_hide_time && con_shown > 0) {
    con_shown--;
    con_hide_time = clock + 5.0;
  }
}

const char *con_line_back(int k) {
  // The second modulo lifts a negative remainder: head 0 and k 1 give -1, then 999.
  int idx = ((con_head - k) % CON_LINES + CON_LINES) % CON_LINES;
  return con_ring[idx];
}
