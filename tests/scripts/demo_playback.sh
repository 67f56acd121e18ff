#!/usr/bin/env bash
# The game plays a demo named on its command line: a short cut of the pack's own
# demo, played in a window on a virtual display; the log shows the playback start
# and, three seconds of race later, its end. SIGTERM then ends the game cleanly.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_display_lock

demo="$game/demos/default.vldemo"
[ -f "$demo" ] || { echo "FAIL: the pack has no $demo"; exit 1; }
vl_fresh_home

# Header: the counts line, the track, two lines a rider; then 3 s of frames.
riders=$(head -n 1 "$demo" | awk '{print $2}')
header=$(head -n $((2 + 2 * riders)) "$demo" | wc -c)
short="$home/short demo.vldemo"
head -c $((header + 384 * riders * 39)) "$demo" >"$short"

(cd "$game" && exec ./vorlane --width 640 --height 480 "$short" </dev/null >"$home/out.txt" 2>&1) &
pid=$!
started=
for _ in $(seq 600); do
  kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
  if grep -q "Demo playback ended" "$log" 2>/dev/null; then break; fi
  sleep 0.1
done
grep -q "Demo playback started: $riders riders on 'rabbithill'" "$log" || die "no playback start in the log"
grep -q "Demo playback ended at tick 38[45]" "$log" || die "no playback end in the log"
kill -TERM $pid
rc=
for _ in $(seq 300); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    rc=$?
    break
  fi
  sleep 0.1
done
pid=
[ "$rc" = 0 ] || die "exit code ${rc:-none}"
grep -q "Shut down" "$log" || die "no shut-down in the log"
echo "PASS"
