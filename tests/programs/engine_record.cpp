// Records a bike's engine sound headless, as "--record-audio" does: the readback mixer
// at 88320 Hz, one 690-frame block of 8-bit unsigned stereo per world tick, no header.
// Beside the sound it writes one line per tick: time, rpm, and the bike's position
// across the camera's view (feet to the camera's right).
//
//   vl_engine_record <game folder> throttle <model> <out.raw> <out.txt>
//     the engine revved in place (clutch out): idle, four held rpm, full throttle, off
//   vl_engine_record <game folder> pass <model> <out.raw> <out.txt>
//     the bike rides up through the gears past a camera 25 ft beside its line, left to right
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "platform/wexo.h"
#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "sim/sound/engine_sound.h"
#include "world/scene/scene.h"

// The rider's hand: idle, then holding 3000, 6000, 9000 and 12000 rpm for a second
// each (throttle steered by the rev counter), a burst of full throttle, then off.
static float throttle_at(double t, float rpm, float *integral) {
  static const float targets[] = {3000, 6000, 9000, 12000};
  if (t < 1.0) return 0.0f;
  if (t >= 5.0) return t < 5.6 ? 1.0f : 0.0f;
  float target = targets[(int)(t - 1.0)];
  float e = (target - rpm) / target;
  *integral += e / 128.0f;
  float x = 0.1f + 2.5f * e + 1.5f * *integral;
  return x < 0 ? 0.0f : x > 1 ? 1.0f : x;
}

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s <game folder> throttle|pass <model> <out.raw> <out.txt>\n", argv[0]);
    return 2;
  }
  int pass = strcmp(argv[2], "pass") == 0;
  ride_data_folders(argv[1]);
  ride_begin();
  ride_flat_field(1.0f);
  // Heading -pi/2 faces +x: the pass runs from x = 774 to past the camera at x = 1024.
  Bike *b = pass ? ride_add_bike(argv[3], 774, 1024, -(float)M_PI / 2) : ride_add_bike(argv[3], 1024, 1024, 0);
  if (!b) return 1;
  AudioDevice *dev = wexo_audio_open_readback(nullptr, 88320, 690);
  if (!dev) return 1;
  EngineSound *rec = engine_sound_slot(0);
  engine_sound_load(rec, b, nullptr);
  FILE *raw = fopen(argv[4], "wb"), *txt = fopen(argv[5], "w");
  if (!raw || !txt) return 1;
  // The camera looks along -z from 25 ft on the +z side of the pass line (its right
  // is +x), or stands 12 ft behind the revving bike.
  float eye[3] = {1024, 4, pass ? 1049.0f : 1036.0f};
  float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  scene_draw(eye, rot, -1);
  float integral = 0;
  const int ticks = pass ? 8 * 128 : 7 * 128;
  for (int i = 0; i < ticks; i++) {
    double t = i / 128.0;
    RideControls c = {};
    if (pass) {
      if (i == 64) bike_gear_set(b, 0);
      if (i == 250) bike_gear_set(b, 1);
      if (i == 420) bike_gear_set(b, 2);
      c.throttle = i < 64 ? 0.0f : 1.0f;
      c.clutch = i < 64 ? 0.0f : 1.0f;
    } else {
      c.sit_dab = 1;
      c.throttle = throttle_at(t, bike_engine_rpm(b), &integral);
      c.clutch = 0;
    }
    ride_controls(b, &c);
    ride_tick();
    engine_sound_render(b, rec, 0, 1.0f);
    const uint8_t *block = wexo_audio_read(dev);
    if (!block || fwrite(block, 1, 1380, raw) != 1380) return 1;
    const dReal *p = dBodyGetPosition(bike_frame_body(b));
    fprintf(txt, "%.6f %.2f %.3f\n", t, bike_engine_rpm(b), (double)p[0] - eye[0]);
  }
  fclose(raw);
  fclose(txt);
  engine_sound_free(0);
  wexo_audio_close(dev);
  ride_end();
  return 0;
}
