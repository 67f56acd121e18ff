#!/usr/bin/env bash
# The engine sound as the audio recording hears it (raw 8-bit unsigned stereo at 88320 Hz,
# 1380 bytes per tick), read with sox: the firing frequency follows the rpm of a scripted
# throttle run for each engine character, the pan follows a bike passing the camera from
# left to right, and the pitch drops by the Doppler ratio as it rides away.
set -u
game=$1
build=$2
rec="$build/tests/vl_engine_record"
if ! command -v sox >/dev/null; then
  echo "SKIP: no sox"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/home" VL_NO_DIALOGS=1
unset WEXO_LOGFILE
fail=0

# f0 <raw> <start> <seconds>: the period of both channels mixed, by autocorrelation, in Hz.
f0() {
  sox -t raw -r 88320 -e unsigned-integer -b 8 -c 2 "$1" -t dat - trim "$2" "$3" remix - rate 8000 2>/dev/null |
  awk '!/^;/ {x[n++] = $2}
  END {
    m = 0; for (i = 0; i < n; i++) m += x[i]; m /= n
    for (i = 0; i < n; i++) x[i] -= m
    lo = 8; hi = int(n / 2); if (hi > 800) hi = 800
    best = 0
    for (L = lo; L <= hi; L++) {
      s = 0; a = 0; b = 0
      for (i = 0; i + L < n; i++) { s += x[i] * x[i + L]; a += x[i] * x[i]; b += x[i + L] * x[i + L] }
      r[L] = (a > 0 && b > 0) ? s / sqrt(a * b) : 0
      if (r[L] > best) best = r[L]
    }
    # The first clear peak is the period; later ones are its multiples.
    for (L = lo + 1; L < hi; L++)
      if (r[L] >= r[L - 1] && r[L] >= r[L + 1] && r[L] > 0.85 * best) {
        d = r[L - 1] - 2 * r[L] + r[L + 1]; off = d != 0 ? 0.5 * (r[L - 1] - r[L + 1]) / d : 0
        printf "%.3f\n", 8000 / (L + off); exit
      }
    print 0
  }'
}

# mean <txt> <column> <start> <seconds>
mean() {
  awk -v c="$2" -v a="$3" -v d="$4" '$1 >= a && $1 < a + d {s += $c; n++} END {printf "%.3f", s / n}' "$1"
}

# rms <raw> <channel> <start> <seconds>
rms() {
  sox -t raw -r 88320 -e unsigned-integer -b 8 -c 2 "$1" -n trim "$3" "$4" remix "$2" stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}'
}

near() {  # near <measured> <expected> <relative tolerance>
  awk -v m="$1" -v e="$2" -v t="$3" 'BEGIN {d = m - e; if (d < 0) d = -d; exit !(e > 0 && d <= t * e)}'
}

# model, firing factor (firings per revolution)
for engine in "crf250(2009) 0.5" "cr125 1" "rs50cr 1"; do
  set -- $engine
  model=$1 factor=$2
  "$rec" "$game" throttle "$model" "$work/t.raw" "$work/t.txt" || { echo "FAIL: recorder ($model)"; fail=1; continue; }
  size=$(stat -c %s "$work/t.raw")
  if [ "$size" != $((7 * 128 * 1380)) ]; then
    echo "FAIL: $model recording is $size bytes, wanted 7 s of 1380-byte ticks"
    fail=1
  fi
  # Four held rpm (3000, 6000, 9000, 12000) a second each, measured in their second half.
  for start in 1.45 2.45 3.45 4.5; do
    rpm=$(mean "$work/t.txt" 2 $start 0.45)
    want=$(awk -v r="$rpm" -v f="$factor" 'BEGIN {printf "%.3f", r * f / 60}')
    got=$(f0 "$work/t.raw" $start 0.45)
    if near "$got" "$want" 0.03; then
      echo "ok: $model at $rpm rpm fires at $got Hz (rpm gives $want)"
    else
      echo "FAIL: $model at $rpm rpm: measured $got Hz, wanted $want"
      fail=1
    fi
  done
  # An engine, not a sine: energy well above the fourth harmonic, and a noise floor
  # between the harmonics at idle is not silence.
  total=$(rms "$work/t.raw" 1 3.45 0.45)
  hf=$(sox -t raw -r 88320 -e unsigned-integer -b 8 -c 2 "$work/t.raw" -n trim 3.45 0.45 remix 1 \
    sinc 2000-10000 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
  if ! awk -v a="$hf" -v b="$total" 'BEGIN {exit !(b > 0.005 && a > 0.05 * b)}'; then
    echo "FAIL: $model has no upper harmonics or noise (rms $total, above 2 kHz $hf)"
    fail=1
  fi
done

# The pass: the bike rides from 250 ft left of the camera to 165 ft right of it.
"$rec" "$game" pass "crf250(2009)" "$work/p.raw" "$work/p.txt" || { echo "FAIL: recorder (pass)"; exit 1; }
for t in 3.0 4.0 4.8; do
  l=$(rms "$work/p.raw" 1 $t 0.25) r=$(rms "$work/p.raw" 2 $t 0.25) x=$(mean "$work/p.txt" 3 $t 0.25)
  if awk -v l="$l" -v r="$r" 'BEGIN {exit !(l > 0.01 && l > 4 * r)}'; then
    echo "ok: at $x ft the left side carries it ($l against $r)"
  else
    echo "FAIL: bike at $x ft (left of the camera): left $l, right $r"
    fail=1
  fi
done
for t in 6.3 7.0 7.6; do
  l=$(rms "$work/p.raw" 1 $t 0.25) r=$(rms "$work/p.raw" 2 $t 0.25) x=$(mean "$work/p.txt" 3 $t 0.25)
  if awk -v l="$l" -v r="$r" 'BEGIN {exit !(r > 0.005 && r > 4 * l)}'; then
    echo "ok: at $x ft the right side carries it ($r against $l)"
  else
    echo "FAIL: bike at $x ft (right of the camera): left $l, right $r"
    fail=1
  fi
done
# Riding away at a steady rpm: the firing frequency times the Doppler ratio
# 1 / (1 + v cos(a) / 1140.63).
rpm=$(mean "$work/p.txt" 2 6.6 0.5)
x0=$(mean "$work/p.txt" 3 6.6 0.05) x1=$(mean "$work/p.txt" 3 7.05 0.05)
want=$(awk -v r="$rpm" -v a="$x0" -v b="$x1" 'BEGIN {
  v = (b - a) / 0.45; x = (a + b) / 2; c = x / sqrt(x * x + 25 * 25)
  printf "%.3f", r * 0.5 / 60 / (1 + v * c / 1140.63) }')
got=$(f0 "$work/p.raw" 6.6 0.5)
if near "$got" "$want" 0.03; then
  echo "ok: riding away at $rpm rpm sounds at $got Hz (Doppler gives $want)"
else
  echo "FAIL: riding away at $rpm rpm: measured $got Hz, wanted $want with the Doppler shift"
  fail=1
fi
exit $fail
