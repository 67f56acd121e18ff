// Ground tile images: procedural, seamless over the compositor's central 7/8.
#include "tools/ground_tiles.h"
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "tools/pack.h"

namespace {

// Paints square RGB ground images from hashed noise and maps tile numbers to materials, corner
// masks and file names. The noise functions wrap their coordinates at the tile period, and texel
// mixes them into one material's colour. Transition images blend two texel results by a weight
// taken from the four corner bits. ground_entry_tile packs a pair index and mask into a tile
// number, and the naming, physics and packing functions unpack it with the same arithmetic, so a
// change to the numbering must be made in all of them.
uint32_t hash32(uint32_t a) {
  a ^= a >> 16; a *= 0x7feb352dU; a ^= a >> 15; a *= 0x846ca68bU; a ^= a >> 16;
  return a;
}

double lattice(int a, int b, int count, uint32_t seed) {
  // The second modulo brings negative indices into 0..count-1, which the margin needs: texel 0
  // with cell 28 gives ix = -1, and count 4 turns that into 3, the last lattice column.
  a = ((a % count) + count) % count;
  b = ((b % count) + count) % count;
  return (hash32((uint32_t)a * 73856093u ^ (uint32_t)b * 19349663u ^ seed * 83492791u) & 0xFFFF) / 65535.0;
}

// Value noise repeating every GROUND_TILE_PERIOD texels counted from the margin.
double noise(int x, int y, int cell, uint32_t seed) {
  // The cell size must divide 112 exactly, or the lattice would not close on itself at the period.
  // The sizes used here, 28, 14, 7 and 4, give 4, 8, 16 and 28 cells.
  int count = GROUND_TILE_PERIOD / cell;
  double fx = (double)(x - GROUND_TILE_MARGIN) / cell, fy = (double)(y - GROUND_TILE_MARGIN) / cell;
  int ix = (int)floor(fx), iy = (int)floor(fy);
  double ux = fx - ix, uy = fy - iy;
  // Easing the fractions flattens the slope at lattice points, so cell borders don't show as
  // creases.
  ux = ux * ux * (3 - 2 * ux);
  uy = uy * uy * (3 - 2 * uy);
  double a = lattice(ix, iy, count, seed) + (lattice(ix + 1, iy, count, seed) - lattice(ix, iy, count, seed)) * ux;
  double b = lattice(ix, iy + 1, count, seed) + (lattice(ix + 1, iy + 1, count, seed) - lattice(ix, iy + 1, count, seed)) * ux;
  return a + (b - a) * uy;
}

// Per-texel white noise, repeating with the same period.
double grain(int x, int y, uint32_t seed) {
  // Texel 0 becomes (0 - 8) % 112 + 112 = 104, the same value as texel 112, so the margin copies
  // the opposite side of the used area.
  int px = ((x - GROUND_TILE_MARGIN) % GROUND_TILE_PERIOD + GROUND_TILE_PERIOD) % GROUND_TILE_PERIOD;
  int py = ((y - GROUND_TILE_MARGIN) % GROUND_TILE_PERIOD + GROUND_TILE_PERIOD) % GROUND_TILE_PERIOD;
  return (hash32((uint32_t)(px * 977 + py * 131) ^ seed) & 0xFFFF) / 65535.0;
}

double fbm(int x, int y, uint32_t seed) {
  // The weights add up to 1, which keeps the sum in 0..1. Each octave takes its own seed, so a
  // caller uses up seed to seed + 3.
  return 0.45 * noise(x, y, 28, seed) + 0.3 * noise(x, y, 14, seed + 1) + 0.15 * noise(x, y, 7, seed + 2) +
         0.1 * noise(x, y, 4, seed + 3) / 1.0;
}

double smooth(double a, double b, double v) {
  if (v <= a) return 0;
  if (v >= b) return 1;
  double t = (v - a) / (b - a);
  return t * t * (3 - 2 * t);
}

void put(uint8_t *p, double r, double g, double b) {
  double c[3] = {r, g, b};
  for (int k = 0; k < 3; k++) p[k] = (uint8_t)(c[k] < 0 ? 0 : (c[k] > 255 ? 255 : c[k] + 0.5));
}

void texel(int material, int x, int y, uint8_t *p) {
  // Material seeds lie 10 apart so that the four octave seeds of one material don't run into the
  // next one's. The second grain has another seed and offset, which lets specks and pebbles fall
  // independently of the first.
  double n = fbm(x, y, 11 + material * 10), g = grain(x, y, 101 + material), g2 = grain(x + 37, y + 53, 202 + material);
  switch (material) {
  case GM_GRASS: {
    // tufts of darker and lighter grass, single blades as bright and dark specks;
    // no broad patches: the image repeats every tile-map entry
    double clump = noise(x, y, 7, 7);
    // About 8 in 100 texels get the bright speck and as many the dark one, on top of a grain of up
    // to 20 either way.
    double blade = (g - 0.5) * 40 + (g2 > 0.92 ? 26 : 0) - (g2 < 0.08 ? 30 : 0);
    double v = 0.86 + 0.16 * n;
    put(p, 58 * v + blade * 0.45, (108 - 22 * clump) * v + blade, 36 * v + blade * 0.3);
    break;
  }
  case GM_DIRT: {
    // loose brown dirt with clods: light tops, dark shadows beside them
    double clod = noise(x, y, 4, 31), hi = smooth(0.68, 0.82, clod), lo = smooth(0.35, 0.2, clod);
    double v = 0.82 + 0.3 * n + 0.16 * hi - 0.2 * lo + (g - 0.5) * 0.14;
    put(p, 132 * v, 96 * v, 64 * v);
    break;
  }
  case GM_HARDPACK: {
    // packed, darker and smoother, with a few pebbles
    double v = 0.86 + 0.16 * n + (g - 0.5) * 0.06;
    double pebble = g2 > 0.985 ? 1.0 : 0.0;
    put(p, 104 * v + 60 * pebble, 76 * v + 52 * pebble, 52 * v + 44 * pebble);
    break;
  }
  case GM_LOAM: {
    // dark, rich and crumbly
    double crumb = noise(x, y, 4, 41), v = 0.78 + 0.32 * n + 0.2 * smooth(0.6, 0.85, crumb) + (g - 0.5) * 0.2;
    put(p, 78 * v, 58 * v, 40 * v);
    break;
  }
  case GM_SAND: {
    // pale fine sand with soft ripples
    int px = x - GROUND_TILE_MARGIN, py = y - GROUND_TILE_MARGIN;
    // The wave must complete whole cycles over the period to stay seamless: 112 texels in x are 8
    // ripples of 14, and 112 in y count half, making 4. The noise bends the ripples by up to 6
    // texels and wraps as well.
    double ripple = 0.5 + 0.5 * sin(2 * M_PI * (px + py * 0.5 + 6 * noise(x, y, 28, 51)) / 14.0);
    double v = 0.9 + 0.1 * n + 0.05 * ripple + (g - 0.5) * 0.1;
    (void)py;
    put(p, 214 * v, 190 * v, 142 * v);
    break;
  }
  default:
    // An unknown material comes out as solid magenta, so p is written in every case.
    put(p, 255, 0, 255);
  }
}

}  // namespace

