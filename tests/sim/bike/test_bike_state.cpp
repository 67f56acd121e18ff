// Packed bike states: round trips within each field's quantum, the extremes of
// every field, the older layout, interpolation, the state history and dead
// reckoning.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/bike/bike_state.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

const double kPi = 3.14159265358979323846;

// Reads k bytes at offset `at`, lowest byte first: E8 03 00 is 1000.
uint32_t field(const uint8_t *s, int at, int k) {
  uint32_t q = 0;
  for (int i = 0; i < k; i++) q |= (uint32_t)s[at + i] << (8 * i);
  return q;
}

// The inverse of field(). Bits of q above the k bytes are dropped.
void set_field(uint8_t *s, int at, int k, uint32_t q) {
  for (int i = 0; i < k; i++) s[at + i] = (uint8_t)(q >> (8 * i));
}

// The multi-byte fields and bytes of the 39-byte layout.
struct Field {
  const char *name;
  int at, k;
};
// The offsets follow each other without gaps, from 0 to the rpm's second byte at 38, so
// expect_close covers the whole packed state. A change of layout has to be carried into this table
// and into the literal offsets used by the tests.
const Field kFields[] = {{"x", 0, 3},       {"y", 3, 3},       {"z", 6, 3},       {"qw", 9, 2},
                         {"qx", 11, 2},     {"qy", 13, 2},     {"qz", 15, 2},     {"steer", 17, 1},
                         {"swingarm", 18, 1}, {"fork", 19, 1}, {"rdx", 20, 2},    {"rdy", 22, 2},
                         {"rdz", 24, 2},    {"rqw", 26, 2},    {"rqx", 28, 2},    {"rqy", 30, 2},
                         {"rqz", 32, 2},    {"front", 34, 1},  {"rear", 35, 1},   {"state", 36, 1},
                         {"rpm", 37, 2}};

// Field by field, within `slack` quanta; the wheel angles wrap (-pi and pi are
// the same angle), and a quaternion may come back negated.
void expect_close(const uint8_t *a, const uint8_t *b, int slack, const char *what) {
  // One flag per quaternion, the first at byte 9 and the rider's at byte 26. Each component maps
  // from 0..65535 to -1..1, and a negative dot product means the two sides hold the same rotation
  // with opposite signs.
  int negate[2] = {0, 0};
  for (int q = 0; q < 2; q++) {
    int at = q ? 26 : 9;
    double dot = 0;
    for (int i = 0; i < 4; i++) dot += (field(a, at + 2 * i, 2) / 32767.5 - 1) * (field(b, at + 2 * i, 2) / 32767.5 - 1);
    negate[q] = dot < 0;
  }
  for (const Field &f : kFields) {
    // Signed 64-bit values keep the subtractions below from wrapping as they could in uint32_t.
    int64_t x = field(a, f.at, f.k), y = field(b, f.at, f.k);
    // 65535 - y is the packed form of the negated component: it decodes to exactly minus the value
    // that y decodes to.
    if ((f.at >= 9 && f.at < 17 && negate[0]) || (f.at >= 26 && f.at < 34 && negate[1])) y = 65535 - y;
    int64_t d = x > y ? x - y : y - x;
    // Takes the shorter way round a ring of 256 steps, so bytes 1 and 254 are 3 apart rather than
    // 253.
    if (f.at == 34 || f.at == 35) d = d < 256 - d ? d : 256 - d;
    // This byte holds bit groups, not a quantity, so a difference of one step would mean another
    // gear or flag and no slack applies.
    if (f.at == 36) {
      EXPECT_EQ(x, y) << what << ": state byte";
      continue;
    }
    EXPECT_LE(d, slack) << what << ": field " << f.name << " " << x << " vs " << y;
  }
}

