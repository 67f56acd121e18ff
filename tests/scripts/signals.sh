#!/usr/bin/env bash
# SIGTERM ends the built game through its shut-down within a second, with its settings
# saved: in a normal run, in a run locked to one frame a second, and when the signal
# is already waiting before the window opens.
set -u
game=$1
if [ -z "${DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
  fi
  echo "SKIP: no display"
  exit 0
fi
for t in xdotool python3 flock; do
  command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 0; }
done
exec 9>/tmp/vl_display.lock
flock 9

home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home" VL_NO_DIALOGS=1
unset WEXO_LOGFILE
log="$home/Vorlane/lastlog.txt"
cfg="$home/Vorlane/config"
die() { echo "FAIL: $*"; [ -f "$log" ] && sed 's/^/  log: /' "$log" | grep -v GL_EXTENSIONS | tail -30; exit 1; }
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
