// Stand-ins for the bike functions that need the texture and model caches.
#include "sim/bike/bike.h"

Model *bike_mesh_load(const char *, const char *, int) { return nullptr; }
uint32_t bike_normal_map_find(const char *, const char *) { return 0; }
uint32_t bike_specular_map_find(const char *, const char *) { return 0; }
const char *bike_rider_texture_name(const Bike *) { return nullptr; }
const char *bike_head_texture_name(const Bike *) { return nullptr; }
const char *bike_bike_texture_name(const Bike *) { return nullptr; }
const char *bike_wheel_texture_name(const Bike *) { return nullptr; }
