// The platform clock: 64-bit monotonic seconds and microseconds, and sleeping.
#include "platform/wexo.h"
#include "platform/wexo_test.h"

#include <errno.h>
#include <time.h>

// Reads the time and sleeps through the system, unless a hook is installed to take the call
// instead; a null hook restores the system's own.
static WexoClockFn clock_hook;
static WexoSleepFn sleep_hook;

void wexo_set_clock_hooks(WexoClockFn clock_fn, WexoSleepFn sleep_fn) {
  clock_hook = clock_fn;
  sleep_hook = sleep_fn;
}

int wexo_time(int64_t *seconds, int32_t *microseconds) {
  if (clock_hook) return clock_hook(seconds, microseconds);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  *seconds = (int64_t)ts.tv_sec;
  *microseconds = (int32_t)(ts.tv_nsec / 1000);
  return 1;
}

void wexo_sleep(int64_t seconds, int32_t microseconds) {
  if (seconds < 0 || (seconds == 0 && microseconds <= 0)) return;
  if (sleep_hook) {
    sleep_hook(seconds, microseconds);
    return;
  }
  struct timespec ts;
  // Whole seconds are carried over because nanosleep rejects a billion nanoseconds or more:
  // 2500000 microseconds become 2 s and 500000000 ns.
  ts.tv_sec = (time_t)(seconds + microseconds / 1000000);
  ts.tv_nsec = (long)(microseconds % 1000000) * 1000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
