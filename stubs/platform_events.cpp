// Stand-in: the input event ring.
#include "platform/wexo.h"
// Posted events are dropped, and the three readers return 0 with their outputs unwritten, so a
// loop reading until 0 ends at once.
void wexo_post_event(WexoWindow *, int, int, int64_t, int32_t) {}
void wexo_post_event_now(WexoWindow *, int, int) {}
int wexo_next_event(WexoWindow *, int *, int *) { return 0; }
int wexo_next_event_timed(WexoWindow *, int *, int *, int64_t *, int32_t *) { return 0; }
int wexo_next_event_before(WexoWindow *, int *, int *, int64_t, int32_t) { return 0; }