// A pair's position here is part of its tile numbers: inserting one in the middle renumbers the
// tiles of all pairs after it. Within a pair, a takes the clear mask bits and b the set ones.
const GroundPair ground_pairs[] = {
    {GM_GRASS, GM_DIRT}, {GM_DIRT, GM_HARDPACK}, {GM_GRASS, GM_LOAM}, {GM_LOAM, GM_DIRT}, {GM_GRASS, GM_SAND},
};
const int ground_pair_count = (int)(sizeof ground_pairs / sizeof ground_pairs[0]);

const char *ground_material_name(int m) {
  static const char *names[GM_COUNT] = {"grass", "dirt", "hardpack", "loam", "sand"};
  return m >= 0 && m < GM_COUNT ? names[m] : "grass";
}

void ground_tile_image(int material, uint8_t *rgb) {
  for (int y = 0; y < GROUND_TILE_SIZE; y++)
    for (int x = 0; x < GROUND_TILE_SIZE; x++) texel(material, x, y, &rgb[(y * GROUND_TILE_SIZE + x) * 3]);
}

void ground_transition_image(int a, int b, int bits, uint8_t *rgb) {
  for (int y = 0; y < GROUND_TILE_SIZE; y++)
    for (int x = 0; x < GROUND_TILE_SIZE; x++) {
      // position inside the used part, 0..1 (the margin continues outwards)
      double u = (double)(x - GROUND_TILE_MARGIN) / GROUND_TILE_PERIOD, v = (double)(y - GROUND_TILE_MARGIN) / GROUND_TILE_PERIOD;
      // Clamping holds the blend at its border value through the margin, while the noise goes on
      // wrapping.
      u = u < 0 ? 0 : (u > 1 ? 1 : u);
      v = v < 0 ? 0 : (v > 1 ? 1 : v);
      double c00 = (bits >> 3) & 1, c10 = (bits >> 2) & 1, c01 = (bits >> 1) & 1, c11 = bits & 1;
      // Bilinear share of material b. Along an edge it depends on that edge's two corners alone,
      // so neighbours that share the corners and the pair get the same value there.
      double m = c00 * (1 - u) * (1 - v) + c10 * u * (1 - v) + c01 * (1 - u) * v + c11 * u * v;
      double ragged = 0.32 * (fbm(x, y, 900) - 0.5) + 0.12 * (noise(x, y, 4, 901) - 0.5);
      // The raggedness stays within 0.16 + 0.06 = 0.22 either way. An edge with two a corners
      // therefore reaches 0.22 at most, below 0.32, and stays pure a; one with two b corners stays
      // at 0.78 or more, above 0.68, and is pure b.
      double w = smooth(0.32, 0.68, m + ragged);
      uint8_t pa[3], pb[3];
      texel(a, x, y, pa);
      texel(b, x, y, pb);
      uint8_t *p = &rgb[(y * GROUND_TILE_SIZE + x) * 3];
      // a thin darker seam where loose material meets (a rim of pushed-up dirt)
      double rim = 1.0 - 0.12 * (1.0 - fabs(2 * w - 1));
      // The rim factor is 0.88 where both materials weigh the same and returns to 1 where either
      // stands alone, so pure areas match the base tiles.
      for (int k = 0; k < 3; k++) {
        double c = (pa[k] * (1 - w) + pb[k] * w) * rim;
        p[k] = (uint8_t)(c > 255 ? 255 : c + 0.5);
      }
    }
}

