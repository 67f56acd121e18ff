// Rider settings: menu values (percent, degrees, mph) into the bike's own units.
#include "race/rider_settings.h"

#include "race/net/net.h"
#include "shell/config.h"
#include "sim/bike/bike.h"

// Copies the player's menu settings into one bike, turning menu units into the units its setters
// take. bike_setup_apply reads the cfg_ records anew on each call, so a changed setting reaches
// the bike only when it is called again.
static float setting(const UiSlider &s) { return (float)s.value; }

void bike_setup_apply(Bike *b) {
  if (!b) return;
  bike_leveling_set(b, setting(cfg_leveling));
  bike_roll_damping_set(b, setting(cfg_roll_damping));
  // Degrees to radians: 45 becomes about 0.785.
  bike_roll_limit_angle_set(b, (float)(cfg_roll_limit_angle.value * 0.017453292519943295));
  bike_roll_limit_factor_set(b, setting(cfg_roll_limit_factor));
  bike_steering_damping_set(b, setting(cfg_steering_damping));
  bike_steering_strength_set(b, setting(cfg_steering_strength));
  bike_max_steering_force_set(b, setting(cfg_max_steering_force));
  // The server's ban wins over the menu without changing the stored choice.
  bike_arcade_set(b, net_arcade_forbidden() ? 0 : cfg_arcade.current);
  bike_front_abs_set(b, cfg_front_brake.current);
  bike_rear_abs_set(b, cfg_rear_brake.current);
  // "No", "Yes", "Front Only": no stop, engine and brake, brake only
  static const int wheelie_modes[3] = {0, 3, 2};
  int w = cfg_stop_wheelies.current;
  // The menu order differs from the mode numbers: "Yes" (1) gives 3 and "Front Only" (2) gives 2.
  // A choice outside the table turns the assist off.
  bike_stop_wheelies_set(b, w >= 0 && w < 3 ? wheelie_modes[w] : 0);
  bike_auto_shift_set(b, cfg_auto_shift.current);
  bike_auto_dab_set(b, cfg_auto_dab.current);
  bike_direct_steering_set(b, setting(cfg_direct_steering));
  bike_slow_damping_speed_set(b, setting(cfg_slow_damping_speed));
  bike_slow_damping_factor_set(b, setting(cfg_slow_damping_factor));
  bike_landing_damping_falloff_set(b, setting(cfg_land_damping_falloff));
  bike_landing_damping_factor_set(b, setting(cfg_land_damping_factor));
  bike_auto_clutch_rpm_set(b, setting(cfg_auto_clutch_rpms));
  bike_front_brake_torque_set(b, setting(cfg_brake_torque));
  bike_rear_brake_torque_set(b, setting(cfg_rear_brake_torque));
  // Miles per hour to feet per second: 10 becomes about 14.67.
  bike_max_dab_speed_set(b, (float)(cfg_max_dab_speed.value * 1.4666666666666666));
  bike_sprockets_set(b, setting(cfg_front_sprocket_adjustment), setting(cfg_rear_sprocket_adjustment));
  // damping percentages are multipliers 0.5 .. 1.5 of the model's base, the rest
  // positions 0 .. 1 within the model's ranges
  bike_fork_setup_set(b, (float)(cfg_fork_compression_adjustment.value * 0.01 + 0.5),
                      (float)(cfg_fork_rebound_adjustment.value * 0.01 + 0.5),
                      (float)(cfg_fork_spring_rate_adjustment.value * 0.01),
                      (float)(cfg_fork_preload_adjustment.value * 0.01),
                      (float)(cfg_fork_oil_level_adjustment.value * 0.01));
  // A damping setting of 50 gives 0.5 + 0.5 = 1.0, the model's own value; 0 gives 0.5 and 100
  // gives 1.5. Spring rate and preload have no offset, so 50 is the middle of their range.
  bike_shock_setup_set(b, (float)(cfg_shock_compression_adjustment.value * 0.01 + 0.5),
                       (float)(cfg_shock_rebound_adjustment.value * 0.01 + 0.5),
                       (float)(cfg_shock_spring_rate_adjustment.value * 0.01),
                       (float)(cfg_shock_preload_adjustment.value * 0.01));
  // Percent to a fraction: 25 becomes 0.25.
  bike_rider_springs_set(b, (float)(cfg_rider_yspring.value * 0.01), (float)(cfg_rider_zspring.value * 0.01));
  bike_rider_dampers_set(b, (float)(cfg_rider_ydamping.value * 0.01), (float)(cfg_rider_zdamping.value * 0.01));
  bike_rider_mass_split_set(b, setting(cfg_rider_mass_distribution));
}
