#!/usr/bin/env bash
# Runs bench_scene_frames under a virtual display at 1280x720 (llvmpipe): 40 robots from
# the chase camera, a fixed number of frames, no frame lock.
#   bench/scene_frames.sh <build folder> [frames] [robots] [more options of the program]
set -eu
build=${1:-build}
frames=${2:-600}
robots=${3:-40}
shift $(($# < 3 ? $# : 3))
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s '-screen 0 1280x720x24' "$build/bench/bench_scene_frames" --frames "$frames" --robots "$robots" \
  --width 1280 --height 720 --shots "$build" "$@"