class BikeState : public ::testing::Test {
 protected:
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
    // The rider slots and the state history are globals that outlast a test. Both are emptied so
    // that a lookup can't meet a bike or a state from an earlier one.
    for (int i = 0; i < RIDER_SLOTS; i++) rider_bike[i] = nullptr;
    bike_state_history_clear();
  }
  // The slots are cleared first because HistoryLookup puts a spare bike in one, and freeing it
  // would leave that pointer dangling. The spare bikes were created in the ride's world, so they
  // are freed before ride_end.
  void TearDown() override {
    for (int i = 0; i < RIDER_SLOTS; i++) rider_bike[i] = nullptr;
    for (Bike *b : spare) bike_free(b);
    spare.clear();
    ride_end();
    race_tick = 0;
  }
  // A bike outside the ride (not stepped), disabled like a replay rider.
  Bike *replay(const char *model = "crf250(2009)") {
    Bike *b = bike_create(world, model, 1, "7", nullptr, nullptr, nullptr, nullptr);
    bike_disable(b);
    spare.push_back(b);
    return b;
  }
  // Owns the bikes made by replay(). TearDown frees them, so a test must not free one itself.
  std::vector<Bike *> spare;
};

// A weaving, accelerating ride: after each 16 ticks the packed state applied to
// another bike puts every body where the ridden one is, within the quanta.
TEST_F(BikeState, RiddenBikeRoundTripsWithinTheQuanta) {
  Bike *a = ride_add_bike("crf250(2009)", 1024.0f, 1024.0f, 0.0f);
  bike_auto_shift_set(a, 1);
  Bike *b = replay();
  const double S = terrain->world_size;
  uint8_t s[BIKE_STATE_SIZE], again[BIKE_STATE_SIZE];
  int checks = 0, shifted = 0;
  // The simulation runs 128 ticks a second, so this is ten seconds of riding. A check every 16
  // ticks gives 80 of them, which the count at the end relies on.
  for (int tick = 0; tick < 10 * 128; tick++) {
    RideControls c = {};
    c.clutch = 1;
    c.throttle = tick < 64 ? 0.0f : 0.8f;
    // Steering in proportion to the roll keeps the bike up, and the slow sine makes it weave so
    // that steering, lean and rotation all vary between checks.
    c.steer = 1.5f * ride_roll(a) + 0.2f * sinf(tick * 0.01f);  // upright, weaving
    c.steer = c.steer > 1 ? 1 : c.steer < -1 ? -1 : c.steer;
    ride_controls(a, &c);
    ride_tick();
    if (tick % 16) continue;
    bike_state_pack(a, s);
    // The 5 selects the 39-byte layout, and the 0 leaves the velocities alone.
    bike_state_unpack(b, s, 5, 0);
    const dReal *fa = dBodyGetPosition(a->body[BIKE_FRAME]), *fb = dBodyGetPosition(b->body[BIKE_FRAME]);
    // A position axis spreads the terrain size over 24 bits; on a 2048 ft field one step is about
    // 0.00012 ft.
    for (int k = 0; k < 3; k++) EXPECT_LT(fabs(fa[k] - fb[k]), S / 16777215.0 + 1e-9) << "frame axis " << k;
    const dReal *ra = dBodyGetPosition(a->body[BIKE_RIDER]), *rb = dBodyGetPosition(b->body[BIKE_RIDER]);
    // The rider is packed as an offset from the frame, 16 bits over a 32 ft span, so the frame's
    // own rounding adds to the allowance.
    for (int k = 0; k < 3; k++) EXPECT_LT(fabs(ra[k] - rb[k]), 32.0 / 65535.0 + S / 16777215.0) << "rider " << k;
    // The other bodies follow from 8-bit angles: a hundredth of a radian over a few feet.
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      const dReal *pa = dBodyGetPosition(a->body[i]), *pb = dBodyGetPosition(b->body[i]);
      double d = sqrt((pa[0] - pb[0]) * (pa[0] - pb[0]) + (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                      (pa[2] - pb[2]) * (pa[2] - pb[2]));
      EXPECT_LT(d, 0.06) << "body " << i << " at tick " << tick;
    }
    // The 16-bit rpm field spans 0 to 32768, about half an rpm per step; the other 0.5 is margin.
    EXPECT_NEAR(bike_engine_rpm(b), bike_engine_rpm(a), 32768.0 / 65535.0 + 0.5);
    EXPECT_EQ(bike_gear_get(b), bike_gear_get(a));
    bike_state_pack(b, again);
    // Two steps of slack, because b's state has already been rounded once and is rounded again
    // here.
    expect_close(s, again, 2, "re-packed");
    checks++;
    shifted |= bike_gear_get(a) > 0;
  }
  // Without a shift the gear comparison above would only have seen the starting gear.
  EXPECT_TRUE(shifted) << "the ride never shifted";
  EXPECT_GT(checks, 70);
}

