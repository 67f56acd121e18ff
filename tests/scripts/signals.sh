#!/usr/bin/env bash
# SIGTERM ends the built game through its shut-down within a second, with its settings
# saved: in a normal run, in a run locked to one frame a second, and when the signal
# is already waiting before the window opens.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_need_tools xdotool python3
vl_display_lock

vl_fresh_home
ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits for the game to end; fails unless it ends with code 0 within the limit (ms).
wait_end() {  # wait_end <what> <limit>
  local start rc=
  start=$(ms)
  while [ $(( $(ms) - start )) -lt 5000 ]; do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      rc=$?
      break
    fi
    sleep 0.02
  done
  local took=$(( $(ms) - start ))
  [ -n "$rc" ] || die "$1: the game did not end"
  pid=
  [ "$rc" = 0 ] || die "$1: exit code $rc"
  [ $took -le $2 ] || die "$1: took $took ms to end"
  echo "$1: ended in $took ms"
  grep -q "draw_fps=3" "$cfg" 2>/dev/null || die "$1: settings not saved"
  grep -q "Shut down" "$log" || die "$1: no shut-down in the log"
}

run_window() {  # run_window <options...>: starts the game and waits for its window
  rm -f "$log" "$cfg"
  (cd "$game" && exec ./vorlane --nosound --width 640 --height 480 --draw-fps 3 "$@" </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
    xdotool search --pid $pid --name '^Vorlane$' >/dev/null 2>&1 && grep -q "GL_VERSION" "$log" 2>/dev/null && break
    sleep 0.05
  done
  sleep 0.3
}

run_window
kill -TERM $pid
wait_end "SIGTERM" 1000

run_window --lock-fps 1
kill -TERM $pid
wait_end "SIGTERM at one frame a second" 1000

# The signal is sent before the program starts and waits, blocked, until the game
# takes it at start-up: the game never opens its window and still saves.
rm -f "$log" "$cfg"
(cd "$game" && exec python3 -c '
import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
os.kill(os.getpid(), signal.SIGTERM)
os.execv("./vorlane", ["./vorlane", "--nosound", "--draw-fps", "3"])
' </dev/null >"$home/out.txt" 2>&1) &
pid=$!
wait_end "SIGTERM before the window" 3000
grep -q "Creating window" "$log" && die "the window was opened after the signal"

echo "signals: ok"
exit 0
