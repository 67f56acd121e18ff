#!/usr/bin/env bash
# A starter track edited in the editor (a hill, three statues, a billboard), saved
# and exported, renders in povray: "track.pov" parses beside the saved
# "terrain.png", the pictures are not empty, the hill stands where it was raised
# and the new statues are in the close view.
set -u
game=$1
build=$2
command -v povray >/dev/null || { echo "povray is not installed"; exit 1; }
work=$(mktemp -d)
keep=${VL_TRACK_POV_KEEP:-}
trap '[ -n "$keep" ] && cp "$work"/*.png "$keep"/ 2>/dev/null; rm -rf "$work"' EXIT
fail=0

if ! "$build/tests/vl_track_edit" "$game" "$work" rabbithill >"$work/placed" 2>"$work/edit.log"; then
  cat "$work/edit.log"
  echo "FAIL: editing and saving the track"
  exit 1
fi
track="$work/Vorlane/rabbithill"
for f in track.pov terrain.png terrain.hf statues billboards timing_gates tileinfo; do
  [ -f "$track/$f" ] || { echo "FAIL: $f missing from the saved folder"; fail=1; }
done
[ $fail = 0 ] || exit 1
read -r _ hx hz < <(grep '^hill' "$work/placed")
read -r _ sx sy sz < <(grep '^statue' "$work/placed" | sed -n 2p)

# POV-Ray may read only below its current folder here: the pictures the
# statues name go beside track.pov, at their data-relative names.
for img in $(grep -o 'image_map { [a-z]* "[^"]*"' "$track/track.pov" | sed 's/.*"\(.*\)"/\1/' | sort -u); do
  mkdir -p "$track/$(dirname "$img")"
  cp "$game/$img" "$track/$img" || { echo "FAIL: $img named by track.pov is not in the pack"; fail=1; }
done
size=$(sed -n 's/^\tscale <\([0-9.]*\),\([0-9.]*\),.*/\1/p' "$track/track.pov")
range=$(sed -n 's/^\tscale <\([0-9.]*\),\([0-9.]*\),.*/\2/p' "$track/track.pov")
low=$(sed -n 's/^\ttranslate <0,\([-0-9.]*\),0>/\1/p' "$track/track.pov")
[ -n "$size" ] && [ -n "$range" ] && [ -n "$low" ] || { echo "FAIL: no ground scale in track.pov"; exit 1; }

# Every billboard picture is a macro of this scene: a magenta post.
macros=""
for m in $(sed -n '/^#declare billboards/,/^#declare ground/p' "$track/track.pov" | grep -o '^\s*[A-Za-z_][A-Za-z_0-9]*()' |
           tr -d ' \t()' | sort -u); do
  macros="$macros#macro $m() cylinder { <0,0,0>, <0,6,0>, 0.5 pigment { rgb <1,0,1> } finish { ambient 0.6 } }
#end
"
done

scene() {  # $1 camera
  cat <<POV
#version 3.7;
global_settings { assumed_gamma 1.0 }
$macros
#include "track.pov"
background { rgb <0.4, 0.6, 0.9> }
light_source { <-2000, 3000, -1000> rgb 1 }
$1
object { ground
  pigment { gradient y color_map { [0 rgb <0.1, 0.3, 0.08>] [1 rgb <1, 0.95, 0.8>] }
            scale <1, $range, 1> translate <0, $low, 0> }
  finish { diffuse 0.8 ambient 0.2 } }
object { statues finish { ambient 0.3 } }
object { billboards }
POV
}

# From above: the whole field as the editor shows it, x to the right, z downwards.
scene "camera { orthographic location <$size/2, 5000, $size/2> look_at <$size/2, 0, $size/2>
  right <-$size*4/3, 0, 0> up <0, 0, $size> }" >"$track/top.pov"
# Close: the new statues at the foot of the hill, the billboard behind them.
scene "camera { location <$sx - 14, $sy + 6, $sz - 9> look_at <$sx + 2, $sy + 1, $sz + 1> angle 60 }" \
  >"$track/near.pov"

for view in top near; do
  if ! (cd "$track" && povray +I$view.pov +O"$work/$view.png" +W160 +H120 -D -A +FN >"$work/$view.log" 2>&1); then
    tail -20 "$work/$view.log"
    echo "FAIL: povray on $view.pov"
    fail=1
    continue
  fi
  spread=$(convert "$work/$view.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
  if ! awk -v d="$spread" 'BEGIN { exit !(d > 0.03) }'; then
    echo "FAIL: $view rendered an empty picture (grey spread $spread)"
    fail=1
  fi
done
[ $fail = 0 ] || exit 1

# The hill is the brightest ground: its top (y high in the colour map) where it was raised.
col=$(awk -v x="$hx" -v s="$size" 'BEGIN { printf "%d", 80 + (x - s / 2) / s * 120 }')
row=$(awk -v z="$hz" -v s="$size" 'BEGIN { printf "%d", 60 + (z - s / 2) / s * 120 }')
at=$(convert "$work/top.png" -colorspace Gray -format "%[fx:p{$col,$row}]" info:)
mean=$(convert "$work/top.png" -colorspace Gray -format "%[fx:mean]" info:)
if ! awk -v a="$at" -v m="$mean" 'BEGIN { exit !(a > m + 0.15) }'; then
  echo "FAIL: no hill at pixel ($col, $row): $at against a mean of $mean"
  fail=1
fi
# The close view shows the statues: pixels of the starting-gate picture's colours
# are not the ground's greens and creams, so compare with the view rendered without them.
sed 's/^object { statues.*//' "$track/near.pov" >"$track/bare.pov"
(cd "$track" && povray +Ibare.pov +O"$work/bare.png" +W160 +H120 -D -A +FN >"$work/bare.log" 2>&1)
diff=$(compare -metric AE -fuzz 5% "$work/near.png" "$work/bare.png" null: 2>&1 | cut -d' ' -f1)
if ! awk -v d="$diff" 'BEGIN { exit !(d > 100) }'; then
  echo "FAIL: the statues change only $diff pixels of the close view"
  fail=1
fi
exit $fail