// Extremes of every field, written into a state, applied and packed again.
TEST_F(BikeState, ExtremeFieldsRoundTrip) {
  Bike *src = replay();
  // Moves the bike inside the terrain, so that the base state has no position field already at its
  // limit.
  bike_translate(src, 1000.0f, 10.0f, 1000.0f);
  uint8_t base[BIKE_STATE_SIZE];
  bike_state_pack(src, base);
  struct Case {
    int at, k;
    uint32_t q;
  } cases[] = {
    {0, 3, 0}, {0, 3, 0xFFFFFF}, {3, 3, 0}, {3, 3, 0xFFFFFF}, {6, 3, 0}, {6, 3, 0xFFFFFF},  // terrain edges
    {17, 1, 0}, {17, 1, 255}, {17, 1, 128},                                             // steering stops
    {18, 1, 0}, {18, 1, 255}, {19, 1, 0}, {19, 1, 255},                                 // suspension ends
    {34, 1, 0}, {34, 1, 1}, {34, 1, 127}, {34, 1, 128}, {34, 1, 254}, {34, 1, 255},     // wheel at the wrap
    {35, 1, 0}, {35, 1, 255}, {35, 1, 200},
    {20, 2, 0}, {22, 2, 65535}, {24, 2, 32767},                                         // rider offsets
    {37, 2, 0}, {37, 2, 65535},                                                         // rpm
  };
  for (const Case &c : cases) {
    uint8_t s[BIKE_STATE_SIZE], back[BIKE_STATE_SIZE];
    memcpy(s, base, sizeof s);
    // One field changes at a time on top of a valid state, and each case gets a new bike, so
    // nothing carries over from the case before.
    set_field(s, c.at, c.k, c.q);
    Bike *b = replay();
    bike_state_unpack(b, s, 5, 0);
    bike_state_pack(b, back);
    char what[64];
    snprintf(what, sizeof what, "byte %d = %u", c.at, c.q);
    expect_close(s, back, 1, what);
  }
}

