#!/usr/bin/env bash
# Two game processes join the project's test race server on 127.0.0.1 with
# "--connect" and "--password", set up its race on the starter track and see
# each other's rider; the server's chat line reaches both; both leave cleanly
# when they are closed. The server stops by itself.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
build=$2
vl_need_display "$0" "$@"
vl_need_tools python3
vl_display_lock

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=
trap 'for p in $pids; do kill -9 $p 2>/dev/null; done; rm -rf "$work"' EXIT
die() {
  echo "FAIL: $*"
  sed 's/^/  server: /' "$work/server.txt" | tail -20
  for h in a b; do [ -f "$work/$h/Vorlane/lastlog.txt" ] && grep -v GL_EXTENSIONS "$work/$h/Vorlane/lastlog.txt" | sed "s/^/  $h: /" | tail -25; done
  exit 1
}

hash=$("$build/tests/vl_track_hash" "$game" rabbithill) || die "no track hash"
python3 "$here/../net/race_server.py" --hash "$hash" --password "loam and ruts" --laps 2 --wait-for 2 --lifetime 60 \
  --results "$work/results.txt" >"$work/server.txt" 2>&1 &
server=$!
pids="$server"
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$work/server.txt")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || die "the server did not start"

start_game() {
  mkdir -p "$work/$1"
  (cd "$game" && XDG_DATA_HOME="$work/$1" VL_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy exec ./vorlane \
    --connect "127.0.0.1:$port" --password "loam and ruts" --debug --nosound --width 320 --height 240 \
    </dev/null >"$work/$1.out" 2>&1) &
  pids="$pids $!"
  eval "pid_$1=$!"
}
unset WEXO_LOGFILE
start_game a
sleep 1
start_game b
log_a="$work/a/Vorlane/lastlog.txt"
log_b="$work/b/Vorlane/lastlog.txt"

# Each sees the other's rider: its states arrive and its bike moves.
seen="is moving"
ok=
for _ in $(seq 400); do
  if grep -q "$seen" "$log_a" 2>/dev/null && grep -q "$seen" "$log_b" 2>/dev/null; then ok=1; break; fi
  sleep 0.05
done
[ -n "$ok" ] || die "the riders did not see each other move"
for h in a b; do
  log="$work/$h/Vorlane/lastlog.txt"
  grep -q "Welcome to the test server" "$log" || die "$h: the server's chat line did not arrive"
  grep -q "2 laps" "$log" || die "$h: no race length"
  grep -q "loam and ruts" "$log" && die "$h: the password reached the log"
  grep -q "Client track modified" "$log" && die "$h: track hash mismatch"
done
grep -q "bad proof" "$work/server.txt" && die "the server refused a proof"
[ "$(grep -c '^identified' "$work/server.txt")" = 2 ] || die "two clients did not join"

# Closing the games makes them leave the race.
kill -TERM $pid_a $pid_b 2>/dev/null
for _ in $(seq 100); do
  kill -0 $pid_a 2>/dev/null || kill -0 $pid_b 2>/dev/null || break
  sleep 0.1
done
[ "$(grep -c '^left' "$work/server.txt")" = 2 ] || die "the games did not both leave"
kill $server 2>/dev/null
exit 0
