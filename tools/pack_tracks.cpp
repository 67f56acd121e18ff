// Track folders of the starter pack, written as loose files beside the game (not in
// "zzzz.saf", so that the data digest does not change with them), and the points
// series over them.
#include <string>

#include "tools/pack.h"
#include "tools/track_rabbithill.h"

namespace {

std::string places_list(const int *head, int n) {
  std::string out;
  for (int k = 0; k < 40; k++) out += std::to_string(k < n ? head[k] : 0) + (k == 39 ? "\n" : " ");
  return out;
}

// "Starter Cup": one event on each starter track against seven robots, points for the
// first twenty places, one leg: the overall places come after the last event, and they
// score on the same scale (the totals shown are these leg points).
std::string starter_series() {
  static const int points[20] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  struct Event {
    const char *name, *track;
    int minutes, laps, leg;
  };
  static const Event events[3] = {
      {"\"Rabbit Hill\"", "rabbithill", 0, 3, 0},
      {"\"Dune Meadow\"", "dunemeadow", 0, 3, 0},
      {"\"Bramble Cliff\"", "bramblecliff", 4, 1, 1},
  };
  std::string out = "\"Starter Cup\"\n7 Amateur\n21 28 34 47 52 65 73\n3\n";
  for (const Event &e : events) {
    out += std::string(e.name) + " " + e.track + " " + std::to_string(e.minutes) + " " + std::to_string(e.laps) + "\n";
    out += places_list(points, 20);
    out += places_list(points, e.leg ? 20 : 0);
  }
  return out;
}

}  // namespace

void pack_tracks(PackCtx *ctx) {
  pack_track_rabbithill(ctx);
  circuit_write(ctx, &dunemeadow_design);
  circuit_write(ctx, &bramblecliff_design);
  pack_track_objects(ctx, &rabbithill_design);
  pack_track_objects(ctx, &dunemeadow_design);
  pack_track_objects(ctx, &bramblecliff_design);
  pack_write_text(ctx, "series/starter.series", starter_series().c_str());
  // An editor guide for a kicker near the middle of Rabbit Hill: run-up line,
  // curved lip, landing back to the ground.
  pack_write_text(ctx, "rabbithill/edinfo",
                  "add_gradient 480.000000 512.000000 530.000000 512.000000\n"
                  "add_point 0 0.000000 0.000000\n"
                  "add_point 1 18.000000 3.000000\n"
                  "add_point 1 24.000000 4.500000\n"
                  "add_point 0 50.000000 0.000000\n");
}
