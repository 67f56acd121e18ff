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
