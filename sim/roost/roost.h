// Roost: clods and spray thrown by wheels that slide on loose ground, flown as
// slots of the particle pool (world/track/objects.h) with their billboards.
// A clod lowers the ground where it is thrown and raises it where it lands,
// scaled by the erosion factor (roost_erode); roost_frequency (0..1000) sets how
// many clods a wheel may throw per roost slot and tick (frequency / 100).
#ifndef SIM_ROOST_H
#define SIM_ROOST_H

struct Bike;
struct RoostType;
struct WheelContact;

// Per tick per bike, before the world step; simulated is 0 for bikes driven by
// received or recorded states (their wheel contact is recomputed here).
void roost_emit_step(Bike *bike, int simulated);
// One wheel: up to n clods per roost slot of the tile under its contact, the
// dirt fan limited to limit radians.
void roost_emit_wheel(WheelContact *wheel, int simulated, int n, float limit);
// Takes a free slot for a clod carrying amount feet of material (0..0.25) and
// digs that much from the ground; 1, or 0 when the pool is empty (or the clod
// is not finite; nothing is dug then).
int roost_spawn(const float pos[3], const float vel[3], float amount, const RoostType *type);
// Moves every flying clod one tick; a clod that falls below the ground (or
// leaves the height field) lands, puts its material back and frees its slot.
void roost_update(void);
// Clods in flight.
int roost_active_count(void);

#endif
