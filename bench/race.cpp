// A headless race of robots on a starter track: race set-up, then world ticks
// until every robot has finished (or the time limit), no window and no sound.
// Prints the ticks per wall second, the mean, p99 and worst tick (processor time), the time of
// race_start, and beside it the rate of the 40-bike ride (terrain contacts,
// world step and force model only) measured in the same run. Also reports what
// the race showed: riders finished, non-finite states, the longest time a rider
// went without passing a gate, the longest an unfinished rider stayed within
// 30 ft of one spot (and what it was doing), overtakes, crashes and lap times.
//
//   bench_race [--robots N] [--laps N] [--skill 0..2] [--seed N] [--track NAME]
//              [--minutes N] [--ride-seconds N] [--check] [--dump] [--hash] [--pairs]
//              [--tick-file PATH]
// --check exits 1 unless at least robots - 3 finished, nothing became
// non-finite and no rider went 40 s without a gate. --dump prints the state of
// the rider that waited longest over its wait, and of the longest stay (crash
// and recovery counters, line point, last bike contact, contact timer, nearest
// rider, controls).
// --tick-file writes each tick's processor time (the same race run several
// times shows which slow ticks are the race's own and which the machine's).
// --hash prints a running hash of every body's state over all ticks (two builds
// that simulate alike print the same), and one of the roost clods in flight
// every 16 ticks (their order, motion, material and billboards). --pairs reports the bike-pair tests:
// contact joints per touching pair, the islands they join and the slowest ticks.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "race/progress.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "sim/bike/bike.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"
#include "world/track/objects.h"

#include "race/race_harness.cpp"
#include "sim/ride_harness.cpp"