TEST_F(BikeState, PackClampsOutsideTheTerrainAndAboveTheRpmRange) {
  const double S = terrain->world_size;
  struct Case {
    double x, y, z;
    uint32_t qx, qy, qz;
  } cases[] = {
    {-50, -30, -50, 0, 0, 0},
    {S + 50, S + 30, S + 50, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    {0, 0, S, 0, 0, 0xFFFFFF},
  };
  for (const Case &c : cases) {
    Bike *b = replay();
    const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
    // bike_translate takes a displacement, so the current position is subtracted to reach the
    // wanted one.
    bike_translate(b, (float)(c.x - p[0]), (float)(c.y - p[1]), (float)(c.z - p[2]));
    // 40000 rpm in radians per second, above the 32768 rpm that the field can hold. It must pack
    // as 65535 and not wrap round to a low value.
    b->engine_speed = (float)(40000.0 * 2 * kPi / 60.0);
    uint8_t s[BIKE_STATE_SIZE];
    bike_state_pack(b, s);
    EXPECT_EQ(field(s, 0, 3), c.qx);
    EXPECT_EQ(field(s, 3, 3), c.qy);
    EXPECT_EQ(field(s, 6, 3), c.qz);
    EXPECT_EQ(field(s, 37, 2), 65535u);
    Bike *r = replay();
    bike_state_unpack(r, s, 5, 0);
    EXPECT_NEAR(bike_engine_rpm(r), 32768.0, 0.5);
  }
  // At rest a 2048 ft field moves the frame by less than one quantum per axis.
  Bike *b = replay(), *r = replay();
  bike_translate(b, 517.3f, 3.1f, 1333.7f);
  uint8_t s[BIKE_STATE_SIZE];
  bike_state_pack(b, s);
  bike_state_unpack(r, s, 5, 0);
  for (int k = 0; k < 3; k++)
    EXPECT_LT(fabs(dBodyGetPosition(b->body[BIKE_FRAME])[k] - dBodyGetPosition(r->body[BIKE_FRAME])[k]),
              S / 16777215.0);
}

// Every gear bit pattern, on a five-gear row: 5 and 6 become the highest present gear.
TEST_F(BikeState, EveryGearAndTheCrashNibble) {
  Bike *src = replay("crf250(2009)");
  // The expected gears below hold only if the sixth gear is absent, which a ratio of 0 or less
  // marks.
  ASSERT_LE(src->model.gear_ratio[5], 0.0f);
  uint8_t base[BIKE_STATE_SIZE];
  bike_state_pack(src, base);
  const int expect[7] = {0, 1, 2, 3, 4, 4, 4};
  for (int g = 0; g <= 6; g++) {
    uint8_t s[BIKE_STATE_SIZE];
    memcpy(s, base, sizeof s);
    // The low three bits are the gear, bit 3 is the dab flag and the high nibble is the throttle
    // in fifteenths. Gear 2 here makes 0xCA.
    s[36] = (uint8_t)(g | (12 << 4) | 8);
    Bike *b = replay("crf250(2009)");
    bike_state_unpack(b, s, 5, 0);
    EXPECT_EQ(bike_gear_get(b), expect[g]) << "gear bits " << g;
    EXPECT_NEAR(bike_throttle_get(b), 12.0 / 15.0, 1e-6);
    EXPECT_GT(b->dab_amount, 0.0f);
    uint8_t back[BIKE_STATE_SIZE];
    bike_state_pack(b, back);
    // Packing writes the gear actually in use, so bits 5 and 6 come back as 4.
    EXPECT_EQ(back[36], (uint8_t)(expect[g] | (12 << 4) | 8));
  }
  // Crash timers: 512 packs as nibble 15 and comes back as 128; 1 packs as 0 and comes back as 1.
  struct {
    // The nibble is coarse: 100 packs as 11 and returns as 94. Nibble 0 returns as 1 because a
    // timer of 0 means riding, and a crashed rider would otherwise come back on the bike.
    int timer, nibble, unpacked;
  } crash[] = {{512, 15, 128}, {1, 0, 1}, {128, 15, 128}, {100, 11, 94}};
  for (const auto &c : crash) {
    Bike *b = replay();
    b->crash_timer = c.timer;
    uint8_t s[BIKE_STATE_SIZE];
    bike_state_pack(b, s);
    // Gear bits of 7 mark a crash, which is why the gear loop above stops at 6. The high nibble
    // then carries the timer instead of the throttle.
    EXPECT_EQ(s[36], (uint8_t)(7 | (c.nibble << 4))) << c.timer;
    Bike *r = replay();
    bike_state_unpack(r, s, 5, 0);
    EXPECT_EQ(r->crash_timer, c.unpacked) << c.timer;
    // ODE gives a null body for a joint that isn't attached, so this tells whether the rider has
    // come off.
    EXPECT_EQ(dJointGetBody(r->joint[BIKE_RIDER_JOINT], 0), nullptr) << "a crashed rider is loose";
    // Riding again re-attaches the rider.
    bike_state_unpack(r, base, 5, 0);
    EXPECT_EQ(r->crash_timer, 0);
    EXPECT_EQ(dJointGetBody(r->joint[BIKE_RIDER_JOINT], 0), r->body[BIKE_RIDER]);
  }
}

// The older 26-byte layout: the rider sits on the lean axis with the frame's rotation.
TEST_F(BikeState, OlderLayoutReads) {
  Bike *src = replay();
  bike_translate(src, 800.0f, 4.0f, 900.0f);
  uint8_t v5[BIKE_STATE_SIZE];
  bike_state_pack(src, v5);
  uint8_t v4[26];
  // The first 20 bytes, from the position to the fork, are the same in both layouts. After them
  // the older one has a single lean byte in place of the rider's offset and rotation.
  memcpy(v4, v5, 20);
  for (int lean : {0, 128, 255}) {
    v4[20] = (uint8_t)lean;
    v4[21] = 40;
    v4[22] = 250;
    v4[23] = 2 | (5 << 4);
    set_field(v4, 24, 2, 20000);
    Bike *b = replay();
    bike_state_unpack(b, v4, 4, 0);
    const BikeModel *m = &b->model;
    // The lean axis in the table isn't of unit length, so it is normalised before the lean
    // distance is applied along it.
    double len = sqrt(m->rider_lean_axis[0] * m->rider_lean_axis[0] + m->rider_lean_axis[1] * m->rider_lean_axis[1] +
                      m->rider_lean_axis[2] * m->rider_lean_axis[2]);
    // The byte spans the model's lean range: 0 gives -0.666667, 255 gives 0.5 and 128 gives about
    // -0.081.
    double l = m->rider_lean_min + lean / 255.0 * (m->rider_lean_max - m->rider_lean_min);
    dVector3 want;
    // ODE wants the point relative to the frame body, while the model's positions share one
    // origin, hence the subtraction of frame_pos.
    dBodyGetRelPointPos(b->body[BIKE_FRAME], m->rider_pos[0] + m->rider_lean_axis[0] / len * l - m->frame_pos[0],
                        m->rider_pos[1] + m->rider_lean_axis[1] / len * l - m->frame_pos[1],
                        m->rider_pos[2] + m->rider_lean_axis[2] / len * l - m->frame_pos[2], want);
    const dReal *rp = dBodyGetPosition(b->body[BIKE_RIDER]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(rp[k], want[k], 1e-6);
    const dReal *qf = dBodyGetQuaternion(b->body[BIKE_FRAME]), *qr = dBodyGetQuaternion(b->body[BIKE_RIDER]);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(qf[k], qr[k], 1e-12);
    uint8_t back[BIKE_STATE_SIZE];
    bike_state_pack(b, back);
    uint8_t want5[BIKE_STATE_SIZE];
    // Starting from the re-packed state makes the rider fields compare equal to themselves, as the
    // older layout has no counterpart for them; the position checks above cover the rider. The
    // other fields are then overwritten from v4.
    memcpy(want5, back, sizeof want5);
    memcpy(want5, v4, 20);
    want5[34] = v4[21];
    want5[35] = v4[22];
    want5[36] = v4[23];
    want5[37] = v4[24];
    want5[38] = v4[25];
    expect_close(want5, back, 1, "version 4");
  }
  EXPECT_EQ(bike_state_size(4), 26);
  EXPECT_EQ(bike_state_size(5), 39);
  // An unknown version has size 0.
  EXPECT_EQ(bike_state_size(3), 0);
}

TEST_F(BikeState, VelocitiesOnlyWhenAskedAndTicking) {
  Bike *src = replay(), *b = replay();
  bike_translate(src, 1000.0f, 2.0f, 1000.0f);
  uint8_t s0[BIKE_STATE_SIZE], s1[BIKE_STATE_SIZE];
  bike_state_pack(src, s0);
  bike_translate(src, 0.5f, 0.0f, -0.25f);
  bike_state_pack(src, s1);
  race_tick = 10;
  bike_state_unpack(b, s0, 5, 1);
  // Marks the bodies with a known velocity, so that an unpack which touched it would show.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodySetLinearVel(b->body[i], 1, 2, 3);
  bike_state_unpack(b, s1, 5, 0);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) EXPECT_EQ(dBodyGetLinearVel(b->body[i])[1], 2.0) << "n = 0 keeps them";
  // Puts b back at s0, because the velocity in the next call comes from the move since the state
  // applied before it.
  bike_state_unpack(b, s0, 5, 0);
  bike_state_unpack(b, s1, 5, 2);
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  // 0.5 ft in 2 ticks at 128 ticks a second is 0.5 * 64 = 32 ft/s. The tolerance leaves room for
  // position rounding, which is multiplied by 64 as well.
  EXPECT_NEAR(v[0], 0.5 * 64, 0.05);
  EXPECT_NEAR(v[1], 0.0, 0.05);
  EXPECT_NEAR(v[2], -0.25 * 64, 0.05);
  EXPECT_NEAR(dBodyGetAngularVel(b->body[BIKE_FRAME])[1], 0.0, 1e-3);
}

TEST(QuatDeltaOmega, TurnsGiveTheirRate) {
  struct {
    double ax, ay, az, angle;
  } cases[] = {{0, 1, 0, 0.01}, {1, 0, 0, -0.02}, {1, 2, -2, 0.05}, {0, 0, 1, 1.0}};
  for (const auto &c : cases) {
    dQuaternion q0, turn, q1;
    dQFromAxisAndAngle(q0, 0.3, -0.2, 1.0, 0.7);
    dQFromAxisAndAngle(turn, c.ax, c.ay, c.az, c.angle);
    // With the turn on the left it acts about a world axis, so the expected rate is along the axis
    // as given, whatever q0 is.
    dQMultiply0(q1, turn, q0);  // turned about a world axis
    double w[3];
    quat_delta_omega(q0, q1, w);
    double n = sqrt(c.ax * c.ax + c.ay * c.ay + c.az * c.az);
    // The rate is the angle per tick times 128, along the unit axis. For axis (1, 2, -2) the
    // length is 3, so an angle of 0.05 gives 0.05 / 3 * 128 = 2.13 in x.
    EXPECT_NEAR(w[0], c.ax / n * c.angle * 128, 1e-6 * 128);
    EXPECT_NEAR(w[1], c.ay / n * c.angle * 128, 1e-6 * 128);
    EXPECT_NEAR(w[2], c.az / n * c.angle * 128, 1e-6 * 128);
  }
  dQuaternion q;
  dQFromAxisAndAngle(q, 0, 1, 0, 0.4);
  // Starts from 9 so that a result left unwritten for equal rotations would fail.
  double w[3] = {9, 9, 9};
  quat_delta_omega(q, q, w);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[1], 0.0);
  EXPECT_EQ(w[2], 0.0);
}

