// Test seams of the platform library: a virtual clock for in-process runs of the
// main loop. The game itself never sets these.
#ifndef WEXO_TEST_H
#define WEXO_TEST_H
#include <stdint.h>

typedef int (*WexoClockFn)(int64_t *seconds, int32_t *microseconds);
typedef void (*WexoSleepFn)(int64_t seconds, int32_t microseconds);
// Null hooks restore the real clock and sleep.
void wexo_set_clock_hooks(WexoClockFn clock_fn, WexoSleepFn sleep_fn);

// System key names come from this function (scan code 0..511 -> name, "" for none)
// instead of SDL; null restores SDL. The table is refilled on its next use.
typedef const char *(*WexoKeyNameFn)(int scan);
void wexo_set_key_name_provider(WexoKeyNameFn fn);

// The next count calls of wexo_gl_begin_frame return null (a window never ready).
void wexo_test_refuse_frames(int count);

#endif
