// Stand-in: the parts of the packed bike state the network client calls. Weak, so
// the packed-state module's own definitions replace them when it is linked.
#include <string.h>
#include "sim/bike/bike_state.h"
__attribute__((weak)) int bike_state_size(int version) { return version == 4 ? 26 : version == 5 ? 39 : 0; }
__attribute__((weak)) void bike_state_pack(const Bike *, uint8_t *out) { memset(out, 0, BIKE_STATE_SIZE); }
__attribute__((weak)) void bike_state_history_push(int, int, const uint8_t *) {}
__attribute__((weak)) void bike_state_history_clear(void) {}
