#!/usr/bin/env bash
# Two game processes, each on a virtual display of its own, join the project's test
# race server on 127.0.0.1 with "--connect" and "--password" and race its one-lap
# sprint on the starter track: each player's home folder holds its own copy of the
# track's timing gates, two gates down the start straight, which the game reads in
# place of the track's (the server announces the hash of that copy). The riders are
# ridden as a player rides them, with the throttle key held from the gate drop.
# Each game sees the other's rider move, a chat line typed into one game's console
# reaches both, both riders finish, and each game's results file agrees with the
# server's results; one game's link is slowed and lossy ("--fake-lag", "--fake-loss").
# Leaving: one game through the Multiplayer screen's Disconnect, the other by being
# closed. Screenshots (the race with the overlay's ping line, the results board, and
# the Multiplayer screen's rider table) go to the build folder's test_tmp/.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
build=$2
# Each game has a display of its own: no shared display, no display lock.
vl_need_tools Xvfb xdotool import python3

here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/test_tmp"
work=$(mktemp -d)
pids=
trap 'for p in $pids; do kill -9 $p 2>/dev/null; done; rm -rf "$work"' EXIT
die() {
  echo "FAIL: $*"
  sed 's/^/  server: /' "$work/server.txt" | tail -25
  for h in a b; do
    [ -f "$work/$h/Vorlane/lastlog.txt" ] && grep -v GL_EXTENSIONS "$work/$h/Vorlane/lastlog.txt" | sed "s/^/  $h: /" | tail -30
  done
  exit 1
}
wait_for() {  # file text tries(of 0.05 s)
  for _ in $(seq "$3"); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# The sprint: the track's starting grid, then the first gate 130 ft and the finish
# 270 ft down the straight the grid faces.
mkdir -p "$work/a/Vorlane/rabbithill" "$work/b/Vorlane/rabbithill"
{
  sed '/^checkpoints:/,$d' "$game/rabbithill/timing_gates"
  printf 'checkpoints:\n48 [560 12 890] [1 0 0]\n48 [420 9 890] [1 0 0]\n'
  printf 'firstlap:\n1 0\nnormallap:\n1 0\n'
} >"$work/a/Vorlane/rabbithill/timing_gates"
grep -q '^startinggate:' "$work/a/Vorlane/rabbithill/timing_gates" || die "no starting grid in the track"
cp "$work/a/Vorlane/rabbithill/timing_gates" "$work/b/Vorlane/rabbithill/timing_gates"
printf 'name=Ada Loam\nnumber=11\nvideo_mode=Windowed\n' >"$work/a/Vorlane/config"
printf 'name=Bo Rut\nnumber=22\nvideo_mode=Windowed\n' >"$work/b/Vorlane/config"

hash=$("$build/tests/vl_track_hash" "$game" rabbithill "$work/a") || die "no track hash"
plain=$("$build/tests/vl_track_hash" "$game" rabbithill) || die "no track hash"
[ "$hash" != "$plain" ] || die "the home folder's timing gates were not read"

drop=1024  # 8 s after the first rider's race is set up
python3 "$here/../net/race_server.py" --hash "$hash" --password "loam and ruts" --laps 1 --finish-gates 2 \
  --wait-for 2 --drop $drop --lifetime 150 --results "$work/results.txt" >"$work/server.txt" 2>&1 &
server=$!
pids="$server"
wait_for "$work/server.txt" '^port ' 100 || die "the server did not start"
port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/server.txt")

start_display() {
  Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$work/$1.display" 2>"$work/$1.xvfb" &
  pids="$pids $!"
  wait_for "$work/$1.display" '[0-9]' 200 || die "no display for $1"
  eval "disp_$1=:$(head -1 "$work/$1.display")"
}
start_game() {  # name [more options]
  local d h=$1
  eval "d=\$disp_$1"
  shift
  (cd "$game" && DISPLAY=$d XDG_DATA_HOME="$work/$h" VL_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy exec ./vorlane \
    --connect "127.0.0.1:$port" --password "loam and ruts" --debug --nosound --width 640 --height 480 "$@" \
    </dev/null >"$work/$h.out" 2>&1) &
  pids="$pids $!"
  eval "pid_$h=$!"
}
on() {  # display-of-game command...
  local d
  eval "d=\$disp_$1"
  shift
  DISPLAY=$d "$@"
}
focus() {
  local pid wid=
  eval "pid=\$pid_$1"
  for _ in $(seq 200); do
    wid=$(on "$1" xdotool search --pid "$pid" --name '^Vorlane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || die "$1: no game window"
  on "$1" xdotool windowfocus --sync "$wid" || die "$1: xdotool"
}
unset WEXO_LOGFILE
start_display a
start_display b
start_game a
# b's link delays every datagram by 40 ms and drops one in twenty.
start_game b --fake-lag 40 --fake-loss 5
log_a="$work/a/Vorlane/lastlog.txt"
log_b="$work/b/Vorlane/lastlog.txt"
focus a
focus b

# Both race; a chat line typed into a's console reaches both games.
wait_for "$work/server.txt" '^identified [0-9]* Ada Loam$' 400 || die "a did not join"
wait_for "$work/server.txt" '^identified [0-9]* Bo Rut$' 400 || die "b did not join"
slot_a=$(sed -n 's/^identified \([0-9]*\) Ada Loam$/\1/p' "$work/server.txt")
slot_b=$(sed -n 's/^identified \([0-9]*\) Bo Rut$/\1/p' "$work/server.txt")
wait_for "$work/server.txt" "^racing $slot_a\$" 400 || die "a did not start racing"
wait_for "$work/server.txt" "^racing $slot_b\$" 400 || die "b did not start racing"
sleep 2.5  # the console takes no chat line in the game's first two seconds
grep -q '^drop' "$work/server.txt" && die "the gate dropped before the chat (a slow start)"
# The Chat key opens the console; its character lands in the line, so clear it.
on a xdotool key --delay 30 t BackSpace BackSpace
on a xdotool type --delay 20 -- "see you at the finish"
on a xdotool key --delay 30 Return Escape
for h in a b; do
  eval "log=\$log_$h"
  wait_for "$log" "Ada Loam: see you at the finish" 100 || die "$h: the chat line did not arrive"
done
wait_for "$work/server.txt" "^chat $slot_a see you at the finish" 20 || die "the server did not get the chat line"

# From the gate drop both players hold the throttle.
wait_for "$work/server.txt" '^drop' 400 || die "no gate drop"
on a xdotool keydown x
on b xdotool keydown x
for h in a b; do
  eval "log=\$log_$h"
  wait_for "$log" "is moving" 200 || die "$h: the other rider did not move"
done
sleep 2
on a import -window root "$build/test_tmp/net_race_a.png" 2>/dev/null
wait_for "$work/server.txt" '^results written' 600 || die "the riders did not both finish"
for h in a b; do
  wait_for "$work/$h/Vorlane/results.txt" 'Time=' 200 || die "$h: no results file"
done
on a xdotool keyup x
on b xdotool keyup x
sleep 0.5
on b import -window root "$build/test_tmp/net_race_results_b.png" 2>/dev/null

# The server's order and finishing ticks against each game's own results.
for h in a b; do
  python3 - "$work/results.txt" "$work/$h/Vorlane/results.txt" "$here/../race/scripts/read_results.py" $drop <<'EOF' ||
import subprocess, sys
server_rows = [l.split() for l in open(sys.argv[1])]
numbers = {"Ada": "11", "Bo": "22"}   # first word of each rider's name
game = subprocess.run([sys.executable, sys.argv[3], sys.argv[2]], capture_output=True, text=True, check=True)
rows = [l.split() for l in game.stdout.splitlines() if l.startswith("row ")]
want = [numbers[r[2]] for r in server_rows]
got = [r[1] for r in rows]
if got != want:
    sys.exit("order %s, server %s" % (got, want))
drop = int(sys.argv[4])
for s, g in zip(server_rows, rows):
    ms = (int(s[-1]) - drop) * 1000 / 128
    if abs(int(g[4]) - ms) > 8:
        sys.exit("rider %s: %s ms in the game, %d ms at the server" % (g[1], g[4], ms))
EOF
  die "$h: the results differ from the server's"
done

# The Multiplayer screen lists both riders while the race runs; its Disconnect leaves.
on a xdotool key --delay 60 Escape Down Down Down Down Return
sleep 1
on a import -window root "$build/test_tmp/net_race_table.png" 2>/dev/null
for h in a b; do
  eval "log=\$log_$h"
  grep -q "loam and ruts" "$log" && die "$h: the password reached the log"
  grep -q "Client track modified" "$log" && die "$h: track hash mismatch"
  grep -q "1 laps" "$log" || die "$h: no race length"
done
grep -q "bad proof" "$work/server.txt" && die "the server refused a proof"
on a xdotool key --delay 60 Down Return
wait_for "$work/server.txt" "^left $slot_a\$" 100 || die "a did not leave through Disconnect"
wait_for "$log_a" "Disconnected" 100 || die "a: no Disconnected"
kill -0 $pid_a 2>/dev/null || die "a ended with the connection"
kill -TERM $pid_a $pid_b 2>/dev/null
for _ in $(seq 100); do
  kill -0 $pid_a 2>/dev/null || kill -0 $pid_b 2>/dev/null || break
  sleep 0.1
done
wait_for "$work/server.txt" "^left $slot_b\$" 50 || die "b did not leave when closed"
kill $server 2>/dev/null
exit 0
