// Demo files: a text header naming the track and the recorded riders, then one
// frame per tick of packed bike states. Recording (written under a temporary
// name, renamed when it ends), playback into replay slots, seeking, and the
// time trial's last-lap recording and fast-lap ghost.
#include "race/demo.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/files/files.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/net/net.h"
#include "race/progress.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/bike/bike_state.h"
#include "sim/sound/engine_sound.h"
#include "world/track/gates.h"
#include "world/track/track.h"

// Saves a race as a stream of bike states and feeds such a stream back into bikes. Neither
// direction handles a slot number: the recorder writes the riders in ascending slot order, and
// playback hands the records out in the same order, so header and frames must agree on who is
// included. Playback state lives in play and the open recording in rec. A recording gets its final
// name only when demo_record_close succeeds. time_trial_lap_end joins the two: it finishes both
// streams, may promote the last lap to the fast lap, reloads the ghost and starts recording again.
float demo_sound_presence[RIDER_SLOTS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

const char kDefaultDemo[] = "@demos/default.vldemo";

// ---- recording ----
Stream *rec;
// Set by demo_record_open and used again by demo_record_close. The temporary name is the final one
// plus ".tmp", so both lie in one folder and the rename can replace the old demo in one step.
std::string rec_final, rec_temp;  // real paths
// The name waiting for the next finished recording that is not a time trial; empty means the
// recording stays under the default name.
char demo_name[1024];

// ---- playback ----
struct DemoRider {
  // The field order is that of the header columns after the bike. bike_create takes them in
  // another order: gear, helmet, graphics, wheels.
  std::string bike, number, field[4];  // gear, graphics, wheels, helmet
  bool has[4];
};
struct DemoPlayback {
  Stream *stream;
  // first_frame is the byte offset just behind the header, from which demo_seek computes its
  // positions.
  int riders, version, first_frame;
  int started, ended;  // logged
  std::string track;
  DemoRider rider[DEMO_MAX_RIDERS];
};
DemoPlayback play;

// The real path of an "@" name in the first data folder (where writes go).
std::string home_path(const char *at_name) {
  const char *dir = fs_data_dir(0);
  // An empty string means there is no real path; callers must test for it before opening anything.
  if (!dir || !at_name || at_name[0] != '@') return std::string();
  char *p = path_join(dir, at_name + 1);
  if (!p) xmalloc_fail();
  std::string s = p;
  free(p);
  return s;
}

std::string track_file(const char *file) { return std::string("@") + track_folder + "/" + file; }

// Decides who is recorded. Offline, a bike driven by stored states (the time trial's ghost) is
// left out. Online without a race slot, stored states and robots count; with a slot, every bike
// does. The answer for a slot must not change during a recording, because the header's rider count
// fixes how many records each frame has.
int included(int slot) {
  if (!rider_bike[slot]) return 0;
  int k = rider_driver[slot];
  if (!net_online()) return k == DRIVER_LOCAL || k == DRIVER_ROBOT;
  if (net_race_slot() == SLOT_NONE) return k == DRIVER_STATES || k == DRIVER_ROBOT;
  return 1;
}

// A header field as written: nothing that would split the line, and short
// enough that every line stays below the readers' limit.
std::string field(const char *s) {
  if (!s) return std::string();
  std::string out;
  // The cut at 180 keeps the longest rider line at 5 * 180 characters plus four bars and the line
  // feed, 905 bytes.
  for (const char *p = s; *p && out.size() < 180; p++)
    if (*p != '|' && *p != '\n' && *p != '\r') out += *p;
  return out;
}

void remember_name_if_set(void) {
  if (!demo_name[0]) return;
  std::string to = std::string("@demos/") + demo_name;
  // A name already taken is refused: the recording stays as the default demo, and the
  // player is told so before the next recording overwrites it.
  if (!fs_rename(kDefaultDemo, to.c_str())) {
    char msg[1100];
    // The + 1 skips the "@". The name is cut to 1000 characters so that the whole message fits the
    // buffer.
    snprintf(msg, sizeof msg, "Can't move the demo to %.1000s", to.c_str() + 1);
    con_print(msg);
  }
  // Cleared after a refused rename too, so the next recording does not try the same name again.
  demo_name[0] = 0;
}

// Copies src to dst through a temporary file; the source is opened first, so a
// missing source never harms the destination.
int copy_file(const std::string &src, const std::string &dst) {
  Stream in;
  if (!fs_open_in(&in, src.c_str(), "rb")) return 0;
  std::string final_path = home_path(dst.c_str());
  if (final_path.empty()) {
    fs_close_in(&in);
    return 0;
  }
  std::string tmp = final_path + ".tmp";
  static Stream out;
  int ok = fs_open_path(&out, tmp.c_str(), "wb");
  if (ok) {
    char block[1024];
    int n;
    while (ok && (n = fs_read(&in, block, (int)sizeof block)) > 0) ok = fs_write(&out, block, n) == n;
    // The call stands before "&& ok" here and in the next line, so the output is flushed and
    // closed even after a failed write.
    ok = fs_flush(&out) == 0 && ok;
    ok = fs_close_in(&out) == 0 && ok;
    // Renaming comes last: until then the destination still holds its old contents, and a failure
    // costs only the temporary file.
    if (ok && rename(tmp.c_str(), final_path.c_str()) != 0) ok = 0;
    if (!ok) unlink(tmp.c_str());
  }
  fs_close_in(&in);
  return ok;
}

int in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

void demo_name_set(const char *name) {
  snprintf(demo_name, sizeof demo_name, "%s", name ? name : "");
}

const char *demo_name_get(void) { return demo_name; }

// ---- header ----

// One header line into buf: it must end in a line feed and be shorter than
// DEMO_LINE_MAX bytes; the feed is removed. Bytes read, or 0 when refused.
static int header_line(Stream *s, char *buf) {
  if (!fs_gets(s, buf, DEMO_LINE_MAX)) return 0;
  size_t n = strlen(buf);
  // a zero byte inside the line would hide its length
  if (n == 0 || buf[n - 1] != '\n') return 0;
  buf[n - 1] = 0;
  // The count includes the removed feed: "abc" and its feed return 4. demo_header_read adds these
  // counts up to find where the frames start.
  return (int)n;
}

int demo_header_read(Stream *s, DemoHeader *h) {
  memset(h, 0, sizeof *h);
  static char line[DEMO_LINE_MAX];
  int used = header_line(s, line);
  if (!used) return 0;
  int offset = used;
  // Laps and drop tick may be absent: "VL04 2 6400" yields three values and keeps 1000 laps and a
  // drop at tick 1792, which is 14 seconds at 128 ticks a second.
  int version = 0, riders = 0, ticks = 0, laps = 1000, drop = 1792;
  int got = fs_sscanf(line, "VL%d %d %d %d %d", &version, &riders, &ticks, &laps, &drop);
  if (got < 3 || (version != 4 && version != 5)) return 0;
  if (got < 4) laps = 1000;
  if (got < 5) drop = 1792;
  // The rider count must be checked before the loop below uses it to index h->rider.
  if (!in_range(riders, 0, DEMO_MAX_RIDERS) || !in_range(ticks, 0, DEMO_MAX_TICKS) || !in_range(laps, 0, 1000) ||
      !in_range(drop, 0, DEMO_MAX_TICKS))
    return 0;
  h->version = version;
  h->riders = riders;
  h->race_ticks = ticks;
  h->laps = laps;
  h->drop_tick = drop;
  used = header_line(s, line);
  if (!used) return 0;
  offset += used;
  snprintf(h->track, sizeof h->track, "%s", line);
  // A name that had to be cut is refused, since the shortened text could match a different track.
  if (strlen(line) >= sizeof h->track) return 0;
  for (int i = 0; i < riders; i++) {
    DemoHeaderRider *r = &h->rider[i];
    used = header_line(s, line);
    if (!used) return 0;
    offset += used;
    char *cut = line;
    char *parts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    // Empty columns keep their place: "b1|g1||w1|h1" gives gear g1, no graphics, wheels w1 and
    // helmet h1. Columns missing at the end stay null and count as absent.
    for (int k = 0; k < 5 && cut; k++) {
      parts[k] = cut;
      cut = strchr(cut, '|');
      if (cut) *cut++ = 0;
    }
    snprintf(r->bike, sizeof r->bike, "%s", parts[0] ? parts[0] : "");
    char *out[4] = {r->gear, r->graphics, r->wheels, r->helmet};
    for (int k = 0; k < 4; k++) {
      r->has[k] = parts[k + 1] != nullptr && parts[k + 1][0] != 0;
      snprintf(out[k], DEMO_NAME_MAX, "%s", r->has[k] ? parts[k + 1] : "");
    }
    used = header_line(s, line);
    if (!used) return 0;
    offset += used;
    snprintf(r->number, sizeof r->number, "%.3s", line);
  }
  h->first_frame = offset;
  return 1;
}

// ---- playback ----

void demo_play_close(void) {
  if (play.stream) fs_close(play.stream);
  play.stream = nullptr;
  // With no riders left, demo_play_rider refuses every index. The texts themselves stay until
  // play_clear.
  play.riders = 0;
}

static void play_clear(void) {
  demo_play_close();
  play.version = 5;
  play.first_frame = 0;
  play.track.clear();
  // The empty parentheses zero the has flags as well as emptying the strings.
  for (auto &r : play.rider) r = DemoRider();
}

static int track_installed(const char *name) {
  for (int i = 0; i < track_list.count; i++)
    if (track_list.names[i] && strcmp(track_list.names[i], name) == 0) return 1;
  return 0;
}

int demo_play_open(const char *path, char *track, int track_size) {
  // The previous playback ends here, even if the new file is then refused.
  play_clear();
  if (track && track_size > 0) track[0] = 0;
  if (!path) return 0;
  Stream *s = fs_open(path, "rb");
  if (!s) return 0;
  static DemoHeader h;
  if (!demo_header_read(s, &h)) {
    wexo_log("Demo '%.200s' has a damaged header\n", path);
    fs_close(s);
    return 0;
  }
  // The header names a track folder that becomes a path: only installed tracks.
  if (!track_installed(h.track)) {
    wexo_log("The demo's track '%.200s' is not installed\n", h.track);
    fs_close(s);
    return 0;
  }
  play.stream = s;
  play.started = play.ended = 0;
  play.riders = h.riders;
  play.version = h.version;
  play.first_frame = h.first_frame;
  play.track = h.track;
  for (int i = 0; i < h.riders; i++) {
    DemoRider *r = &play.rider[i];
    r->bike = h.rider[i].bike;
    r->number = h.rider[i].number;
    const char *f[4] = {h.rider[i].gear, h.rider[i].graphics, h.rider[i].wheels, h.rider[i].helmet};
    for (int k = 0; k < 4; k++) {
      r->has[k] = h.rider[i].has[k];
      r->field[k] = f[k];
    }
  }
  // The header overrides the current race settings, but only after every check has passed. A
  // recording opened afterwards writes these values into its own header.
  gate_drop_tick = h.drop_tick;
  race_length_ticks = h.race_ticks;
  race_laps = h.laps;
  if (track && track_size > 0) snprintf(track, (size_t)track_size, "%s", h.track);
  return 1;
}

int demo_play_rider_count(void) { return play.riders; }

// The returned pointers refer to strings inside play and stay valid until the next demo_play_open.
// An absent texture is null, not an empty string.
int demo_play_rider(int i, RiderNames *out) {
  if (i < 0 || i >= play.riders || !out) return 0;
  const DemoRider *r = &play.rider[i];
  memset(out, 0, sizeof *out);
  out->bike = r->bike.c_str();
  out->number = r->number.c_str();
  out->gear = r->has[0] ? r->field[0].c_str() : nullptr;
  out->graphics = r->has[1] ? r->field[1].c_str() : nullptr;
  out->wheels = r->has[2] ? r->field[2].c_str() : nullptr;
  out->helmet = r->has[3] ? r->field[3].c_str() : nullptr;
  return 1;
}

int demo_playing(void) { return play.stream != nullptr; }

void demo_play_frame(void) {
  if (!play.stream) return;
  int size = bike_state_size(play.version);
  uint8_t state[BIKE_STATE_SIZE];
  int next = 0, complete = 1;
  if (!play.started) {
    play.started = 1;
    wexo_log("Demo playback started: %d riders on '%.200s'\n", play.riders, play.track.c_str());
  }
  // The first record goes to the lowest slot driven by stored states, the next to the following
  // one: with such bikes in slots 1 and 4, the second record moves slot 4.
  for (int slot = 0; slot < RIDER_SLOTS && next < play.riders; slot++) {
    if (!rider_bike[slot] || rider_driver[slot] != DRIVER_STATES) continue;
    next++;
    if (fs_read(play.stream, state, size) == size) {
      bike_state_unpack(rider_bike[slot], state, play.version, 1);
      demo_sound_presence[slot] = 1.0f;
    } else {
      demo_sound_presence[slot] = 0.0f;
      complete = 0;
    }
    // a rider without a state this tick falls silent
    engine_sound_slot(slot)->volume_factor = demo_sound_presence[slot];
  }
  // Records without a bike are still read, otherwise the next frame would start in the middle of
  // this one.
  for (; next < play.riders; next++)
    if (fs_read(play.stream, state, size) != size) complete = 0;
  if (!complete && !play.ended) {
    play.ended = 1;
    wexo_log("Demo playback ended at tick %d\n", race_tick);
  }
}

// ---- recording ----

int demo_recording(void) { return rec != nullptr; }

int demo_record_open(void) {
  // Finishes a recording still running, which moves it to its final name before the new one
  // starts.
  demo_record_close();
  std::string name = time_trial ? track_file("lastlap.vldemo") : std::string(kDefaultDemo);
  rec_final = home_path(name.c_str());
  if (rec_final.empty()) return 0;
  rec_temp = rec_final + ".tmp";
  rec = (Stream *)malloc(sizeof(Stream));
  if (!rec) xmalloc_fail();
  if (!fs_open_path(rec, rec_temp.c_str(), "wb")) {
    free(rec);
    rec = nullptr;
    return 0;
  }
  int count = 0;
  // Counted in a pass of its own because the number stands in the first line, ahead of the riders.
  for (int i = 0; i < RIDER_SLOTS; i++) count += included(i);
  fs_printf(rec, "VL05 %d %d %d %d\n", count, race_length_ticks, race_laps, gate_drop_tick);
  fs_printf(rec, "%s\n", field(track_folder).c_str());
  for (int i = 0; i < RIDER_SLOTS; i++) {
    if (!included(i)) continue;
    Bike *b = rider_bike[i];
    RiderNames names;
    memset(&names, 0, sizeof names);
    // When the lookup fails, whatever it filled in is dropped; the columns are written empty and
    // read back as absent.
    if (net_online() && !net_rider_texts(i, &names)) memset(&names, 0, sizeof names);
    if (!net_online()) {
      names.gear = bike_rider_texture_name(b);
      names.helmet = bike_head_texture_name(b);
      names.graphics = bike_bike_texture_name(b);
      names.wheels = bike_wheel_texture_name(b);
    }
    fs_printf(rec, "%s|%s|%s|%s|%s\n%.3s\n", field(bike_model_name(b)).c_str(), field(names.gear).c_str(),
              field(names.graphics).c_str(), field(names.wheels).c_str(), field(names.helmet).c_str(),
              field(bike_plate_text(b)).c_str());
  }
  fs_flush(rec);
  return 1;
}

void demo_record_close(void) {
  if (!rec) return;
  int ok = fs_flush(rec) == 0;
  ok = fs_close_in(rec) == 0 && ok;
  free(rec);
  rec = nullptr;
  // The old demo is replaced only after flush and close have both succeeded; otherwise it stays
  // and the temporary file goes.
  if (ok && rename(rec_temp.c_str(), rec_final.c_str()) != 0) ok = 0;
  if (!ok) {
    unlink(rec_temp.c_str());
    return;
  }
  // Not reached after a failure, so the chosen name then waits for the next recording.
  if (!time_trial) remember_name_if_set();
}

void demo_record_frame(void) {
  if (!rec) return;
  uint8_t state[BIKE_STATE_SIZE];
  for (int i = 0; i < RIDER_SLOTS; i++) {
    if (!included(i)) continue;
    bike_state_pack(rider_bike[i], state);
    fs_write(rec, state, BIKE_STATE_SIZE);
  }
  fs_flush(rec);
}

void demo_record_frame_net(void) {
  // Frames are written 127 ticks behind the race: tick 127 writes the states of tick 0, and tick
  // 200 those of tick 73.
  if (!rec || race_tick < 127) return;
  uint8_t state[BIKE_STATE_SIZE];
  int local = net_local_slot();
  for (int i = 0; i < RIDER_SLOTS; i++) {
    if (!included(i)) continue;
    bike_state_at_tick(i, state, race_tick - 127);
    // A remote rider silent for 128 ticks or more has part of the record zeroed: at tick 500 a
    // last state from tick 372 qualifies, one from 373 does not. The record is still written,
    // since every frame needs its full number of records.
    if (i != local && (race_tick - net_last_state_tick(i)) / 128.0 >= 1.0) {
      memset(state, 0, 9);
      state[37] = state[38] = 0;
    }
    fs_write(rec, state, BIKE_STATE_SIZE);
  }
  fs_flush(rec);
}

// ---- seeking ----

// Bytes a plain stream holds (its window within the file); unbounded otherwise.
static int64_t stream_length(const Stream *s) {
  struct stat st;
  if (!s->file || s->gzip || fstat(fileno(s->file), &st) != 0) return INT64_MAX;
  // With a 1000-byte file, a base of 200 and a size of 500, 800 bytes follow the base and the
  // result is 500.
  int64_t n = (int64_t)st.st_size - s->base;
  return n < s->size ? n : s->size;
}

void demo_seek(float seconds) {
  if (!play.stream || rec) return;
  // Seeking moves every bike through the file, so one bike driven any other way rules it out.
  for (int i = 0; i < RIDER_SLOTS; i++)
    if (rider_bike[i] && rider_driver[i] != DRIVER_STATES) return;
  if (shell_opts.accurate_skip && seconds > 0.0f) {
    // The accurate way runs each tick in between: 10 seconds from tick 1000 ends at tick 2280. It
    // only goes forward; rewinding takes the jump below.
    double target = (double)seconds * 128.0 + race_tick;
    if (target > 2147483647.0) target = 2147483647.0;
    int end = (int)target;
    // Roost is switched off while the ticks are rushed through, and the player's setting is put
    // back afterwards.
    double roost = cfg_roost_density.value;
    cfg_roost_density.value = 0.0;
    while (race_tick < end && play.stream) world_tick();
    cfg_roost_density.value = roost;
    return;
  }
  // The jump lands two frames early because two frames are played at the end: 5 seconds from tick
  // 1000 gives b = 1638 and t = 1640. A rewind past the start gives b = 0 and t = 2.
  double bd = (double)race_tick + (double)seconds * 128.0 - 2.0;
  if (bd < 0.0) bd = 0.0;
  // This limit keeps both the conversion to int and b + 2 in range.
  if (bd > 2147483000.0) return;
  int b = (int)bd;
  // Widened to 64 bits before multiplying, so a far target cannot overflow and pass the checks
  // below as a small position.
  int64_t pos = (int64_t)play.first_frame + (int64_t)b * play.riders * bike_state_size(play.version);
  // A position past the data fails like a stream that cannot be positioned.
  if (pos > INT32_MAX || pos > stream_length(play.stream) || !fs_seek(play.stream, (int32_t)pos)) return;
  int t = b + 2;
  play.ended = 0;
  if (t < race_tick) {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      Bike *r = rider_bike[i];
      if (!r) continue;
      // Going back, gates are removed from the newest on until one is stamped at or before b. With
      // b = 638 and stamps 300, 600 and 700, only 700 goes. Gates without a stamp (-1) at the end
      // go too.
      while (bike_gates_passed(r) > 0) {
        int last = bike_gate_tick(r, bike_gates_passed(r) - 1);
        if (last != -1 && last <= b) break;
        bike_progress_truncate(r, bike_gates_passed(r) - 1);
        results_final = 0;
      }
    }
    race_results_update();
  }
  race_tick = t;
  // These calls read frames b and b + 1 and leave the stream at frame t; demo_play_frame does not
  // advance race_tick itself.
  demo_play_frame();
  demo_play_frame();
}

