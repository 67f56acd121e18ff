// World ticks per second for 1 and for 40 bikes riding the starter track, with
// the world tick's order of work (terrain and shape contacts, world step,
// contact group emptied, force model), no drawing and no sound.
// "realtime_x" is the rate as a multiple of real time (128 ticks per second).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"

// The harness is shared with the simulation tests.
#include "sim/ride_harness.cpp"

namespace {

// Starting gates of the starter track: a column at x ~ 290 ft, z 871..903,
// riders facing +x. Further riders line up in rows behind.
void line_up(int count) {
  for (int i = 0; i < count; i++) {
    int row = i / 10, col = i % 10;
    float x = 290.0f - 12.0f * row, z = 869.0f + 4.0f * col;
    Bike *b = ride_add_bike("crf250(2009)", x, z, -1.5707963f);
    bike_auto_shift_set(b, 1);
  }
}

// Riding forward, holding the bike upright with the steering.
void scripted_controls(int tick) {
  for (int i = 0; i < ride_bike_count(); i++) {
    Bike *b = ride_bike(i);
    RideControls c = {};
    c.clutch = 1;
    c.throttle = tick < 64 ? 0.0f : (ride_forward_speed(b) < 30.0f ? 0.7f : 0.2f);
    float s = ride_roll(b) * 1.5f + 0.05f * sinf(0.01f * tick + i);
    c.steer = s > 1 ? 1 : (s < -1 ? -1 : s);
    ride_controls(b, &c);
  }
}

void BM_WorldTicks(benchmark::State &state) {
  int bikes = (int)state.range(0);
  ride_data_folders(VL_GAME_DIR);
  ride_begin();
  if (!ride_load_track("@rabbithill")) {
    state.SkipWithError("starter track not found (build the data pack)");
    ride_end();
    return;
  }
  line_up(bikes);
  int tick = 0;
  for (; tick < 128; tick++) {  // settle onto the suspension first
    scripted_controls(tick);
    ride_tick();
  }
  for (auto _ : state) {
    scripted_controls(tick);
    ride_tick();
    tick++;
    if (tick > 128 * 40) {  // keep them on the track: start the ride again
      state.PauseTiming();
      ride_end();
      ride_begin();
      ride_load_track("@rabbithill");
      line_up(bikes);
      tick = 0;
      state.ResumeTiming();
    }
  }
  int finite = 1;
  for (int i = 0; i < ride_bike_count(); i++) finite &= ride_finite(ride_bike(i));
  if (!finite) state.SkipWithError("a bike became non-finite");
  state.counters["ticks_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["realtime_x"] =
      benchmark::Counter((double)state.iterations() / 128.0, benchmark::Counter::kIsRate);
  ride_end();
}

}  // namespace

BENCHMARK(BM_WorldTicks)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