TEST_F(BikeState, LerpWrapsWheelsAndKeepsTheRotation) {
  Bike *src = replay();
  bike_translate(src, 500.0f, 1.0f, 500.0f);
  uint8_t a[BIKE_STATE_SIZE], b[BIKE_STATE_SIZE], out[BIKE_STATE_SIZE];
  bike_state_pack(src, a);
  memcpy(b, a, sizeof b);
  // Wheel 0.95 -> 0.05 goes forward through 0; 0.05 -> 0.95 backward.
  a[34] = (uint8_t)(0.95 * 255), b[34] = (uint8_t)(0.05 * 255);
  a[35] = (uint8_t)(0.05 * 255), b[35] = (uint8_t)(0.95 * 255);
  bike_state_lerp(out, a, b, 0.5f);
  // The bytes are 242 and 12, so halfway through the wrap is 255. A plain average would give 127,
  // half a turn away.
  EXPECT_TRUE(out[34] <= 2 || out[34] >= 253) << (int)out[34];
  EXPECT_TRUE(out[35] <= 2 || out[35] >= 253) << (int)out[35];
  // q against -q: the same rotation at every t, never a zero quaternion.
  for (int i = 0; i < 4; i++) set_field(b, 9 + 2 * i, 2, 65535 - field(a, 9 + 2 * i, 2));
  // At t = 0.5 a plain blend of q and -q would cancel to zero, which the length check catches.
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    bike_state_lerp(out, a, b, t);
    double dot = 0, len = 0;
    for (int i = 0; i < 4; i++) {
      double x = field(out, 9 + 2 * i, 2) / 32767.5 - 1, y = field(b, 9 + 2 * i, 2) / 32767.5 - 1;
      dot += x * y;
      len += x * x;
    }
    EXPECT_NEAR(len, 1.0, 1e-3) << t;
    // A dot product of +1 asks for b's sign even at t = 0, so it is a that gets flipped to match
    // b.
    EXPECT_NEAR(dot, 1.0, 1e-3) << "gives -q at t = " << t;
  }
  // Positions halfway; the state byte keeps a's high bits.
  set_field(a, 0, 3, 1000), set_field(b, 0, 3, 3000);
  // The low bits 2 and 6 blend to 4, while the high nibble stays at a's 5 rather than moving
  // toward A, which gives 0x54.
  a[36] = 0x52, b[36] = 0xA6;
  bike_state_lerp(out, a, b, 0.5f);
  EXPECT_NEAR((double)field(out, 0, 3), 2000.0, 1.0);
  EXPECT_EQ(out[36], 0x54);
}

