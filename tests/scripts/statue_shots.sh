#!/usr/bin/env bash
# The statues of the starter track in the real game ("--track rabbithill", a one-robot
# start-up race): the free camera over the grid looks ahead along the start straight
# (banners, the crowd, trees), to both sides and back to the finish line (tuff block, the
# finish figure and the flag poles), watches the robot ride off down the straight, and the
# chase camera follows it to the first turn. The pictures go to <build>/statue_shots/ for a person to look at.
# The same views are taken a second time with the statue meshes replaced by broken files
# in the home folder (which the game reads first): the statues must then be missing from
# the pictures (so they were drawn before), and the game must run on without them.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
out=${2:-.}/statue_shots
vl_need_display "$0" "$@"
vl_need_tools xdotool import convert compare
vl_display_lock

vl_fresh_home
export SDL_AUDIODRIVER=dummy
mkdir -p "$out"
rm -f "$out"/game_*.png

# The grid faces (-sin a, -cos a) for the first starting gate's angle a; the free
# camera looks along (sin yaw, cos yaw): yaw = a + pi.
angle=$(awk '/^\[/ { print $NF; exit }' "$game/rabbithill/timing_gates")
[ -n "$angle" ] || die "no starting gate in rabbithill/timing_gates"
ahead=$(awk -v a="$angle" 'BEGIN { printf "%.1f", (a + 3.14159265) * 180 / 3.14159265 }')
turn() { awk -v y="$ahead" -v d="$1" 'BEGIN { printf "%.1f", y + d }'; }

start() {
  vl_start_race --track rabbithill
  xdotool windowfocus --sync "$wid" key Escape || die "xdotool"  # the menu is up at start
}
stop() { vl_stop_game; }
key() { xdotool windowfocus --sync "$wid" key --delay 40 "$@" || die "xdotool"; }
shot() { sleep 0.4; import -window "$wid" "$out/game_$1.png" || die "no screenshot $1"; }
aim() {  # aim <yaw degrees> <pitch degrees>: the console's camangle
  key t BackSpace BackSpace
  xdotool type --delay 20 -- "/camangle $1 $2" || die "xdotool"
  key Return Escape
  grep -q "Camera aimed" "$log" || die "camangle was not taken"
}

views() {  # views <suffix>: the gate from the free camera, held still
  start
  key Tab
  key Tab  # rider, chase, free
  key Pause
  aim "$ahead" -6; shot "ahead$1"
  aim "$(turn 70)" -8; shot "left$1"
  aim "$(turn -70)" -8; shot "right$1"
  aim "$(turn 180)" -8; shot "behind$1"
}

# ---- the pack's statues ----
views ""
key Pause
for _ in $(seq 250); do
  grep -q "Starting gates drop at tick" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "Starting gates drop at tick" "$log" || die "the gates never dropped"
# the robot rides off past the bales and banners of the start straight
sleep 2
aim "$ahead" -6; shot "race_off"
key Tab  # back to the rider camera
key Tab  # the chase camera
sleep 3
for t in 1 2 3; do
  shot "race$t"
  sleep 3.5
done
stop
grep -q "missing shape" "$log" && die "a statue's shape is missing"

# ---- the same views with the statue meshes broken ----
# from a fresh home folder again, as the first run started (it saved settings and lines)
rm -rf "$home/Vorlane"
mkdir -p "$home/Vorlane"
for m in haybale tuffblock banner tree finishpole; do echo "not a model" >"$home/Vorlane/$m.kq"; done
views "_without"
stop

# ---- checks ----
for v in ahead left right behind race_off race1 race2 race3; do
  [ -f "$out/game_$v.png" ] || die "$v missing"
done
for vn in ahead:1500 left:1500 right:1500 behind:200; do  # behind: the finish flags alone
  v=${vn%:*}
  # the console lines at the top and the watched bike at the bottom are left out
  convert "$out/game_$v.png" -chop 0x80 -gravity south -chop 0x160 "$home/a.png" || die "convert"
  convert "$out/game_${v}_without.png" -chop 0x80 -gravity south -chop 0x160 "$home/b.png" || die "convert"
  diff=$(compare -metric AE -fuzz 10% "$home/a.png" "$home/b.png" null: 2>&1 | cut -d' ' -f1)
  echo "$v: $diff pixels show statues"
  [ "${diff%.*}" -ge "${vn#*:}" ] || die "$v: the statues make too little difference ($diff pixels)"
done
echo "pictures in $out"
exit 0
