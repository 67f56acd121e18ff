// Stand-ins for the bike's texture names, until the texture cache knows names.
#include "sim/bike/bike.h"

const char *bike_rider_texture_name(const Bike *) { return nullptr; }
const char *bike_head_texture_name(const Bike *) { return nullptr; }
const char *bike_bike_texture_name(const Bike *) { return nullptr; }
const char *bike_wheel_texture_name(const Bike *) { return nullptr; }
