#!/usr/bin/env bash
# The built game's GL start-up on the virtual display: the driver strings and the texture
# units are logged, the five shader programs link, the fonts and the HUD and title pictures
# load; with the shader extensions hidden by the driver the game starts on the fixed-function
# path. Each run ends through SIGTERM with exit code 0.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_display_lock

vl_fresh_home

run_game() {  # run_game <what>: start, wait for the first frames, end with SIGTERM
  rm -f "$log"
  (cd "$game" && exec ./vorlane --debug --width 320 --height 240 </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    kill -0 $pid 2>/dev/null || die "$1: the game ended early: $(cat "$home/out.txt")"
    grep -q "GL_EXTENSIONS" "$log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 1
  kill -TERM $pid
  local rc=
  for _ in $(seq 300); do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      rc=$?
      break
    fi
    sleep 0.1
  done
  pid=
  [ "$rc" = 0 ] || die "$1: exit code ${rc:-none}"
  grep -q "GL_RENDERER: " "$log" || die "$1: no renderer line"
  grep -q "GL_VERSION: " "$log" || die "$1: no version line"
  if grep -q "Can't open texture" "$log"; then die "$1: a start-up texture is missing"; fi
  if grep -q "shader status\|link status" "$log"; then die "$1: a shader program failed"; fi
}

run_game "Mesa"
grep -q -E "^\[[0-9:.]+\] [0-9]+ texture units$" "$log" || die "no texture unit count"

# Without the shader extensions Mesa offers no compatibility context above 2.1.
MESA_EXTENSION_OVERRIDE="-GL_ARB_fragment_shader -GL_ARB_vertex_shader" MESA_GL_VERSION_OVERRIDE=2.1 \
  run_game "shaders hidden"
grep -q "GL_VERSION: 2.1" "$log" || die "the override did not take"
if grep "GL_EXTENSIONS" "$log" | grep -q -w "GL_ARB_fragment_shader"; then die "fragment shaders still offered"; fi
echo "PASS"
