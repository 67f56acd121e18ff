// The player's handling, assist and suspension settings pushed into a bike.
#ifndef RACE_RIDER_SETTINGS_H
#define RACE_RIDER_SETTINGS_H

struct Bike;

// Applies every rider setting of the settings records to the bike through its clamped
// setters, converting menu units (percent, degrees, miles per hour). Arcade physics stays
// off while the race server forbids it. Robots and remote riders keep their defaults.
void bike_setup_apply(Bike *b);

#endif