TEST_F(BikeState, HistoryLookup) {
  Bike *live = replay();
  bike_translate(live, 700.0f, 0.0f, 700.0f);
  rider_bike[3] = live;
  uint8_t live_state[BIKE_STATE_SIZE], out[BIKE_STATE_SIZE];
  bike_state_pack(live, live_state);
  // Empty: the live bike; no bike: zeros.
  EXPECT_EQ(bike_state_at_tick(3, out, 50), 1);
  EXPECT_EQ(memcmp(out, live_state, sizeof out), 0);
  // Filled with 7 so that the zeros below must have been written by the call.
  memset(out, 7, sizeof out);
  EXPECT_EQ(bike_state_at_tick(4, out, 50), 0);
  for (uint8_t c : out) EXPECT_EQ(c, 0);

  uint8_t s[3][BIKE_STATE_SIZE];
  for (int i = 0; i < 3; i++) {
    memcpy(s[i], live_state, BIKE_STATE_SIZE);
    set_field(s[i], 0, 3, 1000u * (i + 1));
    bike_state_history_push(3, 10 * (i + 1), s[i]);
  }
  // A second push for the same tick must be ignored; otherwise the lookup at tick 30 would find
  // 1000 instead of 3000.
  bike_state_history_push(3, 30, s[0]);  // the newest already holds tick 30
  struct {
    // Between two entries the state is interpolated: tick 12 lies a fifth of the way from 1000 to
    // 2000. Past the newest entry the newest is held, and before the oldest the oldest is used as
    // long as the ring isn't full.
    int tick;
    uint32_t x;
  } cases[] = {{35, 3000}, {30, 3000}, {25, 2500}, {20, 2000}, {12, 1200}, {10, 1000}, {5, 1000}};
  for (const auto &c : cases) {
    bike_state_at_tick(3, out, c.tick);
    EXPECT_NEAR((double)field(out, 0, 3), (double)c.x, 1.0) << "tick " << c.tick;
  }
  // A full ring, every entry newer than the tick asked for: the live bike.
  for (int i = 0; i < BIKE_HISTORY_SIZE; i++) bike_state_history_push(3, 1000 + i, s[1]);
  // In a full ring older states may have been overwritten, so the oldest entry isn't used for tick
  // 900.
  bike_state_at_tick(3, out, 900);
  EXPECT_EQ(memcmp(out, live_state, sizeof out), 0);
  bike_state_at_tick(3, out, 1050);
  EXPECT_EQ(field(out, 0, 3), 2000u);
}

