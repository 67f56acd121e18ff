#!/usr/bin/env bash
# The track editor in the real game ("--editor" on the starter track, TAB into the
# editor view), driven through the X server: the top view with its panel, a hill raised
# with the mouse (Strength up with "]", three held left-button strokes), and the
# overlays of the gate, statue, gradient and decal modes. The pictures go to
# <build>/editor_shots/ for a person to look at; the script checks that the panel is
# drawn over visible ground, that the brush circles are white around the mouse, and that
# the hill changed the ground under the mouse and nowhere far from it.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
out=${2:-.}/editor_shots
vl_need_display "$0" "$@"
vl_need_tools xdotool import convert compare
vl_display_lock

vl_fresh_home
export SDL_AUDIODRIVER=dummy
mkdir -p "$out"
rm -f "$out"/*.png
vl_start_race --editor --track rabbithill

x() { xdotool "$@" 2>/dev/null || die "xdotool $*"; }
key() { for k in "$@"; do x windowfocus --sync "$wid" key "$k"; sleep 0.1; done; }
move() { x mousemove --window "$wid" "$1" "$2"; sleep 0.2; }
shot() { sleep 0.4; import -window "$wid" "$out/$1.png" || die "no screenshot $1"; }
# the window's size: the panel rows are 1/64 of its height apart by 1.5
read -r W H <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
[ -n "$W" ] && [ "$H" -gt 0 ] || die "no window size"
unit() { echo $(( ($1 * H + 32) / 64 )); }                # panel units to pixels
row_y() { echo $(( ((15 * $1 + 10) * H + 320) / 640 )); }  # centre of panel row r
click_row() {  # click_row <row>: a press and a release a few steps apart
  move "$(unit 10)" "$(row_y "$1")"
  x mousedown --window "$wid" 1; sleep 0.1; x mouseup --window "$wid" 1; sleep 0.2
}

# the start-up menu goes, TAB cycles from the rider's view into the editor
key Escape
key Tab
# the start-up messages fade from the top of the window
sleep 4
mx=$(( W * 6 / 10 )) my=$(( H * 53 / 100 ))
move $mx $my
shot editor_top
# Strength to its maximum of 5 (32 ft a stroke), then three strokes on one spot
key bracketright bracketright bracketright bracketright bracketright bracketright bracketright bracketright
move $((mx + 60)) $((my + 60))
shot hill_before
move $mx $my
for _ in 1 2 3; do
  x mousedown --window "$wid" 1; sleep 0.6; x mouseup --window "$wid" 1; sleep 0.2
done
move $((mx + 60)) $((my + 60))
shot hill_after
move $mx $my
shot hill_brush
# Focus 0 (a click at the left end of its bar): only the outer circle is left
move "$(( (1065 * H + 3200) / 6400 ))" "$(row_y 20)"
x mousedown --window "$wid" 1; sleep 0.1; x mouseup --window "$wid" 1; sleep 0.2
move $mx $my
shot focus_zero

# the Snap cell, then the object and gradient modes (number keys over the map, mode buttons
# on the panel)
key 2
shot mode_snap
key 9
shot mode_gates
click_row 12
move $mx $my
shot mode_billboards
click_row 13
move $mx $my
shot mode_statues
click_row 14
move $mx $my
shot mode_tilemap
click_row 15
move $mx $my
shot mode_decals
key 7
click_row 24   # "New Gradient": the rows after the 16 modes, SubMode, Save, 4 sliders, 2 read-outs
move $mx $my
shot mode_gradient_placement
key 8
shot mode_gradient_edit
kill -TERM $pid 2>/dev/null
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid 2>/dev/null
pid=

# ---- checks ----
for s in editor_top hill_before hill_after hill_brush focus_zero mode_snap mode_gates mode_billboards \
  mode_statues mode_tilemap mode_decals \
  mode_gradient_placement mode_gradient_edit; do
  [ -f "$out/$s.png" ] || die "$s missing"
done
pixel() { convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
lum() { read -r r g b <<<"$(pixel "$@")"; echo $(( (r + g + b) / 3 )); }
# the panel darkens the ground behind it: its background below the rows against open ground
px=$(unit 10) py=$(( H - H / 20 ))
[ "$(lum editor_top "$px" "$py")" -lt "$(lum editor_top $(( W - W / 10 )) "$py")" ] ||
  [ "$(lum editor_top "$px" "$py")" -lt 60 ] || die "no panel background"
# ground (not one colour) right of the panel
colours=$(convert "$out/editor_top.png" -crop "$((W / 2))x$((H / 2))+$((W / 2 - 40))+$((H / 4))" -colors 64 -unique-colors -format '%w' info:)
[ "$colours" -ge 6 ] || die "the ground is flat ($colours colours)"
# the brush circles: white pixels on the ring of Radius 64 pixels around the mouse
white=$(convert "$out/editor_top.png" -crop "160x160+$((mx - 80))+$((my - 80))" -fuzz 4% -fill black +opaque white \
  -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:)
[ "$white" -ge 300 ] || die "no brush circles ($white white pixels)"
# the inner circle (Focus 0.5 of Radius 64) within 40 pixels of the mouse, gone at Focus 0
whites() {
  convert "$out/$1.png" -crop "80x80+$((mx - 40))+$((my - 40))" -fuzz 4% -fill black +opaque white \
    -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:
}
inner=$(whites hill_brush) inner0=$(whites focus_zero)
[ "$inner" -ge 100 ] || die "no inner brush circle ($inner white pixels)"
[ "$inner0" -le 5 ] || die "Focus 0 still draws an inner circle ($inner0 white pixels)"
# the hill: the ground within the brush changed, the far corner of the map did not
r=50
changed() {  # changed <w> <h> <x> <y>: pixels of that area that differ before and after
  convert "$out/hill_before.png" -crop "$1x$2+$3+$4" +repage "$home/a.png"
  convert "$out/hill_after.png" -crop "$1x$2+$3+$4" +repage "$home/b.png"
  compare -metric AE -fuzz 6% "$home/a.png" "$home/b.png" null: 2>&1 | cut -d' ' -f1
}
near=$(changed $((2 * r)) $((2 * r)) $((mx - r)) $((my - r)))
far=$(changed 100 100 $((W - 110)) 10)
[ "${near%.*}" -ge 1500 ] || die "no hill under the mouse: $near pixels changed"
[ "${far%.*}" -le 50 ] || die "the far ground changed: $far pixels"
echo "pictures in $out"
exit 0
