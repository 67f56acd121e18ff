// Stand-in: downed-rider limbs and dab decay.
struct Bike;
void rider_limbs_step(Bike *) {}
