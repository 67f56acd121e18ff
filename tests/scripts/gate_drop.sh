#!/usr/bin/env bash
# The built game started on the starter track ("--track rabbithill") sets up a
# race whose starting gates drop at the tick race set-up drew; "--warp" runs the
# race at 100 steps a frame so the drop comes within a few seconds.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_display_lock

vl_fresh_home
export SDL_AUDIODRIVER=dummy

(cd "$game" && exec ./vorlane --track rabbithill --warp --debug --nosound --width 320 --height 240 \
  </dev/null >"$home/out.txt" 2>&1) &
pid=$!
for _ in $(seq 300); do
  grep -q "Starting gates drop at tick" "$log" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
  sleep 0.1
done
kill -TERM $pid 2>/dev/null
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid 2>/dev/null
pid=

grep -q "Found [0-9]* timing gates" "$log" || die "the track's gates were not loaded"
drawn=$(sed -n 's/.*Gate drop at tick \([0-9]*\).*/\1/p' "$log" | head -1)
fell=$(sed -n 's/.*Starting gates drop at tick \([0-9]*\).*/\1/p' "$log" | head -1)
[ -n "$drawn" ] || die "race set-up drew no drop tick"
[ -n "$fell" ] || die "the gates never dropped"
[ "$drawn" = "$fell" ] || die "drawn tick $drawn, gates dropped at $fell"
{ [ "$drawn" -ge 1664 ] && [ "$drawn" -le 1919 ]; } || die "drop tick $drawn outside 13-15 s"
exit 0