namespace {

double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Processor time of this thread: single ticks are timed with it, so that a
// shared machine's scheduling does not show up as slow ticks.
double cpu_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The 40-bike ride of bench_world_ticks: ticks per second over `seconds` of
// riding, and the processor time of a tick in cpu_ms.
double ride_rate(int bikes, double seconds, double *cpu_ms) {
  *cpu_ms = 0.0;
  ride_data_folders(VL_GAME_DIR);
  ride_begin();
  if (!ride_load_track("@rabbithill")) {
    ride_end();
    return 0.0;
  }
  for (int i = 0; i < bikes; i++) {
    int row = i / 10, col = i % 10;
    Bike *b = ride_add_bike("crf250(2009)", 290.0f - 12.0f * row, 869.0f + 4.0f * col, -1.5707963f);
    bike_auto_shift_set(b, 1);
  }
  int ticks = (int)(seconds * 128.0);
  double t0 = 0.0, c0 = 0.0;
  for (int tick = 0; tick < 128 + ticks; tick++) {
    if (tick == 128) t0 = now(), c0 = cpu_now();
    for (int i = 0; i < ride_bike_count(); i++) {
      Bike *b = ride_bike(i);
      RideControls c = {};
      c.clutch = 1;
      c.throttle = tick < 64 ? 0.0f : (ride_forward_speed(b) < 30.0f ? 0.7f : 0.2f);
      float s = ride_roll(b) * 1.5f + 0.05f * sinf(0.01f * tick + i);
      c.steer = s > 1 ? 1 : (s < -1 ? -1 : s);
      ride_controls(b, &c);
    }
    ride_tick();
  }
  double rate = ticks / (now() - t0);
  *cpu_ms = (cpu_now() - c0) * 1000.0 / (ticks > 0 ? ticks : 1);
  ride_end();
  return rate;
}

// The clods in flight in list order, with their billboards, and the free list's head.
uint64_t roost_hash(uint64_t h) {
  int n = 0;
  for (const ParticleSlot *s = particle_active_list; s && n <= PARTICLE_COUNT; s = s->next, n++) {
    int k = (int)(s - particle_slots);
    h = fnv(h, &k, sizeof k);
    h = fnv(h, s->pos, sizeof s->pos);
    h = fnv(h, s->vel, sizeof s->vel);
    h = fnv(h, &s->amount, sizeof s->amount);
    if (s->billboard >= 0 && s->billboard < track_billboards.count) {
      const Billboard *b = &((const Billboard *)track_billboards.data)[s->billboard];
      h = fnv(h, &b->x, 4 * sizeof(float));
      h = fnv(h, &b->texture, sizeof b->texture);
      h = fnv(h, b->rgba, sizeof b->rgba);
    }
  }
  int head = particle_free_list ? (int)(particle_free_list - particle_slots) : -1;
  return fnv(fnv(h, &n, sizeof n), &head, sizeof head);
}

// --pairs: the bike-pair log of each tick, summed up. Bikes joined by contact
// joints share one island of ODE's step; a bike alone has about 40 rows and
// each frictional contact adds 3.
long minor_faults(void) {
  struct rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

struct PairReport {
  static const int kLog = 8192;
  PhysicsContactRecord log[kLog];
  struct Tick {
    int tick, contacts, joint_pairs, pair_joints, max_joints, penalty_pairs, big_island, faults;
    double ms, cost;
    double phase[4];  // wall ms: world collisions and pair tests, roost and world step, robots and force model, all
  };
  double last_phase[4] = {};
  // splits the tick at the marks (wall time; a mark left at 0 takes its neighbour's time)
  void phases(double start, double end) {
    const PhysicsMarks &m = physics_marks;
    double c0 = m.first_collide > 0 ? m.first_collide : start;
    double c1 = m.pairs_end > c0 ? m.pairs_end : c0;
    double f0 = m.first_force > c1 ? m.first_force : c1;
    last_phase[0] = (c1 - start) * 1000.0, last_phase[1] = (f0 - c1) * 1000.0;
    last_phase[2] = (end - f0) * 1000.0, last_phase[3] = (end - start) * 1000.0;
  }
  std::vector<Tick> ticks;
  long long tested = 0, near = 0, touching = 0, joint_pairs = 0, zero_joint_pairs = 0, joints = 0;
  long long joints_hist[7] = {};  // joints in a jointed pair: 1-3, 4-8, 9-16, 17-32, 33-64, 65+, 0
  // the jointed pairs' contacts: distinct body pairs, repeats of one point, shallow ones
  long long body_pairs = 0, repeats = 0, shallow = 0;
  double depth_sum = 0.0;
  void add(int tick, double ms, int contacts, int64_t base, int faults) {
    const BikePairLog &l = bike_pair_log;
    tested += l.tested, near += l.near, touching += l.touching;
    Tick t = {tick, contacts, 0, 0, 0, 0, 2, faults, ms, 0.0, {last_phase[0], last_phase[1], last_phase[2], last_phase[3]}};
    // islands: union of slots joined by joint contacts
    int parent[RIDER_SLOTS], rows[RIDER_SLOTS];
    for (int s = 0; s < RIDER_SLOTS; s++) parent[s] = s, rows[s] = rider_bike[s] ? 40 : 0;
    auto find = [&](int s) {
      while (parent[s] != s) s = parent[s] = parent[parent[s]];
      return s;
    };
    int n = l.touching < BIKE_PAIR_LOG_MAX ? (int)l.touching : (int)BIKE_PAIR_LOG_MAX;
    for (int k = 0; k < n; k++) {
      const BikePairRecord &r = l.pair[k];
      if (r.penalty) {
        t.penalty_pairs++;
        continue;
      }
      int j = r.joints;
      joint_pairs++, joints += j, t.joint_pairs++, t.pair_joints += j;
      t.max_joints = std::max(t.max_joints, j);
      int bin = j == 0 ? 6 : j <= 3 ? 0 : j <= 8 ? 1 : j <= 16 ? 2 : j <= 32 ? 3 : j <= 64 ? 4 : 5;
      joints_hist[bin]++;
      if (j == 0) zero_joint_pairs++;
      for (int64_t c = r.first_joint; c < r.first_joint + j; c++) {
        int64_t k = c - base;
        if (k < 0 || k >= kLog) continue;
        const PhysicsContactRecord &x = log[k];
        depth_sum += x.depth;
        shallow += x.depth < 1e-4f;
        int seen_pair = 0, seen_point = 0;
        for (int64_t e = r.first_joint; e < c; e++) {
          if (e - base < 0 || e - base >= kLog) continue;
          const PhysicsContactRecord &y = log[e - base];
          if (!((x.b1 == y.b1 && x.b2 == y.b2) || (x.b1 == y.b2 && x.b2 == y.b1))) continue;
          seen_pair = 1;
          float d = fabsf(x.pos[0] - y.pos[0]) + fabsf(x.pos[1] - y.pos[1]) + fabsf(x.pos[2] - y.pos[2]);
          if (d < 1e-3f) seen_point = 1;
        }
        body_pairs += !seen_pair, repeats += seen_point;
      }
      if (r.slot_a < 0 || r.slot_a >= RIDER_SLOTS || r.slot_b < 0 || r.slot_b >= RIDER_SLOTS) continue;
      int x = find(r.slot_a), y = find(r.slot_b);
      if (x != y) parent[y] = x, rows[x] += rows[y];
      rows[x] += 3 * j;
    }
    // relative cost of the dense solves: rows cubed, one lone bike = 1
    int bikes[RIDER_SLOTS] = {};
    for (int s = 0; s < RIDER_SLOTS; s++)
      if (rider_bike[s]) bikes[find(s)]++;
    for (int s = 0; s < RIDER_SLOTS; s++)
      if (find(s) == s && rows[s]) {
        t.cost += pow(rows[s] / 40.0, 3.0);
        t.big_island = std::max(t.big_island, bikes[s]);
      }
    ticks.push_back(t);
  }
  void print() const {
    if (ticks.empty()) return;
    printf("bike pairs per tick: %.1f tested, %.2f within reach, %.2f touching; %.3f jointed pairs a tick\n",
           (double)tested / ticks.size(), (double)near / ticks.size(), (double)touching / ticks.size(),
           (double)joint_pairs / ticks.size());
    printf("contact joints per jointed pair: mean %.1f; 1-3 %lld, 4-8 %lld, 9-16 %lld, 17-32 %lld, 33-64 %lld, 65+ %lld, "
           "none %lld\n",
           joint_pairs ? (double)joints / joint_pairs : 0.0, joints_hist[0], joints_hist[1], joints_hist[2],
           joints_hist[3], joints_hist[4], joints_hist[5], joints_hist[6]);
    printf("their contacts: %.2f body pairs a jointed pair, %lld within 1e-3 ft of an earlier one on the same bodies, "
           "%lld shallower than 1e-4 ft, mean depth %.4f ft\n",
           joint_pairs ? (double)body_pairs / joint_pairs : 0.0, repeats, shallow, joints ? depth_sum / joints : 0.0);
    int biggest = 0;
    for (const Tick &t : ticks) biggest = std::max(biggest, t.big_island);
    printf("largest island: %d bikes\n", biggest);
    // mean tick by jointed pairs in it, and by the solve cost estimate
    double by_pairs_ms[6] = {}, by_cost_ms[6] = {}, cost_sum = 0.0;
    int by_pairs_n[6] = {}, by_cost_n[6] = {};
    for (const Tick &t : ticks) {
      int p = std::min(t.joint_pairs, 5);
      by_pairs_ms[p] += t.ms, by_pairs_n[p]++;
      double extra = t.cost - 40.0;
      int c = extra < 5 ? 0 : extra < 10 ? 1 : extra < 20 ? 2 : extra < 40 ? 3 : extra < 80 ? 4 : 5;
      by_cost_ms[c] += t.ms, by_cost_n[c]++;
      cost_sum += t.cost;
    }
    printf("mean tick by jointed pairs:");
    for (int p = 0; p < 6; p++)
      if (by_pairs_n[p]) printf(" %d%s: %.3f ms (%d)", p, p == 5 ? "+" : "", by_pairs_ms[p] / by_pairs_n[p], by_pairs_n[p]);
    printf("\nmean solve cost estimate %.1f lone bikes; mean tick by cost over 40 lone bikes:", cost_sum / ticks.size());
    const char *names[6] = {"<5", "5-10", "10-20", "20-40", "40-80", "80+"};
    for (int c = 0; c < 6; c++)
      if (by_cost_n[c]) printf(" %s: %.3f ms (%d)", names[c], by_cost_ms[c] / by_cost_n[c], by_cost_n[c]);
    printf("\n");
    double ph[4] = {};
    for (const Tick &t : ticks)
      for (int k = 0; k < 4; k++) ph[k] += t.phase[k];
    printf("mean wall ms a tick: collisions and pair tests %.3f, roost emission and world step %.3f, robots, force "
           "model and the rest %.3f, all %.3f\n",
           ph[0] / ticks.size(), ph[1] / ticks.size(), ph[2] / ticks.size(), ph[3] / ticks.size());
    std::vector<Tick> slow = ticks;
    std::sort(slow.begin(), slow.end(), [](const Tick &x, const Tick &y) { return x.ms > y.ms; });
    printf("slowest ticks: tick ms contacts jointed-pairs joints max-in-a-pair penalty-pairs cost page-faults "
           "| wall ms: collide step rest all\n");
    for (size_t k = 0; k < slow.size() && k < 12; k++)
      printf("  %6d %6.2f %4d %2d %4d %4d %2d %6.1f %5d | %5.2f %5.2f %5.2f %5.2f\n", slow[k].tick, slow[k].ms,
             slow[k].contacts, slow[k].joint_pairs, slow[k].pair_joints, slow[k].max_joints, slow[k].penalty_pairs,
             slow[k].cost, slow[k].faults, slow[k].phase[0], slow[k].phase[1], slow[k].phase[2], slow[k].phase[3]);
  }
};

// The longest time an unfinished rider stays within 30 ft of one spot after
// the drop: unlike the gate wait it holds no riding time, however far apart the
// gates are. Counts what the rider did over that stay; by_gate watches the
// time between gates the same way, to show what the gate wait was made of.
struct Stay {
  float x = 0.0f, z = 0.0f, ridden = 0.0f;
  int since = 0, gates = 0, crashed = 0, recovering = 0, walking = 0, bike_touch = 0, statue_touch = 0, slow = 0;
};
struct StayWatch {
  int by_gate = 0;
  std::vector<Stay> now = std::vector<Stay>(RIDER_SLOTS);
  Stay worst;
  int worst_ticks = 0, worst_slot = -1, over20 = 0;  // stays that ended after more than 20 s

  void tick(void) {
    // statues touched in the tick just run (the race tick has moved on since), for the riders near them
    std::vector<const TrackObjectInstance *> touched;
    for (int i = 0; i < track_statues.count; i++) {
      const TrackObjectInstance *o = &((const TrackObjectInstance *)track_statues.data)[i];
      if (o->contact_tick == race_tick - 1) touched.push_back(o);
    }
    for (int s = 0; s < RIDER_SLOTS; s++) {
      Bike *b = rider_bike[s];
      if (!b) continue;
      const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
      const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
      Stay &st = now[s];
      float dx = (float)p[0] - st.x, dz = (float)p[2] - st.z;
      int moved = by_gate ? b->gates_passed != st.gates : dx * dx + dz * dz > 900.0f;
      if (b->finished || race_tick <= gate_drop_tick || moved) {
        over20 += st.since > gate_drop_tick && race_tick - st.since > 20 * 128;
        st = Stay();
        st.x = (float)p[0], st.z = (float)p[2], st.since = race_tick, st.gates = b->gates_passed;
        continue;
      }
      float speed = (float)sqrt(v[0] * v[0] + v[2] * v[2]);
      st.ridden += speed / 128.0f;
      st.slow += speed < 2.0f;
      st.crashed += b->crash_timer > 0;
      st.recovering += b->recovery_counter > 0;
      st.walking += b->recovery_counter > 0 && race_tick - b->last_point_advance_tick > 19 * 128;
      st.bike_touch += b->last_bike_contact_tick == race_tick - 1;
      for (const TrackObjectInstance *o : touched)
        if (fabs(p[0] - o->x) < 12.0 && fabs(p[2] - o->z) < 12.0) {
          st.statue_touch++;
          break;
        }
      if (race_tick - st.since > worst_ticks) worst_ticks = race_tick - st.since, worst_slot = s, worst = st;
    }
  }
  void print(void) const {
    printf(by_gate ? "longest without a gate %.1f s" : "longest within 30 ft of one spot %.1f s", worst_ticks / 128.0);
    if (worst_slot >= 0) {
      double n = worst_ticks > 0 ? worst_ticks : 1;
      printf(": slot %d from race tick %d (%.1f s) at (%.0f, %.0f); crashed %.0f%%, recovering %.0f%%, walking %.0f%%,"
             " touching a bike %.0f%%, a statue %.0f%%, under 2 ft/s %.0f%%, %.0f ft ridden",
             worst_slot, worst.since, worst.since / 128.0, worst.x, worst.z, 100.0 * worst.crashed / n,
             100.0 * worst.recovering / n, 100.0 * worst.walking / n, 100.0 * worst.bike_touch / n,
             100.0 * worst.statue_touch / n, 100.0 * worst.slow / n, worst.ridden);
    }
    printf("; %d over 20 s", over20);
    printf("\n");
  }
};

}  // namespace

int main(int argc, char **argv) {
  int robots = 40, laps = 3, skill = 2, seed = 0, check = 0, dump = 0, hash = 0, pairs = 0;
  const char *tick_file = nullptr;
  double minutes = 8.0, ride_seconds = 20.0;
  const char *track = "rabbithill";
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(a, "--check")) {
      check = 1;
    } else if (!strcmp(a, "--dump")) {
      dump = 1;
    } else if (!strcmp(a, "--hash")) {
      hash = 1;
    } else if (!strcmp(a, "--pairs")) {
      pairs = 1;
    } else if (v && !strcmp(a, "--tick-file")) {
      tick_file = v, i++;
    } else if (v && !strcmp(a, "--robots")) {
      robots = atoi(v), i++;
    } else if (v && !strcmp(a, "--laps")) {
      laps = atoi(v), i++;
    } else if (v && !strcmp(a, "--skill")) {
      skill = atoi(v), i++;
    } else if (v && !strcmp(a, "--seed")) {
      seed = atoi(v), i++;
    } else if (v && !strcmp(a, "--track")) {
      track = v, i++;
    } else if (v && !strcmp(a, "--minutes")) {
      minutes = atof(v), i++;
    } else if (v && !strcmp(a, "--ride-seconds")) {
      ride_seconds = atof(v), i++;
    } else {
      fprintf(stderr,
              "usage: %s [--robots N] [--laps N] [--skill 0..2] [--seed N] [--track NAME] [--minutes N] "
              "[--ride-seconds N] [--check] [--dump] [--hash] [--pairs] [--tick-file PATH]\n",
              argv[0]);
      return 2;
    }
  }
  if (robots < 1) robots = 1;
  if (robots > RIDER_SLOTS) robots = RIDER_SLOTS;

  // the ride can be left out (0 s) when profiling the race alone
  double ride_cpu_ms = 0.0;
  double ride = ride_seconds > 0.0 ? ride_rate(40, ride_seconds, &ride_cpu_ms) : 0.0;

  race_harness_begin(VL_GAME_DIR);
  double setup = race_harness_start(track, robots, laps, skill, seed);
  if (setup < 0.0) {
    fprintf(stderr, "track '%s' did not load (build the data pack)\n", track);
    return 2;
  }
  int limit = (int)(minutes * 60.0 * 128.0);
  std::vector<double> tick_ms;
  tick_ms.reserve((size_t)limit);
  std::vector<int> last_gates(RIDER_SLOTS, 0), last_gate_tick(RIDER_SLOTS, 0), was_crashed(RIDER_SLOTS, 0);
  std::vector<int> last_rank(RIDER_SLOTS, -1);
  int worst_wait = 0, worst_wait_slot = -1, worst_wait_tick = 0, crashes = 0, overtakes = 0, finite = 1;
  double t_start = now();
  int tick = 0;
  // the slowest tick: when it came and how many robots picked a line in it
  double slowest = -1.0;
  int slowest_tick = 0, slowest_picks = 0;
  std::vector<int> section(RIDER_SLOTS, 0);
  // --dump: every slot's state every 16 ticks, printed for the longest wait at the end
  struct Snap {
    int tick, crash, recovery, point, count, advance, gates, touch_tick, near_slot, finished;
    float x, z, speed, contact, near_d, throttle, brake, steer;
    float px, pz, fx, fz;  // the followed point and the frame's forward axis
    int way;               // the slot of the rider in its way, -1 none
  };
  std::vector<std::vector<Snap>> snaps(dump ? RIDER_SLOTS : 0);
  uint64_t state_hash = 1469598103934665603ull, clod_hash = state_hash;
  static PairReport pair_report;
  StayWatch stays, gate_stays;
  gate_stays.by_gate = 1;
  for (; tick < limit; tick++) {
    bike_pair_log.tested = bike_pair_log.near = bike_pair_log.touching = 0;
    int64_t contacts_before = physics_contact_count;
    long faults_before = pairs ? minor_faults() : 0;
    if (pairs) {
      physics_contact_log = pair_report.log, physics_contact_log_base = contacts_before;
      physics_contact_log_max = PairReport::kLog;
      physics_marks_clock = now, physics_marks = PhysicsMarks{0.0, 0.0, 0.0};
    }
    double wall_a = pairs ? now() : 0.0;
    double a = cpu_now();
    race_harness_tick();
    tick_ms.push_back((cpu_now() - a) * 1000.0);
    if (pairs) pair_report.phases(wall_a, now());
    if (hash) state_hash = race_harness_hash(state_hash);
    if (hash && race_tick % 16 == 0) clod_hash = roost_hash(clod_hash);
    if (pairs)
      pair_report.add(race_tick, tick_ms.back(), (int)(physics_contact_count - contacts_before), contacts_before,
                      (int)(minor_faults() - faults_before));
    int picks = 0;
    for (int s = 0; s < RIDER_SLOTS; s++)
      if (rider_bike[s]) {
        picks += rider_bike[s]->followed_section != section[s];
        section[s] = rider_bike[s]->followed_section;
      }
    if (tick_ms.back() > slowest) slowest = tick_ms.back(), slowest_tick = race_tick, slowest_picks = picks;
    if (!race_harness_finite()) {
      finite = 0;
      break;
    }
    stays.tick();
    gate_stays.tick();
    for (int s = 0; s < RIDER_SLOTS; s++) {
      Bike *b = rider_bike[s];
      if (!b) continue;
      if (b->gates_passed != last_gates[s] || b->finished || race_tick < gate_drop_tick) {
        last_gates[s] = b->gates_passed;
        last_gate_tick[s] = race_tick;
      }
      if (race_tick - last_gate_tick[s] > worst_wait) {
        worst_wait = race_tick - last_gate_tick[s];
        worst_wait_slot = s;
        worst_wait_tick = last_gate_tick[s];
      }
      int c = b->crash_timer > 0;
      if (c && !was_crashed[s]) crashes++;
      was_crashed[s] = c;
    }
    if (dump && race_tick % 16 == 0)
      for (int s = 0; s < RIDER_SLOTS; s++) {
        Bike *b = rider_bike[s];
        if (!b) continue;
        const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]), *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
        Snap q;
        q.tick = race_tick, q.crash = b->crash_timer, q.recovery = b->recovery_counter, q.point = b->point_index;
        q.count = b->followed_line.count, q.advance = b->last_point_advance_tick, q.gates = b->gates_passed;
        q.touch_tick = b->last_bike_contact_tick, q.finished = b->finished;
        q.x = (float)p[0], q.z = (float)p[2], q.speed = (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        q.contact = b->contact_timer, q.throttle = b->throttle, q.brake = b->rear_brake, q.steer = b->steer;
        q.near_slot = -1, q.near_d = 1e9f;
        q.px = q.pz = 0.0f;
        if (b->point_index >= 0 && b->point_index < b->followed_line.count) {
          const LinePoint *lp = (const LinePoint *)b->followed_line.data + b->point_index;
          q.px = lp->x, q.pz = lp->z;
        }
        const dReal *rot = dBodyGetRotation(b->body[BIKE_FRAME]);
        q.fx = (float)-rot[2], q.fz = (float)-rot[10];
        Bike *w = b->personality > 0 ? autopilot_rider_in_the_way(b) : nullptr;
        q.way = w ? w->slot : -1;
        for (int o = 0; o < RIDER_SLOTS; o++) {
          if (o == s || !rider_bike[o]) continue;
          const dReal *po = dBodyGetPosition(rider_bike[o]->body[BIKE_FRAME]);
          float d = (float)sqrt((po[0] - p[0]) * (po[0] - p[0]) + (po[2] - p[2]) * (po[2] - p[2]));
          if (d < q.near_d) q.near_d = d, q.near_slot = o;
        }
        snaps[s].push_back(q);
      }
    if (race_tick % 128 == 0 && race_tick > gate_drop_tick + 10 * 128) {
      // a rider that gains places on the live standings has overtaken
      for (int r = 0; r < standings_count; r++) {
        int s = standings_live[r].slot;
        if (s < 0 || s >= RIDER_SLOTS) continue;
        if (last_rank[s] >= 0 && r < last_rank[s]) overtakes += last_rank[s] - r;
        last_rank[s] = r;
      }
    }
    if (race_harness_finished() == race_harness_riders()) break;
  }
  double wall = now() - t_start;
  if (tick_file) {
    // one line a tick: the race tick after it and its processor time in ms
    FILE *f = fopen(tick_file, "w");
    if (f) {
      int first = race_tick - (int)tick_ms.size();
      for (size_t k = 0; k < tick_ms.size(); k++) fprintf(f, "%d %.4f\n", first + (int)k + 1, tick_ms[k]);
      fclose(f);
    }
  }
  int ticks = (int)tick_ms.size();
  std::vector<double> sorted = tick_ms;
  std::sort(sorted.begin(), sorted.end());
  double mean = 0.0;
  for (double v : tick_ms) mean += v;
  mean /= ticks > 0 ? ticks : 1;
  double p50 = ticks ? sorted[(size_t)(ticks * 0.50)] : 0.0;
  double p99 = ticks ? sorted[std::min((size_t)ticks - 1, (size_t)(ticks * 0.99))] : 0.0;
  double worst = ticks ? sorted.back() : 0.0;
  double rate = ticks / wall;
  int finished = race_harness_finished();

  printf("race: %s, %d robots, %d laps, skill %d, seed %d\n", track, robots, laps, skill, seed);
  printf("race_start: %.3f s\n", setup);
  printf("ticks: %d (%.1f s of racing) in %.2f s: %.0f ticks/s = %.1f x real time\n", ticks, ticks / 128.0, wall, rate,
         rate / 128.0);
  printf("tick (processor time): mean %.3f ms, median %.3f ms, p99 %.3f ms, worst %.3f ms\n", mean, p50, p99, worst);
  printf("worst tick at race tick %d (%.1f s), %d line picks in it\n", slowest_tick, slowest_tick / 128.0, slowest_picks);
  printf("40-bike ride in the same run: %.0f ticks/s = %.1f x real time; race/ride = %.2f\n", ride, ride / 128.0,
         ride > 0 ? rate / ride : 0.0);
  // the same ratio from processor time, which a busy machine's scheduling does not move
  if (ride_cpu_ms > 0.0)
    printf("by processor time: ride %.3f ms a tick, race %.3f ms; race/ride = %.2f\n", ride_cpu_ms, mean,
           mean > 0 ? ride_cpu_ms / mean : 0.0);
  printf("finished %d of %d, finite %s, longest without a gate %.1f s, overtakes %d, crashes %d\n", finished,
         race_harness_riders(), finite ? "yes" : "NO", worst_wait / 128.0, overtakes, crashes);
  if (worst_wait_slot >= 0)
    printf("longest wait: slot %d from race tick %d (%.1f s)\n", worst_wait_slot, worst_wait_tick, worst_wait_tick / 128.0);
  gate_stays.print();
  stays.print();
  auto dump_slot = [&](int slot, int from, int len) {
    printf("tick     x       z     speed crash rec point/count adv   gates touch  contact near(d)   thr  brk  steer"
           "   point at   forward    way\n");
    for (const Snap &q : snaps[slot])
      if (q.tick >= from - 256 && q.tick <= from + len + 128 && q.tick % 64 == 0)
        printf("%6d %7.1f %7.1f %5.1f %4d %2d %4d/%-4d %6d %3d %6d %6.1f %2d(%5.1f) %4.2f %4.2f %5.2f %6.1f %6.1f %5.2f %5.2f %2d%s\n",
               q.tick, q.x, q.z, q.speed, q.crash, q.recovery, q.point, q.count, q.advance, q.gates, q.touch_tick,
               q.contact, q.near_slot, q.near_d, q.throttle, q.brake, q.steer, q.px, q.pz, q.fx, q.fz, q.way,
               q.finished ? " F" : "");
  };
  if (dump && worst_wait_slot >= 0) dump_slot(worst_wait_slot, worst_wait_tick, worst_wait);
  if (dump && stays.worst_slot >= 0) {
    printf("the longest stay:\n");
    dump_slot(stays.worst_slot, stays.worst.since, stays.worst_ticks);
  }
  // lap times of the winner and the field's best
  int best_lap = 0, lap_count = 0;
  double lap_sum = 0.0;
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Bike *b = rider_bike[s];
    if (!b) continue;
    for (int k = 1; k <= laps; k++) {
      int t = race_lap_ticks(b, k);
      if (t > 0 && b->finished) lap_sum += t / 128.0, lap_count++;
      if (k >= 2 && t > 0 && (!best_lap || t < best_lap)) best_lap = t;
    }
  }
  printf("mean lap of the finishers: %.2f s over %d laps\n", lap_count ? lap_sum / lap_count : 0.0, lap_count);
  if (standings_count > 0 && rider_bike[standings_live[0].slot]) {
    Bike *w = rider_bike[standings_live[0].slot];
    printf("leader #%s laps:", bike_plate_text(w));
    for (int k = 1; k <= laps; k++) printf(" %.2f", race_lap_ticks(w, k) / 128.0);
    printf(" s; best lap of the field %.2f s\n", best_lap / 128.0);
  }
  if (hash) printf("state hash over %d ticks: %016llx\n", ticks, (unsigned long long)state_hash);
  if (hash) printf("roost hash over %d ticks: %016llx\n", ticks, (unsigned long long)clod_hash);
  if (pairs) pair_report.print();
  race_harness_end();
  if (check && (finished < robots - 3 || !finite || worst_wait > 40 * 128)) return 1;
  return 0;
}