// ---- the time trial ----

// Ticks of the lap that ends at position F + N - 1, or 0 when a stamp is missing.
static int lap_ticks(const Bike *b) {
  int F = first_lap_count, N = normal_lap_count;
  if (!b || F < 1 || N < 1) return 0;
  // With F = 2 and N = 5, positions 1 to 6 must all be stamped and the result is stamp 6 minus
  // stamp 1. One missed gate in between voids the lap.
  for (int p = F - 1; p <= F + N - 1; p++)
    if (bike_gate_tick(b, p) == -1) return 0;
  return bike_gate_tick(b, F + N - 1) - bike_gate_tick(b, F - 1);
}

static void best_lap_offer(int L) {
  // Zero means "no time" on both sides: an invalid lap is never offered as a best, and the first
  // valid one is always taken.
  if (L > 0 && (best_lap_ticks == 0 || best_lap_ticks > L)) best_lap_ticks = L;
}

static int file_exists(const std::string &name) {
  Stream s;
  if (!fs_open_in(&s, name.c_str(), "rb")) return 0;
  fs_close_in(&s);
  return 1;
}

void time_trial_lap_end(int player_laps_before, int ghost_laps_before) {
  if (!time_trial) return;
  Bike *player = rider_bike[0], *ghost = rider_bike[1];
  if (ghost && race_laps_done(ghost) > ghost_laps_before) best_lap_offer(lap_ticks(ghost));
  if (!player || race_laps_done(player) <= player_laps_before) return;

  // Both gate counts must be taken now: the ghost is freed below and the player's progress is cut
  // back.
  int g0 = player ? bike_gates_passed(player) : -1;
  int g1 = ghost ? bike_gates_passed(ghost) : -1;
  demo_play_close();
  // Closing the recording gives lastlap.vldemo its final name; copy_file below needs the finished
  // file.
  demo_record_close();
  for (int i = 1; i < RIDER_SLOTS; i++) {
    engine_sound_free(i);
    bike_free(rider_bike[i]);
    rider_bike[i] = nullptr;
    rider_driver[i] = DRIVER_STATES;
  }
  std::string fast = track_file("fastlap.vldemo"), last = track_file("lastlap.vldemo");
  if (timing_gate_count > 0) {
    int exists = file_exists(fast);
    int L = lap_ticks(player);
    best_lap_offer(L);
    last_lap_ticks = L;
    // The lap becomes the new ghost when there was none, or when it is valid and the old ghost has
    // passed fewer gates than the player. A tie keeps the old ghost.
    if (!exists || (g0 >= 0 && g1 < g0 && L > 0)) copy_file(last, fast);
  }
  int F = first_lap_count;
  // Keeping F - 1 gates makes position F - 1 the next to be stamped, which is where lap_ticks
  // starts its measurement.
  int cut = F - 1 > 0 ? F - 1 : 0;
  if (demo_play_open(fast.c_str(), nullptr, 0)) {
    // Slot 0 is the player's, so recorded rider i goes to slot i + 1; the bound keeps that inside
    // the slot arrays.
    for (int i = 0; i < play.riders && i < RIDER_SLOTS - 1; i++) {
      RiderNames n;
      if (!demo_play_rider(i, &n)) continue;
      const char *gear = bike_peer_texture_name(n.gear), *helmet = bike_peer_texture_name(n.helmet);
      const char *graphics = bike_peer_texture_name(n.graphics), *wheels = bike_peer_texture_name(n.wheels);
      Bike *b = bike_create(world, bike_model_rename(n.bike), i + 1, n.number, gear, helmet, graphics, wheels);
      rider_bike[i + 1] = b;
      rider_driver[i + 1] = DRIVER_STATES;
      engine_sound_load(engine_sound_slot(i + 1), b, graphics);
      bike_disable(b);
      bike_progress_truncate(b, cut);
    }
  }
  // Opened after the ghost is loaded, so the header takes the race settings just read from the
  // fast lap. When no fast lap could be opened, the current settings are written.
  demo_record_open();
  bike_progress_truncate(player, cut);
  race_progress_step(player);
  race_results_update();
}