TEST_F(BikeState, ExtrapolationMovesAndLiftsAboveTheGround) {
  Bike *b = ride_add_bike("crf250(2009)", 1000.0f, 1000.0f, 0.0f);
  float before[BIKE_BODY_COUNT][3];
  memcpy(before, b->body_pos, sizeof before);
  // 64 ticks are half a second, so the frame should move 6.4 ft in x and would fall 12.8 ft
  // without the ground.
  dBodySetLinearVel(b->body[BIKE_FRAME], 12.8, -25.6, 0.0);
  bike_extrapolate(b, 64);
  const dReal *f = dBodyGetPosition(b->body[BIKE_FRAME]);
  EXPECT_NEAR(f[0], before[BIKE_FRAME][0] + 6.4, 1e-4);
  // Falling 12.8 ft would put the rear tyre underground: lifted back to the surface.
  dVector3 down;
  // The offset from the wheel centre to the bottom of the rim, along the frame's own down
  // direction.
  dBodyVectorToWorld(b->body[BIKE_FRAME], 0, -b->model.rear_rim_radius, 0, down);
  const dReal *rw = dBodyGetPosition(b->body[BIKE_REAR_WHEEL]);
  EXPECT_NEAR(rw[1] + down[1], 0.0, 1e-4);
  // Stored positions are those of the last applied state, so extrapolating again starts there.
  EXPECT_EQ(memcmp(before, b->body_pos, sizeof before), 0);
  dBodySetLinearVel(b->body[BIKE_FRAME], 0.0, 0.0, 12.8);
  bike_extrapolate(b, 10);
  // 12.8 ft/s over 10 ticks is 1 ft. The unchanged height next shows that this call started from
  // the stored positions and not from the lifted ones.
  EXPECT_NEAR(dBodyGetPosition(b->body[BIKE_FRAME])[2], before[BIKE_FRAME][2] + 1.0, 1e-4);
  EXPECT_NEAR(dBodyGetPosition(b->body[BIKE_FRAME])[1], before[BIKE_FRAME][1], 1e-4);
}

}  // namespace
