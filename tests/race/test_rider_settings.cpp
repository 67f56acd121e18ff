// Every rider setting reaches the bike in the bike's own units.
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>

#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/rider_settings.h"
#include "shell/config.h"
#include "sim/bike/bike.h"
#include "race_home.h"

namespace {

// Checks that a value put in a global cfg_ setting arrives in the bike, converted to the bike's
// units. A test changes a setting, calls bike_setup_apply on the fixture's one bike, then reads
// the result from a field, a getter or an ODE mass. Nothing reaches the bike until that call, so
// it must follow the change. The settings and the net state are globals that outlive a test, so
// both are reset at the end.
class RiderSettings : public ::testing::Test {
 protected:
  dWorldID w = nullptr;
  Bike *b = nullptr;
  void SetUp() override {
    race_test_home();
    dInitODE2(0);
    w = dWorldCreate();
    b = bike_create(w, "crf250(2009)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    config_defaults();
  }
  void TearDown() override {
    // The bike goes before the world that holds its bodies, and ODE closes last; destroying the
    // world first would leave the bike with dead body handles.
    bike_free(b);
    dWorldDestroy(w);
    dCloseODE();
    config_defaults();
    net_reset();
  }
};

struct SliderCase {
  UiSlider *setting;
  double value;
  // A member pointer, read as b->*field, lets one loop check many different fields.
  float Bike::*field;
  double expect;  // in the bike's units
};

TEST_F(RiderSettings, EverySliderReachesItsBikeField) {
  const BikeModel &m = b->model;
  // The expected values come from the loaded model, so the table holds for other model data too.
  // Compression at 80 percent gives 0.5 + 0.8 = 1.3 times the base; a spring rate at 25 percent
  // lies a quarter of the way from the model's first limit to its second.
  const SliderCase cases[] = {
      {&cfg_leveling, 37, &Bike::leveling, 37},
      {&cfg_roll_damping, 61, &Bike::roll_damping, 61},
      {&cfg_roll_limit_angle, 90, &Bike::roll_limit_angle, M_PI / 2},
      {&cfg_roll_limit_factor, 12, &Bike::roll_limit_factor, 12},
      {&cfg_steering_damping, 33, &Bike::steering_damping, 33},
      {&cfg_steering_strength, 58, &Bike::steering_strength, 58},
      {&cfg_max_steering_force, 655, &Bike::max_steering_force, 655},
      {&cfg_direct_steering, 0.625, &Bike::direct_steering, 0.625},
      {&cfg_slow_damping_speed, 17, &Bike::slow_damping_speed, 17},
      {&cfg_slow_damping_factor, 3.5, &Bike::slow_damping_factor, 3.5},
      {&cfg_land_damping_falloff, 0.3125, &Bike::landing_damping_falloff, 0.3125},
      {&cfg_land_damping_factor, 2.75, &Bike::landing_damping_factor, 2.75},
      {&cfg_auto_clutch_rpms, 3100, &Bike::auto_clutch_rpm, 3100},
      {&cfg_brake_torque, 320, &Bike::front_brake_torque, 320},
      {&cfg_rear_brake_torque, 140, &Bike::rear_brake_torque, 140},
      {&cfg_max_dab_speed, 20, &Bike::max_dab_speed, 20 * 22.0 / 15.0},  // 29.33 ft/s
      {&cfg_max_dab_speed, 6, &Bike::max_dab_speed, 8.8},
      // percentages: damping as 0.5 .. 1.5 of the base, the others along the model's range
      {&cfg_fork_compression_adjustment, 80, &Bike::fork_compression, m.fork_compression_base * 1.3},
      {&cfg_fork_rebound_adjustment, 10, &Bike::fork_rebound, m.fork_rebound_base * 0.6},
      {&cfg_fork_spring_rate_adjustment, 25, &Bike::fork_spring, m.fork_spring[0] + 0.25 * (m.fork_spring[1] - m.fork_spring[0])},
      {&cfg_fork_preload_adjustment, 100, &Bike::fork_preload, m.fork_preload[1]},
      {&cfg_fork_oil_level_adjustment, 0, &Bike::fork_oil_level, m.fork_oil_level[0]},
      {&cfg_shock_compression_adjustment, 0, &Bike::shock_compression, m.shock_compression_base * 0.5},
      {&cfg_shock_rebound_adjustment, 100, &Bike::shock_rebound, m.shock_rebound_base * 1.5},
      {&cfg_shock_spring_rate_adjustment, 75, &Bike::shock_spring, m.shock_spring[0] + 0.75 * (m.shock_spring[1] - m.shock_spring[0])},
      {&cfg_shock_preload_adjustment, 40, &Bike::shock_preload, m.shock_preload[0] + 0.4 * (m.shock_preload[1] - m.shock_preload[0])},
      {&cfg_rider_yspring, 70, &Bike::rider_vertical_spring, 0.7},
      {&cfg_rider_zspring, 20, &Bike::rider_forward_spring, 0.2},
      {&cfg_rider_ydamping, 90, &Bike::rider_vertical_damping, 0.9},
      {&cfg_rider_zdamping, 5, &Bike::rider_forward_damping, 0.05},
  };
  for (const SliderCase &c : cases) {
    // Back to defaults for each row, so a slider set by an earlier row can't affect this one.
    config_defaults();
    c.setting->value = c.value;
    bike_setup_apply(b);
    // The tolerance is relative above 1 and absolute below: 0.31 for 3100 rpm, 0.0001 for 0.05.
    EXPECT_NEAR(b->*c.field, c.expect, 1e-4 * fmax(1.0, fabs(c.expect))) << c.setting->label << " = " << c.value;
  }
}

TEST_F(RiderSettings, SprocketsChangeTheFinalDrive) {
  const BikeModel &m = b->model;
  cfg_front_sprocket_adjustment.value = -1;
  // Different steps for the two sprockets, so mixing them up would show. With 13 and 50 teeth the
  // ratio would become 52/12.
  cfg_rear_sprocket_adjustment.value = 2;
  bike_setup_apply(b);
  EXPECT_NEAR(b->final_drive, (m.rear_sprocket + 2) / (m.front_sprocket - 1), 1e-5);
}

TEST_F(RiderSettings, RiderMassDistributionMovesMassToTheRider) {
  cfg_rider_mass_distribution.value = 0.5;
  bike_setup_apply(b);
  dMass rider, frame;
  dBodyGetMass(bike_rider_body(b), &rider);
  dBodyGetMass(bike_frame_body(b), &frame);
  EXPECT_NEAR(rider.mass, 0.5 * b->model.rider_mass, 1e-3);
  // The share taken off the rider body goes to the frame body, so the total stays rider_mass +
  // frame_mass.
  EXPECT_NEAR(frame.mass, 0.5 * b->model.rider_mass + b->model.frame_mass, 1e-3);
}

struct ChoiceCase {
  UiChoice *setting;
  int choice;
  int (*get)(const Bike *);
  int expect;
};

TEST_F(RiderSettings, ChoicesSetTheFlags) {
  // The bike keeps its flags between rows, since only the settings are reset. A row with 0 after
  // one with 1 therefore proves that applying clears a flag, and stop wheelies going from 3 to 2
  // proves that the value is replaced, not merged.
  const ChoiceCase cases[] = {
      {&cfg_arcade, 0, bike_arcade_get, 0},
      {&cfg_arcade, 1, bike_arcade_get, 1},
      {&cfg_front_brake, 1, bike_front_abs_get, 1},
      {&cfg_front_brake, 0, bike_front_abs_get, 0},
      {&cfg_rear_brake, 1, bike_rear_abs_get, 1},
      {&cfg_rear_brake, 0, bike_rear_abs_get, 0},
      {&cfg_stop_wheelies, 0, bike_stop_wheelies_get, 0},
      {&cfg_stop_wheelies, 1, bike_stop_wheelies_get, 3},
      {&cfg_stop_wheelies, 2, bike_stop_wheelies_get, 2},  // "Front Only": the brake alone
      {&cfg_auto_shift, 0, bike_auto_shift_get, 0},
      {&cfg_auto_shift, 1, bike_auto_shift_get, 1},
      {&cfg_auto_dab, 0, bike_auto_dab_get, 0},
      {&cfg_auto_dab, 1, bike_auto_dab_get, 1},
  };
  for (const ChoiceCase &c : cases) {
    config_defaults();
    c.setting->current = c.choice;
    bike_setup_apply(b);
    EXPECT_EQ(c.get(b), c.expect) << c.setting->label << " = " << c.choice;
  }
}

// The race server's "no_arcade" keyword, as the client receives it on its reliable
// channel, keeps arcade physics off whatever the setting says, until the client leaves.
TEST_F(RiderSettings, ServerThatForbidsArcadeKeepsItOff) {
  cfg_arcade.current = 1;
  bike_setup_apply(b);
  // Arcade must be on first, or the 0 expected later would prove nothing about the message.
  ASSERT_EQ(bike_arcade_get(b), 1);
  net_reset();
  net.local_slot = 2;
  net.race_id = 1;
  net_state_set(NET_RUNNING);
  uint8_t d[] = {17, 0, 0, 0, 0, 24, 'n', 'o', '_', 'a', 'r', 'c', 'a', 'd', 'e', 0};
  // The length is 15, six leading bytes and nine letters; the closing zero is in the buffer but
  // not counted.
  net_dispatch(d, (int)sizeof d - 1);
  bike_setup_apply(b);
  EXPECT_EQ(bike_arcade_get(b), 0);
  // The setting stayed at 1 throughout, so once the reset lifts the ban, the next apply turns
  // arcade on again.
  net_reset();
  bike_setup_apply(b);
  EXPECT_EQ(bike_arcade_get(b), 1);
}

}  // namespace
