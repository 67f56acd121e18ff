#!/usr/bin/env bash
# Saved choices whose options the game builds at start-up survive a start and a stop:
# a video mode the display offers, texture variants present in the data folders, and
# (kept as they stand) ones that name nothing this run knows.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_need_tools xdotool
vl_display_lock

vl_fresh_home

run_once() {  # starts the game, waits for its first frames, ends it with SIGTERM
  rm -f "$log"
  (cd "$game" && exec ./vorlane --nosound </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
    grep -q "GL_VERSION" "$log" 2>/dev/null && break
    sleep 0.05
  done
  sleep 0.3
  kill -TERM $pid
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  wait $pid
  local rc=$?
  pid=
  [ "$rc" = 0 ] || die "exit code $rc"
}

# Variant textures in the home folder (a data folder): riding gear "red", helmet
# "alt1", bike graphics "green" for the default bike, wheels "alt1".
mkdir -p "$home/Vorlane/skins"
for f in rider_body-red.png skins/rider_head-alt1.png crf250-green.png wheels-alt1.png wheels-alt1_norm.png; do
  : >"$home/Vorlane/$f"
done

# The game's own file first, then the choices set by hand.
run_once
# The display's one mode, as the platform log names it ("Registry mode is WxHxBITS@..").
mode=$(grep -o "Registry mode is [0-9]*x[0-9]*" "$log" | head -1 | grep -o '[0-9]*x[0-9]*$')
[ -n "$mode" ] || die "no display mode in the log"
sed -i -e "s/^video_mode=.*/video_mode=$mode/" -e 's/^rider_texture=.*/rider_texture=red/' \
  -e 's/^head_texture=.*/head_texture=alt1/' -e 's/^bike_texture=.*/bike_texture=green/' \
  -e 's/^wheel_texture=.*/wheel_texture=alt1/' "$cfg"
cp "$cfg" "$home/want"
run_once
cmp -s "$cfg" "$home/want" || die "known choices changed: $(diff "$home/want" "$cfg")"

# Names that nothing offers this run stay in the file as they were.
sed -i -e 's/^video_mode=.*/video_mode=4096x2160/' -e 's/^rider_texture=.*/rider_texture=purple/' \
  -e 's/^bike_texture=.*/bike_texture=gold/' "$cfg"
cp "$cfg" "$home/want"
run_once
cmp -s "$cfg" "$home/want" || die "unknown choices changed: $(diff "$home/want" "$cfg")"

echo "choices: ok"
exit 0