int ground_tile_count(void) { return GM_COUNT + 14 * ground_pair_count; }

int ground_entry_tile(const int corner[4]) {
  int count[GM_COUNT] = {0};
  // Out-of-range corners are counted as material 0.
  for (int k = 0; k < 4; k++) count[corner[k] >= 0 && corner[k] < GM_COUNT ? corner[k] : 0]++;
  int first = 0;
  // The strict comparison gives ties to the lower material number; the search for the second
  // material below does the same.
  for (int m = 1; m < GM_COUNT; m++)
    if (count[m] > count[first]) first = m;
  int second = -1;
  for (int m = 0; m < GM_COUNT; m++)
    if (m != first && count[m] > 0 && (second < 0 || count[m] > count[second])) second = m;
  // A single material needs no transition, and its number is already its tile number.
  if (second < 0) return first;
  for (int p = 0; p < ground_pair_count; p++) {
    int a = ground_pairs[p].a, b = ground_pairs[p].b;
    if (!((a == first && b == second) || (a == second && b == first))) continue;
    // corner order x z, x+1 z, x z+1, x+1 z+1 = bits 3, 2, 1, 0
    int bits = 0;
    // Corners grass, dirt, dirt, grass set bits 4 and 2, so the mask is 6 and the tile is 5 + 0 *
    // 14 + 5 = 10. In grass, grass, dirt, sand the sand corner counts as grass, leaving mask 2.
    for (int k = 0; k < 4; k++) {
      int m = corner[k] == a || corner[k] == b ? corner[k] : first;
      if (m == b) bits |= 8 >> k;
    }
    // Masks 0 and 15 have no transition tile. They can arise when an out-of-range corner was
    // counted as material 0 above but is replaced by the most common material here.
    if (bits == 0) return a;
    if (bits == 15) return b;
    return GM_COUNT + p * 14 + (bits - 1);
  }
  // Two materials without a listed pair, such as hardpack and sand, fall back to the plain tile of
  // the more common one.
  return first;
}

int ground_tile_material(int tile) {
  if (tile < GM_COUNT) return tile < 0 ? 0 : tile;
  int p = (tile - GM_COUNT) / 14, bits = (tile - GM_COUNT) % 14 + 1;
  if (p >= ground_pair_count) return 0;
  int ones = 0;
  for (int k = 0; k < 4; k++) ones += (bits >> k) & 1;
  // A two-two split goes to b: tile 10 has mask 6 with two set bits and counts as dirt. Numbers
  // outside the tile order give material 0.
  return ones >= 2 ? ground_pairs[p].b : ground_pairs[p].a;
}

const char *ground_tile_name(int tile) {
  // The buffer is shared by all calls, so a name must be used or copied before the next call.
  static char name[64];
  if (tile < GM_COUNT) {
    snprintf(name, sizeof name, "%s.png", ground_material_name(tile));
    return name;
  }
  int p = (tile - GM_COUNT) / 14, bits = (tile - GM_COUNT) % 14 + 1;
  if (p >= ground_pair_count) p = 0;
  snprintf(name, sizeof name, "%s-%s-%d%d%d%d.png", ground_material_name(ground_pairs[p].a),
           ground_material_name(ground_pairs[p].b), (bits >> 3) & 1, (bits >> 2) & 1, (bits >> 1) & 1, bits & 1);
  return name;
}

void pack_ground_tiles(PackCtx *ctx, const char *folder) {
  // One buffer serves all tiles, as each image overwrites every texel of it.
  std::vector<uint8_t> px(GROUND_TILE_SIZE * GROUND_TILE_SIZE * 3);
  char path[256];
  for (int tile = 0; tile < ground_tile_count(); tile++) {
    if (tile < GM_COUNT) {
      ground_tile_image(tile, px.data());
    } else {
      int p = (tile - GM_COUNT) / 14, bits = (tile - GM_COUNT) % 14 + 1;
      ground_transition_image(ground_pairs[p].a, ground_pairs[p].b, bits, px.data());
    }
    snprintf(path, sizeof path, "%s/%s", folder, ground_tile_name(tile));
    pack_write_png(ctx, path, px.data(), GROUND_TILE_SIZE, GROUND_TILE_SIZE, 3, nullptr);
  }
}
