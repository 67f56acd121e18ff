#!/usr/bin/env bash
# The built game's command-line faults: message on stderr, exit code 1.
set -u
game=$1
bin="$game/vorlane"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home" VL_NO_DIALOGS=1
unset WEXO_LOGFILE
fail=0

expect() {  # expect <code> <stderr text> <args...>
  local code=$1 text=$2
  shift 2
  local err rc
  err=$("$bin" "$@" 2>&1 >/dev/null </dev/null)
  rc=$?
  if [ "$rc" != "$code" ] || [ "$err" != "$text" ]; then
    echo "FAIL: vorlane $* -> exit $rc, stderr '$err' (wanted $code, '$text')"
    fail=1
  fi
}

expect 1 "bad option '--frobnicate'" --frobnicate
expect 1 "Bad arg for --lod-bias" --lod-bias fast
expect 1 "Bad arg for --lod-bias" --lod-bias
expect 1 "Too many files!" one.vldemo two.vldemo
expect 1 "Bad arg for --chase-center" --chase-center 1,2
expect 1 "Bad arg for --detail" --detail=0
expect 1 "Bad arg for --erode" --erode nan
expect 1 "Bad arg for --depth" --depth 256
# Frame rates that would sleep for minutes a frame or never run a step.
expect 1 "Bad arg for --lock-fps" --lock-fps 1e308
expect 1 "Bad arg for --lock-fps" --lock-fps 0.001
expect 1 "Bad arg for --lock-fps" --lock-fps=1e-30
# "--" ends the options: what follows is the one demo file, so a second is too many.
expect 1 "Too many files!" -- --fugly --nosound

# The start-up data check passed on the starter pack: the log is in the home
# folder and holds no data error.
if ! grep -q "Logfile" "$home/Vorlane/lastlog.txt" 2>/dev/null; then
  echo "FAIL: no log in $home/Vorlane/lastlog.txt"
  fail=1
fi
if grep -q "Can't find game data" "$home/Vorlane/lastlog.txt" 2>/dev/null; then
  echo "FAIL: the data check failed on the starter pack"
  fail=1
fi
exit $fail
