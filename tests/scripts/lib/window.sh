# Set-up shared by the whole-program tests that open the game's window. Sourced right
# after `set -u`; a test calls what it needs, in this order.

# Re-runs the calling script under a virtual X display when there is none; skips
# without one.  Usage: vl_need_display "$0" "$@"
vl_need_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$@"
  fi
  echo "SKIP: no display"
  exit 0
}

# Skips the test when one of the named commands is not installed.
vl_need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "SKIP: $t is not installed"; exit 0; }
  done
}

# One test at a time sends input on the display (a new window takes the focus).
vl_display_lock() {
  vl_need_tools flock
  exec 9>/tmp/vl_display.lock
  flock 9
}

# A fresh home folder for the game, removed at exit together with a game still
# running as $pid. Sets home, pid, log (the game's log) and cfg (its settings).
vl_fresh_home() {
  home=$(mktemp -d)
  pid=
  trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$home"' EXIT
  export XDG_DATA_HOME="$home" VL_NO_DIALOGS=1
  unset WEXO_LOGFILE WEXO_OPTIONS
  log="$home/Vorlane/lastlog.txt"
  cfg="$home/Vorlane/config"
}

# Fails the test with the end of the game's log.
die() {
  echo "FAIL: $*"
  [ -f "$log" ] && grep -v GL_EXTENSIONS "$log" | sed 's/^/  log: /' | tail -40
  exit 1
}

# Starts the built game in $game with the given options on the starter track's race and
# waits for its window and the start-up race's gate drop in the log. Sets pid and wid.
vl_start_race() {
  rm -f "$log"
  (cd "$game" && exec ./vorlane --debug --nosound --width 640 --height 480 "$@" \
    </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  wid=
  for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
    wid=$(xdotool search --pid $pid --name '^Vorlane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && grep -q "Gate drop at tick" "$log" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$wid" ] || die "no window"
}

# Ends the game through SIGTERM and waits up to ten seconds for it.
vl_stop_game() {
  kill -TERM $pid 2>/dev/null
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  wait $pid 2>/dev/null
  pid=
}
