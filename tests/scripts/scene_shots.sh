#!/usr/bin/env bash
# The race on screen: the game on the starter track ("--track rabbithill", whose
# start-up race is one robot), photographed at the gate, just after the drop and
# mid-race from the rider, chase and free cameras (TAB cycles them). The pictures go to <build>/scene_shots/ for a person to look at; the
# script checks that each shows sky over ground, and that two frames of the standing
# grid match (no flicker).
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
out=${2:-.}/scene_shots
vl_need_display "$0" "$@"
vl_need_tools xdotool import convert compare
vl_display_lock

vl_fresh_home
export SDL_AUDIODRIVER=dummy
mkdir -p "$out"
rm -f "$out"/*.png

start() {  # start <extra options...>
  vl_start_race --track rabbithill "$@"
  # the game starts with its menu up: Escape puts it away so the view keys reach the race
  xdotool windowfocus --sync "$wid" key Escape || die "xdotool"
}
stop() { vl_stop_game; }
shot() { import -window root "$out/$1.png" || die "no screenshot $1"; }
tab() { xdotool windowfocus --sync "$wid" key Tab || die "xdotool"; sleep 0.5; }
wait_drop() {
  for _ in $(seq 250); do
    grep -q "Starting gates drop at tick" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  die "the gates never dropped"
}


# ---- the start-up race (a robot behind the main menu): rider, chase and free cameras ----
start
sleep 1.5
shot gate_rider
tab
shot gate_chase
sleep 0.5
shot gate_chase_again
tab
shot gate_free
tab
wait_drop
sleep 0.6
shot drop_rider
tab
shot drop_chase
sleep 3
shot midrace_chase
tab
shot midrace_free
tab
shot midrace_rider
stop

# ---- checks ----
pixel() { convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
for s in gate_rider gate_chase gate_free drop_rider drop_chase midrace_chase midrace_free midrace_rider; do
  [ -f "$out/$s.png" ] || die "$s missing"
  # the free camera stays where race set-up put it, wherever it looks: no sky check there
  if [ "${s%_free}" = "$s" ]; then
    read -r r g b <<<"$(pixel $s 320 12)"
    [ "$b" -gt "$r" ] && [ "$b" -gt 120 ] || die "$s: no sky at the top ($r $g $b)"
  fi
  colours=$(convert "$out/$s.png" -crop 640x200+0+280 -colors 64 -unique-colors -format '%w' info:)
  [ "$colours" -ge 8 ] || die "$s: the lower part is flat ($colours colours)"
done
# the standing grid from the same camera half a second apart: nearly the same picture
diff=$(compare -metric AE -fuzz 12% "$out/gate_chase.png" "$out/gate_chase_again.png" null: 2>&1 | cut -d' ' -f1)
[ "${diff%.*}" -lt 6000 ] || die "the grid flickers: $diff pixels differ"
echo "pictures in $out"
exit 0
