#!/usr/bin/env bash
# The built game's sound on the starter track: "--record-audio" writes the raw stream
# (8-bit unsigned stereo at 88320 Hz, 1380 bytes per world tick, no header) with the
# riders' engines in it; the live drivers open on SDL's dummy output (the per-sound
# buffers by default, the block queue with "dsnd" off); "--nosound" opens no audio.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_need_tools sox
vl_display_lock

vl_fresh_home
export SDL_AUDIODRIVER=dummy
fail=0

# run <seconds> <args...>: the game on the starter track, ended by SIGTERM.
run() {
  local secs=$1
  shift
  rm -f "$log"
  (cd "$game" && exec ./vorlane --width 640 --height 480 --track rabbithill "$@" </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  for _ in $(seq $((secs * 10))); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM $pid 2>/dev/null
  local rc=
  for _ in $(seq 100); do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      rc=$?
      break
    fi
    sleep 0.1
  done
  pid=
  if [ "$rc" != 0 ]; then
    echo "FAIL: vorlane $* ended with '$rc': $(tail -5 "$home/out.txt")"
    fail=1
  fi
}

run 6 --record-audio "$home/rec.raw"
size=$(stat -c %s "$home/rec.raw" 2>/dev/null || echo 0)
if [ "$size" -lt $((128 * 1380)) ] || [ $((size % 1380)) != 0 ]; then
  echo "FAIL: the recording is $size bytes, not whole 1380-byte ticks of a few seconds"
  fail=1
else
  len=$(sox -t raw -r 88320 -e unsigned-integer -b 8 -c 2 "$home/rec.raw" -n stat 2>&1 | awk '/Length/ {print $3}')
  want=$(awk -v n="$size" 'BEGIN {printf "%.6f", n / 2 / 88320}')
  rms=$(sox -t raw -r 88320 -e unsigned-integer -b 8 -c 2 "$home/rec.raw" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
  if ! awk -v a="$len" -v b="$want" 'BEGIN {d = a - b; exit !(d < 0.001 && d > -0.001)}'; then
    echo "FAIL: sox reads $len s, the size gives $want s"
    fail=1
  elif ! awk -v r="$rms" 'BEGIN {exit !(r > 0.001)}'; then
    echo "FAIL: the recording is silent (rms $rms)"
    fail=1
  else
    echo "ok: $size bytes = $want s of engines (rms $rms)"
  fi
fi
grep -q "Opening readback audio" "$log" || { echo "FAIL: no readback audio in the log"; fail=1; }

run 2
grep -q "Opening waveOut audio" "$log" && { echo "FAIL: the block queue opened although the buffers should"; fail=1; }
grep -q "Audio opened" "$log" && { echo "FAIL: 'Audio opened' is the queue's and readback's line"; fail=1; }

WEXO_OPTIONS='[dsnd:no][sound-rate:44100]' run 2
grep -q "Waveout rate: 44100" "$log" || { echo "FAIL: the block queue did not open at 44100 Hz"; fail=1; }
grep -q "Audio thread end" "$log" || { echo "FAIL: the audio thread did not end at shut-down"; fail=1; }

run 2 --nosound
grep -q -E "Opening (waveOut|readback) audio" "$log" && { echo "FAIL: --nosound opened audio"; fail=1; }
[ $fail = 0 ] && echo "ok: live drivers and --nosound"
exit $fail
