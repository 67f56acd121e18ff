#!/usr/bin/env bash
# The real game on a virtual X display, in the start-up race: console commands typed
# through the X server give their answers, "savetrackinfo" writes the track file, the
# screenshot key writes a PNG equal to the window, and "--record-video" writes frames
# that an image tool reads back.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_need_tools xdotool import convert compare identify
vl_display_lock

vl_fresh_home

start_game() {  # start_game <stdout file> <options...>
  local out=$1
  shift
  rm -f "$log"
  seen=0
  (cd "$game" && exec ./vorlane --width 320 --height 240 --track rabbithill "$@" </dev/null >"$out" 2>"$home/err.txt") &
  pid=$!
  wid=
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/err.txt")"
    wid=$(xdotool search --pid $pid --name '^Vorlane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && grep -q "Creating OpenGL context" "$log" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$wid" ] || die "no window"
  # The race is on once the HUD draws: wait for the first rider frame.
  sleep 2
}

stop_game() {
  kill -TERM $pid
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  wait $pid 2>/dev/null
  pid=
}

seen=0  # log lines already looked at
wait_log() {  # wait_log <text>: a new log line holds the text
  for _ in $(seq 50); do
    if tail -n +$((seen + 1)) "$log" 2>/dev/null | grep -qF -- "$1"; then
      seen=$(wc -l <"$log")
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# ---- console commands ----------------------------------------------------------------
start_game /dev/null
xdotool windowfocus --sync "$wid" || die "xdotool"
xdotool key Escape  # the main menu is open at start
command_answers=(
  "/togglespy|Spy mode ON"
  "/togglespy|Spy mode OFF"
  "/bbopt 12|Billboard optimization window is now 12"
  "/fov 200|fov set"
  "/fov|Usage: fov <degrees>"
  "/camangle 30|Usage: camangle <yaw> <pitch>"
  "/camangle 30 -10|Camera aimed"
  "/pipe 4 0.5 -0.8 0 15|Pipe updated"
  "/namedemo mine|Not currently recording a demo"
  "/fpshist|128="
  "/forcereload|Track will be reloaded on next restart"
  "/savetrackinfo|Track info saved to rabbithill.trackinfo"
  "hello|Not connected to server"
  "again|No one likes a spammer"
)
for ca in "${command_answers[@]}"; do
  line=${ca%%|*}
  answer=${ca#*|}
  # The Chat key opens the console; its character lands in the line, so clear it.
  xdotool key --delay 30 t BackSpace BackSpace
  xdotool type --delay 20 -- "$line"
  xdotool key --delay 30 Return Escape
  wait_log "$answer" || die "'$line' did not answer '$answer'"
done
info="$home/Vorlane/rabbithill.trackinfo"
[ -f "$info" ] || die "no track information file"
lines=$(wc -l <"$info")
[ "$lines" = 5 ] || die "track information has $lines lines"
grep -qx 'dir=rabbithill' "$info" || die "dir line: $(head -1 "$info")"
grep -qE '^hash=[0-9a-f]{40}$' "$info" || die "hash line: $(tail -1 "$info")"
grep -qE '^firstlap=[1-9][0-9]*$' "$info" || die "firstlap line"

# ---- screenshot key --------------------------------------------------------------------
xdotool key Pause  # a still picture to compare with
sleep 0.5
xdotool key s
wait_log 'Saved "screenshot001.png"' || die "no screenshot message"
shot="$home/Vorlane/screenshot001.png"
[ -f "$shot" ] || die "no screenshot file"
[ ! -e "$shot.tmp" ] || die "temporary screenshot left"
if command -v pngcheck >/dev/null; then pngcheck -q "$shot" >/dev/null || die "pngcheck rejects the screenshot"; fi
import -window "$wid" "$home/window.png" || die "import"
# The top lines show the console, which gains the "Saved" line after the picture.
w=$(identify -format '%w' "$shot")
h=$(identify -format '%h' "$shot")
[ "$(identify -format '%wx%h' "$home/window.png")" = "${w}x$h" ] || die "screenshot size ${w}x$h"
crop="${w}x$((h * 8 / 10))+0+$((h * 2 / 10))"
convert "$shot" -crop "$crop" +repage "$home/a.png"
convert "$home/window.png" -crop "$crop" +repage "$home/b.png"
diff=$(compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1)
[ "$diff" = 0 ] || die "screenshot differs from the window in $diff pixels"
xdotool key s
wait_log 'Saved "screenshot002.png"' || die "no second screenshot"
stop_game

# ---- video capture ---------------------------------------------------------------------
start_game "$home/video.ppm" --record-video
sleep 1
stop_game
frames=$(identify "$home/video.ppm" 2>/dev/null | wc -l)
[ "$frames" -ge 2 ] || die "video stream holds $frames readable frames"
size=$(identify -format '%wx%h\n' "$home/video.ppm[0]" 2>/dev/null | head -1)
[ "$size" = "${w}x$h" ] || die "video frame size $size, window ${w}x$h"

echo "hud_console: ok"
