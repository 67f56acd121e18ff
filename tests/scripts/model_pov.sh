#!/usr/bin/env bash
# A model of the starter pack written as POV-Ray mesh2 blocks renders in povray: the
# scene parses and the picture is not empty.
set -u
game=$1
build=$2
command -v povray >/dev/null || { echo "povray is not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for model in rider_head.kq crf250_frame.kq front_wheel.kq; do
  inc="$work/${model%.kq}.inc"
  if ! VL_POV_MODEL="$game/$model" VL_POV_OUT="$inc" XDG_DATA_HOME="$work" \
      "$build/tests/test_core" --gtest_also_run_disabled_tests \
      --gtest_filter=ModelPovChild.DISABLED_WriteMesh >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL: writing $model"
    fail=1
    continue
  fi
  cat >"$work/scene.pov" <<POV
#version 3.7;
#include "$inc"
global_settings { assumed_gamma 1.0 }
background { rgb 0 }
camera { location Centre + <Size * 0.8, Size * 0.5, -Size * 1.6> look_at Centre angle 45 }
light_source { Centre + <Size * 3, Size * 4, -Size * 5> rgb 1 }
#declare I = 0;
#while (I < Parts)
  object { #switch (I)
    #case (0) Part0 #break
    #case (1) Part1 #break
    #case (2) Part2 #break
    #case (3) Part3 #break
    #else Part0
    #end
    pigment { rgb <0.9, 0.6, 0.2> } finish { diffuse 0.8 ambient 0.1 } }
  #declare I = I + 1;
#end
POV
  if ! povray +I"$work/scene.pov" +O"$work/out.png" +W96 +H96 -D +A0.3 +FN >"$work/pov.log" 2>&1; then
    tail -20 "$work/pov.log"
    echo "FAIL: povray on $model"
    fail=1
    continue
  fi
  lit=$(convert "$work/out.png" -colorspace Gray -threshold 8% -format "%[fx:mean]" info:)
  if ! awk -v m="$lit" 'BEGIN { exit !(m > 0.03 && m < 0.97) }'; then
    echo "FAIL: $model rendered an empty picture (lit share $lit)"
    fail=1
  fi
done
exit $fail
