#!/usr/bin/env bash
# The menus driven through the X server as a player would: races on every starter track
# with robots, a time trial, a demo playback (when the pack has a demo), a points series
# event, a bike setting, a key rebinding, a video mode switch and the quit screen; the
# settings file afterwards differs from a fresh one by exactly the changes made. Every
# screen is photographed into the build folder in 4:3, 16:9 and 16:10 windows.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
build=${2:-.}
vl_need_display "$0" "$@"
vl_need_tools xdotool import
vl_display_lock

home=$(mktemp -d)
shots="$build/menu-shots"
mkdir -p "$shots"
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home" VL_NO_DIALOGS=1
unset WEXO_LOGFILE
log="$home/Vorlane/lastlog.txt"
cfg="$home/Vorlane/config"
die() { echo "FAIL: $*"; [ -f "$log" ] && cp "$log" "$shots/lastlog.txt"; [ -f "$log" ] && grep -v GL_EXTENSIONS "$log" | sed 's/^/  log: /' | tail -30; exit 1; }

start_game() {  # start_game <width> <height> [options]
  local w=$1 h=$2
  shift 2
  rm -f "$log"
  (cd "$game" && exec ./vorlane --nosound --debug --width "$w" --height "$h" "$@" </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  wid=
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
    wid=$(xdotool search --pid $pid --name '^Vorlane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && grep -q "GL_VERSION" "$log" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$wid" ] || die "no window"
  sleep 1
  xdotool windowfocus --sync "$wid" 2>/dev/null
  size="${w}x${h}"
}

keys() {  # presses, one frame or more apart so that each lands on the screen it means
  for k in "$@"; do
    xdotool windowfocus --sync "$wid" key "$k" 2>/dev/null || die "xdotool $k"
    sleep 0.15
  done
}

shot() { sleep 0.4; import -window "$wid" "$shots/$1-$size.png" 2>/dev/null || die "no screenshot of $1"; }

count() { grep -c "$1" "$log" 2>/dev/null; }

wait_for() {  # wait_for <pattern> <count> <what>
  for _ in $(seq 150); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 $pid 2>/dev/null || die "$3: the game ended"
    sleep 0.1
  done
  die "$3: no '$1' in the log"
}

wait_exit() {
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && die "$1: the game did not end"
  wait $pid
  local rc=$?
  pid=
  [ "$rc" = 0 ] || die "$1: exit code $rc"
}

# ---- a fresh settings file to compare with -----------------------------------------------
start_game 640 480
kill -TERM $pid
wait_exit "first run"
[ -f "$cfg" ] || die "no settings file after the first run"
cp "$cfg" "$home/fresh"

# ---- the whole tour at 640x480 ---------------------------------------------------------------
start_game 640 480
shot main
# Three races from New Race, stepping the Track choice between them.
keys Return
shot new_race
keys Down Down Return
shot choose_track
keys Escape Escape Return Down Down
for i in 1 2 3; do
  keys Up Return
  wait_for "Gate drop at tick" $i "race $i"
  keys Escape Return Down Down Right
done
for t in rabbithill dunemeadow bramblecliff; do
  grep -q "Loading '@$t'" "$log" || die "no race on $t"
done
# Time Trial.
keys Escape Escape Down Down Down Return
shot time_trial
keys Down Return
wait_for "Gate drop at tick" 4 "time trial"
# Playback Race (the demo rows, when the pack holds a demo).
keys Escape Down Return
shot playback
demos=$(cd "$game" && ls demos/*.vldemo 2>/dev/null | wc -l)
if [ "$demos" -gt 0 ]; then
  keys Down Down Down Return
  wait_for "Gate drop at tick" 5 "playback"
  keys Escape
else
  echo "note: the pack has no demo; Playback Race shows an empty list"
  keys Return
fi
# Points series: the first series, Enter Next Event.
before=$(count "Gate drop at tick")
keys Down Down Return
shot series_list
keys Down Return
shot series
keys Down Return
wait_for "Gate drop at tick" $((before + 1)) "series event"
grep -q "Loading '@" "$log" || die "series track"
# Bike Setup: the Bike choice one step on; its two sub-screens.
keys Escape Down Down Down Down Down Return
shot bike_setup
keys Down Down Down Right Up Up Return
shot suspension
keys Return Down Down Return
shot stability
keys Return Return
# Customize Controls: Throttle rebound to "q".
keys Down Down Down Down Down Down Down Return
shot controls
keys Down Return
shot controls_waiting
keys q
shot controls_bound
keys Up Return
# Graphics/Sound: Advanced, then Video Mode "Windowed" and switch.
keys Down Down Down Down Down Down Return
shot graphics
keys Down Return
shot adv_graphics
keys Return Down Down Down Down Down Down Right Down Return
sleep 0.5
# Multiplayer.
keys Up Up Up Up Up Up Up Return Down Down Down Down Return
shot multiplayer
keys Return Down Down Down Down Down Down Down Down Return
shot quit
keys a
wait_exit "quit"

# The settings file: the fresh one with exactly the three changes.
sed -e 's/^bike=.*/bike=kx250f(2009)/' -e 's/^throttle_key=.*/throttle_key=(k)Q/' \
  -e 's/^video_mode=.*/video_mode=Windowed/' "$home/fresh" >"$home/want"
if ! diff "$home/want" "$cfg" >"$home/diff"; then
  die "settings differ from the changes made: $(cat "$home/diff")"
fi

# ---- the screens in 16:9 and 16:10 windows --------------------------------------------------
for s in "854 480" "768 480"; do
  set -- $s
  sed -e "s/^video_mode=.*/video_mode=Windowed/" -e "s/^xres=.*/xres=$1/" -e "s/^yres=.*/yres=$2/" \
    "$home/fresh" >"$cfg"
  start_game $s
  shot main
  keys Return; shot new_race; keys Return
  keys Down Return; shot playback; keys Return
  keys Down Down Return; shot series_list; keys Down Return; shot series; keys Return Return
  keys Down Down Down Return; shot time_trial; keys Return
  keys Down Down Down Down Return; shot multiplayer; keys Return
  keys Down Down Down Down Down Return; shot bike_setup
  keys Down Return; shot suspension; keys Return Down Down Return; shot stability; keys Return Return
  keys Down Down Down Down Down Down Return; shot graphics; keys Down Return; shot adv_graphics; keys Return Return
  keys Down Down Down Down Down Down Down Return; shot controls; keys Return
  keys Down Down Down Down Down Down Down Down Return; shot quit
  keys Escape
  kill -TERM $pid
  wait_exit "$s"
done
echo "menus: ok"
exit 0
